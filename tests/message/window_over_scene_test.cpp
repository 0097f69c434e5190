// The message window over a changing scene, run by the interpreter loop: a background transition
// of every type under the open window, closing and reopening the window afterwards, and text input
// in the window. The window must always be drawn exactly once over what lies under it.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/text_input.h"
#include "engine/script/variables.h"
#include "engine/graphics/image_loader.h"
#include "tools/image_writers/image_writers.h"
#include "tools/parts_sheet/parts_sheet.h"
#include "tests/message/message_test_support.h"

namespace {

bool samePicture(const Picture& a, const Picture& b) {
  return a.byteSize() == b.byteSize() && std::memcmp(a.pixels(), b.pixels(), static_cast<size_t>(a.byteSize())) == 0;
}

bool allOneColour(const Picture& p, uint32_t colour) {
  for (int32_t y = 0; y < p.height(); ++y)
    for (int32_t x = 0; x < p.width(); ++x)
      if (MessageTest::pixel(p, x, y) != colour) return false;
  return true;
}

// Counts the pixels where two pictures differ, for a readable failure.
int differingPixels(const Picture& a, const Picture& b) {
  int n = 0;
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x) n += MessageTest::pixel(a, x, y) != MessageTest::pixel(b, x, y) ? 1 : 0;
  return n;
}

// A 640 x 260 skin for the window at (0, 350): the upper half a frame four pixels wide, opaque,
// over a see-through inside; the lower half the mask, marked everywhere but the frame.
std::vector<uint8_t> skinImage() {
  Picture skin;
  skin.create(640, 260, 0);
  skin.allocAlpha();
  for (int32_t y = 0; y < 260; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const int32_t row = y % 130;
      const bool frame = x < 4 || x >= 636 || row < 4 || row >= 126;
      uint8_t* p = skin.pixelAt(x, y);
      if (y < 130) {
        p[0] = 200, p[1] = 160, p[2] = 60;
        *skin.alphaAt(x, y) = frame ? 255 : 0;
      } else {
        p[0] = p[1] = p[2] = frame ? 0 : 255;
        *skin.alphaAt(x, y) = 0;
      }
    }
  return encodePdt10(skin);
}

// Runs with the built-in window (false) and the skinned one (true).
class WindowOverSceneTest : public MessageTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    registerScriptTags();
    registerSceneTags();
    if (GetParam()) {
      game.file("GRD/SKIN.PDT", skinImage());
      game.textFile("MES/ORGWIN.INI", "[0]\nNORMAL=SKIN.PDT\nPUT=0,350\nMSGRECT=10,10,620,110\nBACKTRANS=160,120,200\n");
      setImageLookup(lookUpGameImage, nullptr, game.dir().string());
      ASSERT_EQ(createMessageWindow(true), 1);
    }
  }
  void TearDown() override {
    setImageLookup(nullptr, nullptr, "");
    MessageTest::TearDown();
  }

  // Runs a scenario (UTF-8) to its TEST tag; false when it never got there.
  bool run(const std::string& scenario) {
    game.textFile("MES/RUN.TXT", scenario + "<TEST>");
    script->start("RUN.TXT");
    return script->runUntilParked(20000);
  }

  void keepScreen(Picture& into) {
    into.create(640, 480, 0);
    copyPixels(into, engine().pictures.ScreenPicture);
  }

  // The open window as MSGOPEN draws it over a blue and over a white background.
  void keepWindowOverBothScenes(Picture& blue, Picture& white) {
    ASSERT_TRUE(run("<MSGCLOSE><BACKGROUND SRC=#0000FF><MSGOPEN>"));
    keepScreen(blue);
    ASSERT_TRUE(run("<MSGCLOSE><BACKGROUND SRC=#FFFFFF><MSGOPEN>"));
    keepScreen(white);
  }

  const Picture& screen() { return engine().pictures.ScreenPicture; }
};

INSTANTIATE_TEST_SUITE_P(BothKinds, WindowOverSceneTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& kind) { return kind.param ? "Skinned" : "BuiltIn"; });

TEST_P(WindowOverSceneTest, EveryBackgroundTransitionEndsOnTheNewSceneWithTheWindowDrawnOnce) {
  Picture blueWithWindow, whiteWithWindow;
  ASSERT_NO_FATAL_FAILURE(keepWindowOverBothScenes(blueWithWindow, whiteWithWindow));
  ASSERT_FALSE(samePicture(blueWithWindow, whiteWithWindow));

  for (int type = 0; type < 64; ++type) {
    SCOPED_TRACE("FADE=" + std::to_string(type));
    ASSERT_TRUE(run("<MSGCLOSE><BACKGROUND SRC=#FFFFFF><MSGOPEN>"));
    // Type 5 keeps the screen as it was and only gives the back layer the snapshot.
    const bool keepsScreen = type == 5;
    const uint32_t shown = keepsScreen ? 0xFFFFFF : 0x0000FF;
    const Picture& expected = keepsScreen ? whiteWithWindow : blueWithWindow;
    EXPECT_TRUE(run("<BACKGROUND SRC=#0000FF FADE=" + std::to_string(type) + ">")) << "the transition never ended";
    EXPECT_TRUE(samePicture(screen(), expected)) << differingPixels(screen(), expected) << " pixels differ";
    EXPECT_TRUE(allOneColour(engine().pictures.BackLayer, shown)) << "the back layer holds only the scene";
    EXPECT_TRUE(allOneColour(engine().pictures.SnapshotPicture, shown)) << "the snapshot holds only the scene";

    ASSERT_TRUE(run("<MSGCLOSE>"));
    EXPECT_TRUE(allOneColour(screen(), shown)) << "a tinted box stayed after MSGCLOSE";
    ASSERT_TRUE(run("<MSGOPEN>"));
    EXPECT_TRUE(samePicture(screen(), expected)) << "the reopened window: " << differingPixels(screen(), expected)
                                                 << " pixels differ";
  }
}

// Halfway through a transition that shows the new scene piece by piece, every pixel is one of
// the old scene's or the new one's, each with the window drawn once over it.
TEST_P(WindowOverSceneTest, EachFrameOfATransitionShowsTheWindowOnce) {
  Picture blueWithWindow, whiteWithWindow;
  ASSERT_NO_FATAL_FAILURE(keepWindowOverBothScenes(blueWithWindow, whiteWithWindow));
  struct Case {
    const char* fade;
    int turns;  // about half of the transition's steps
  } cases[] = {{"FADE=6 STEP=40", 100}, {"FADE=16", 28}, {"FADE=48", 16}, {"FADE=52", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    ASSERT_TRUE(run("<MSGCLOSE><BACKGROUND SRC=#FFFFFF><MSGOPEN>"));
    game.textFile("MES/RUN.TXT", std::string("<BACKGROUND SRC=#0000FF ") + c.fade + "><TEST>");
    script->start("RUN.TXT");
    ASSERT_FALSE(script->runUntilParked(c.turns));
    ASSERT_EQ(getCommandCode(), code::BackgroundFade);
    const BlitRect window = engine().messageWindow->coveredArea();
    int neither = 0, oldShown = 0, newShown = 0, newUnderWindow = 0;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const uint32_t p = pixel(screen(), x, y);
        const bool isOld = p == pixel(whiteWithWindow, x, y), isNew = p == pixel(blueWithWindow, x, y);
        neither += !isOld && !isNew ? 1 : 0;
        oldShown += isOld && !isNew ? 1 : 0;
        newShown += isNew && !isOld ? 1 : 0;
        const bool inWindow = x >= window.x && x < window.x + window.w && y >= window.y && y < window.y + window.h;
        newUnderWindow += inWindow && isNew && !isOld ? 1 : 0;
      }
    EXPECT_EQ(neither, 0);
    EXPECT_GT(oldShown, 1000);
    EXPECT_GT(newShown, 1000);
    EXPECT_GT(newUnderWindow, 100) << "the window shows the frame under it, not an old picture";
    EXPECT_TRUE(script->runUntilParked(20000));
    EXPECT_TRUE(samePicture(screen(), blueWithWindow));
  }
}

// A particle sheet whose particles are fully transparent: the effect runs and draws nothing.
std::vector<uint8_t> invisibleParticles() {
  imageWriters::Image sheet{64, 64, std::vector<uint8_t>(64 * 64 * 3, 200), std::vector<uint8_t>(64 * 64, 0)};
  return imageWriters::writeGrd(imageWriters::encodeJpeg(sheet), imageWriters::encodeGrdAlpha(sheet.alpha, 64, 64));
}

// With a particle effect on, each presented frame of the transition still has the window once.
TEST_P(WindowOverSceneTest, AnEffectOverTheTransitionLeavesTheWindowDrawnOnce) {
  Picture blueWithWindow, whiteWithWindow;
  ASSERT_NO_FATAL_FAILURE(keepWindowOverBothScenes(blueWithWindow, whiteWithWindow));
  game.file("GRD/EFFECT.GRD", invisibleParticles());
  setImageLookup(lookUpGameImage, nullptr, game.dir().string());
  ASSERT_TRUE(run("<MSGCLOSE><BACKGROUND SRC=#FFFFFF><MSGOPEN><EFFECT TYPE=1 POWER=4>"));
  game.textFile("MES/RUN.TXT", "<BACKGROUND SRC=#0000FF FADE=6 STEP=40><TEST>");
  script->start("RUN.TXT");
  ASSERT_FALSE(script->runUntilParked(100));
  ASSERT_EQ(getCommandCode(), code::BackgroundFade);
  int neither = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const uint32_t p = pixel(screen(), x, y);
      neither += p != pixel(whiteWithWindow, x, y) && p != pixel(blueWithWindow, x, y) ? 1 : 0;
    }
  EXPECT_EQ(neither, 0);
}

// The field of INPUT is text in the window, not a box of its own: while the player types, the
// window differs from the empty one only where the typed text (and its cursor) is drawn, and after
// the input it is exactly the empty window again, tinted once.
TEST_P(WindowOverSceneTest, TextInputLeavesTheWindowAsItWas) {
  Picture emptyWindow;
  ASSERT_TRUE(run("<BACKGROUND SRC=#FFFFFF><MSGOPEN>"));
  keepScreen(emptyWindow);

  game.textFile("MES/RUN.TXT", "<INPUT RES=NAME LEN=8><TEST>");
  script->start("RUN.TXT");
  ASSERT_FALSE(script->runUntilParked(5));
  engine().textInput.addResult("ab");
  ASSERT_FALSE(script->runUntilParked(5));
  ASSERT_EQ(getCommandCode(), code::Inputting);
  const BlitRect r = engine().messageWindow->textRect();
  const int32_t m = engine().messageWindow->margin(), line = engine().messageWindow->fontSize();
  // The text "ab_" starts two margins in and one down; its shadow reaches one pixel further.
  const BlitRect text{r.x + 2 * m, r.y + m, 3 * line / 2 + 2, line + 2};
  int outside = 0, inside = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      if (pixel(screen(), x, y) == pixel(emptyWindow, x, y)) continue;
      const bool inText = x >= text.x && x < text.x + text.w && y >= text.y && y < text.y + text.h;
      (inText ? inside : outside) += 1;
    }
  EXPECT_EQ(outside, 0) << "pixels changed beside the typed text";
  EXPECT_GT(inside, 20) << "the typed text shows";

  raise([](InputFlags& f) { f.returnKey = 1; });
  EXPECT_TRUE(script->runUntilParked(20)) << "typed letters end the input with one Return";
  char name[256];
  getVariable("NAME", name);
  EXPECT_STREQ(name, "ab");
  EXPECT_TRUE(samePicture(screen(), emptyWindow)) << differingPixels(screen(), emptyWindow) << " pixels differ";
  EXPECT_TRUE(allOneColour(engine().pictures.SnapshotPicture, 0xFFFFFF)) << "the snapshot holds no window";

  ASSERT_TRUE(run("<MSGOPEN>"));
  EXPECT_TRUE(samePicture(screen(), emptyWindow)) << "drawn again, the window is tinted once";
  ASSERT_TRUE(run("<MSGCLOSE>"));
  EXPECT_TRUE(allOneColour(screen(), 0xFFFFFF));
}

}  // namespace
