// Scenarios run by the interpreter loop with the images in the game's GRD folder: the frames that
// BACKGROUND, CHAR and BGCOPY leave on screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "engine/scene/effects.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/engine.h"
#include "engine/storage/resources.h"
#include "platform/clock.h"
#include "tests/scene/brightness_recorder.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/script_harness.h"

namespace scene_test {
namespace {

// Adapts the game's resource reader to the image lookup signature. The integer record flag becomes
// a bool, a missing block is reported as false with `out` left untouched, and the bytes handed
// over are limited to `block->size`, whatever length the block's buffer has.
bool lookupInGame(const char* name, void*, int record, std::vector<uint8_t>& out) {
  auto block = readResourceBlock(name, resourceKind::Image, record != 0);
  if (!block) return false;
  out.assign(block->bytes.begin(), block->bytes.begin() + static_cast<long>(block->size));
  return true;
}

void registerAll() {
  registerScriptTags();
  registerSceneTags();
}


// Runs one script from its first tag until it parks, then reads the frames left behind. The three
// FADE transitions have to finish by themselves inside runUntilParked, as nothing here steps them
// by hand.
TEST(SceneScenario, BackgroundCharacterAndBufferFrames) {
  GameFixture game;
  GameFixture::simple(game,
                      "<BACKGROUND SRC=\"BG.BMP\" FADE=4 SPEED=200>\n"
                      "<CHAR SRC=\"GIRL.GRD\" ALIAS=\"G\" ALIGN=RIGHT FADE=3 SPEED=100>\n"
                      "<MAKEBUF NO=1 WIDTH=40 HEIGHT=30><BGLOAD NO=1 SRC=#FFFFFF>\n"
                      "<BGCOPY DST=0,10,10,40,30 SRC=1,0,0 FADE=3 STEP=64>\n"
                      "<TEST>");
  game.file("GRD/BG.BMP", solidBmp(640, 480, 0x3366CC));
  game.file("GRD/GIRL.GRD", roundGrd(200, 360, 0xF0D0B0));
  ScriptHarness harness(game, registerAll);
  setImageLookup(lookupInGame, nullptr, game.dir().string());
  ASSERT_EQ(createEnginePictures(), 1);
  initLibrary(false, engine().config.screenWidth, engine().config.screenHeight);
  harness.start("START.TXT");
  EXPECT_TRUE(harness.runUntilParked());
  EXPECT_TRUE(harness.errors.empty());
  // The lookup is global state that refers to this test's game folder, so it is dropped before the
  // fixture goes. The checks below need no more loading, just the pixels already in the pictures.
  setImageLookup(nullptr, nullptr, "");

  // The background alone in the back layer; the scene and the screen with the character on the right.
  EXPECT_EQ(colourAt(engine().pictures.BackLayer, 100, 200), 0x3366CCu);
  EXPECT_EQ(colourAt(engine().pictures.BackLayer, 540, 400), 0x3366CCu);
  ASSERT_EQ(engine().sprites.characterCount(), 1);
  // ALIGN=RIGHT puts the 200-pixel-wide sprite against the right edge: 640 - 200 = 440.
  EXPECT_EQ(engine().sprites.characterAt(0)->x, 440);
  int worst = 0;
  // Covers the sprite's columns 440 to 639 and, as it is 360 high on a 480-pixel screen, the rows
  // from 120 down. A third of the rows is enough to find the largest difference.
  for (int32_t y = 120; y < 480; y += 3)
    for (int32_t i = 3 * 440; i < 3 * 640; ++i)
      worst = std::max(worst, std::abs(engine().pictures.ScreenPicture.pixelAt(0, y)[i] - engine().pictures.ScenePicture.pixelAt(0, y)[i]));
  EXPECT_LE(worst, 2);
  // The point (540, 400) is (100, 280) within the sprite, well inside its ellipse, so the
  // background colour must be covered there.
  EXPECT_NE(colourAt(engine().pictures.ScenePicture, 540, 400), 0x3366CCu);
  // The white buffer blended a quarter over the screen.
  const uint32_t quarter = ((0xFF * 64 + 0x33 * 192) >> 8) << 16 | ((0xFF * 64 + 0x66 * 192) >> 8) << 8 |
                           ((0xFF * 64 + 0xCC * 192) >> 8);
  // With 64 of 256 parts white, 0x3366CC becomes 0x668CD8; red, for example, is (255 × 64 + 51 ×
  // 192) >> 8 = 102. The 40 × 30 area starts at (10, 10), so (49, 39) is its last pixel and (50,
  // 40) is already outside.
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 10, 10), quarter);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 49, 39), quarter);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 50, 40), 0x3366CCu);
}

// The window as a frame: every presented box is copied into it, as the main window does.
struct WindowFrame : PresentTarget {
  static constexpr int32_t kW = 640, kH = 480;
  std::vector<uint8_t> bgr = std::vector<uint8_t>(kW * kH * 3, 0);
  void present(const uint8_t* pixels, int32_t stride, int32_t, int32_t, int32_t x, int32_t y, int32_t w,
               int32_t h) override {
    for (int32_t i = 0; i < h; ++i)
      std::memcpy(&bgr[(static_cast<size_t>(y + i) * kW + static_cast<size_t>(x)) * 3],
                  pixels + static_cast<ptrdiff_t>(y + i) * stride + 3 * x, 3 * static_cast<size_t>(w));
  }
  void setFullScreen(bool) override {}
  uint32_t at(int32_t x, int32_t y) const {
    const uint8_t* p = &bgr[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 3];
    return p[2] << 16 | p[1] << 8 | p[0];
  }
};

TEST(SceneScenario, AViewOfTheTopLeftQuarterLetsOnlyThatQuarterReachTheWindow) {
  GameFixture game;
  GameFixture::simple(game, "<SYSTEM VIEWRECT=0,0,320,240><BACKGROUND SRC=\"#FFFFFF\" FADE=0><TEST>");
  ScriptHarness harness(game, registerAll);
  ASSERT_EQ(createEnginePictures(), 1);
  initLibrary(false, engine().config.screenWidth, engine().config.screenHeight);
  WindowFrame window;
  setPresentTarget(&window);
  harness.start("START.TXT");
  EXPECT_TRUE(harness.runUntilParked());
  setPresentTarget(nullptr);
  setViewRect(0, 0, WindowFrame::kW, WindowFrame::kH);
  EXPECT_TRUE(harness.errors.empty());
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 639, 479), 0xFFFFFFu) << "the whole screen picture is white";
  for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}}) EXPECT_EQ(window.at(x, y), 0xFFFFFFu) << x << "," << y;
  for (auto [x, y] : {std::pair{320, 0}, {0, 240}, {320, 240}, {639, 479}}) EXPECT_EQ(window.at(x, y), 0u) << x << "," << y;
}

// A strobe made without FLASH: cuts between a white and a dark background and buffer copies of a
// white buffer, ten changes a second for two seconds, then a rest on white. As made, the window
// shows every change; in the safe mode no second shows more than three flashes, and the changes
// held back come in as fades, so the rest ends on the white screen the script made. The script's
// time is the same in both.
TEST(SceneScenario, TheSafeModeKeepsAStrobeOfCutsToThreeFlashesASecond) {
  std::string strobe = "<MAKEBUF NO=1 WIDTH=640 HEIGHT=480><BGLOAD NO=1 SRC=#FFFFFF>";
  for (int i = 0; i < 5; ++i)
    strobe += "<BACKGROUND SRC=\"#FFFFFF\" FADE=0><WAIT SPEED=100><BACKGROUND SRC=\"#101010\" FADE=0><WAIT SPEED=100>"
              "<BGCOPY DST=0,0,0,640,480 SRC=1,0,0><WAIT SPEED=100><BACKGROUND SRC=\"#101010\" FADE=0><WAIT SPEED=100>\n";
  strobe += "<BACKGROUND SRC=\"#FFFFFF\" FADE=0><WAIT SPEED=1000><TEST>";
  uint32_t scriptTime[2] = {0, 0};
  for (bool safe : {false, true}) {
    SCOPED_TRACE(safe ? "safe" : "as made");
    GameFixture game;
    GameFixture::simple(game, "<BACKGROUND SRC=\"#101010\" FADE=0>" + strobe);
    ScriptHarness harness(game, registerAll);
    ASSERT_EQ(createEnginePictures(), 1);
    initLibrary(false, engine().config.screenWidth, engine().config.screenHeight);
    engine().config.safeFlashes = safe;
    BrightnessRecorder window;
    setPresentTarget(&window);
    const uint32_t start = platform::nowMs();
    harness.start("START.TXT");
    EXPECT_TRUE(harness.runUntilParked(1000000));
    scriptTime[safe] = platform::nowMs() - start;
    setPresentTarget(nullptr);
    EXPECT_TRUE(harness.errors.empty());
    if (safe) {
      EXPECT_LE(window.mostFlashesInASecond(), kSafeFlashesPerSecond);
      EXPECT_GE(window.mostFlashesInASecond(), 1) << "the changes are limited, not hidden";
      auto firstLight = std::find_if(window.frames.begin(), window.frames.end(),
                                     [](const std::pair<uint32_t, double>& f) { return f.second > 40; });
      ASSERT_NE(firstLight, window.frames.end());
      EXPECT_EQ(firstLight->second, 255) << "the first cut, within the limit, is shown as made";
    } else {
      EXPECT_EQ(window.mostFlashesInASecond(), 5) << "as made, each cut reaches the window";
    }
    ASSERT_FALSE(window.frames.empty());
    EXPECT_NEAR(window.frames.back().second, 255, 1) << "the last change arrives";
  }
  EXPECT_EQ(scriptTime[0], scriptTime[1]) << "the safe mode changes only what the window shows";
}

// As made, every presented frame is the screen picture itself, byte for byte.
TEST(SceneScenario, WithoutTheSafeModeTheWindowShowsTheScreenAsItIs) {
  GameFixture game;
  GameFixture::simple(game, "<BACKGROUND SRC=\"#FFFFFF\" FADE=0><WAIT SPEED=30><BACKGROUND SRC=\"BG.BMP\" FADE=0>"
                            "<WAIT SPEED=30><BACKGROUND SRC=\"#000000\" FADE=0><BACKGROUND SRC=\"BG.BMP\" FADE=4 SPEED=100><TEST>");
  game.file("GRD/BG.BMP", solidBmp(640, 480, 0x3366CC));
  ScriptHarness harness(game, registerAll);
  setImageLookup(lookupInGame, nullptr, game.dir().string());
  ASSERT_EQ(createEnginePictures(), 1);
  initLibrary(false, engine().config.screenWidth, engine().config.screenHeight);
  // The safe mode ran before and was turned off: nothing it held stays.
  engine().config.safeFlashes = true;
  WindowFrame window;
  setPresentTarget(&window);
  harness.start("START.TXT");
  int compared = 0;
  for (int turn = 0; turn < 100000; ++turn) {
    if (turn == 20) engine().config.safeFlashes = false;
    TurnResult result = gameThreadTurn();
    if (turn > 20) {
      for (int32_t y = 0; y < WindowFrame::kH; y += 5)
        ASSERT_EQ(std::memcmp(&window.bgr[static_cast<size_t>(y) * WindowFrame::kW * 3],
                              engine().pictures.ScreenPicture.pixelAt(0, y), WindowFrame::kW * 3), 0)
            << "turn " << turn << " row " << y;
      ++compared;
    }
    if (result != TurnResult::Continue) break;
  }
  setPresentTarget(nullptr);
  setImageLookup(nullptr, nullptr, "");
  EXPECT_TRUE(harness.errors.empty());
  EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace scene_test
