// The colour notation, the transition record with the transition setting, and BACKGROUND with its
// sources: colours, image files, missing files, buffers of any size, and the scene rebuild.
#include <cstring>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/scene/transitions.h"
#include "engine/script/interpreter.h"
#include "tests/scene/scene_test_support.h"

namespace scene_test {
namespace {

// Runs BACKGROUND tags through runTag and reads the outcome back from the engine's pictures, next
// to direct calls of the colour and transition parsers. A colour, image file or numbered buffer is
// composed into ScenePicture at 640 by 480, then reaches ScreenPicture through the chosen
// transition. Several tests run two tags in a row, because a rejected or missing source can be
// judged only against what the tag before it left on show. Messages, file lookups and the
// remembered background name are checked beside the pixels.
class BackgroundTest : public SceneTest {};


// The %s takes the rejected text exactly as the script wrote it. TEST.TXT is the script name that
// the expected message carries.
const char* kBadColourFormat = "ﾌｧｲﾙ[TEST.TXT]で指定された色定義[%s]がおかしいです";

// The line is cut at 255 bytes, which is ample for the short samples here; a much longer sample
// would lose its end and no longer match the trace.
std::string badColourLine(const std::string& text) {
  char line[256];
  std::snprintf(line, sizeof line, kBadColourFormat, text.c_str());
  return line;
}

TEST_F(BackgroundTest, ColoursAreSevenCharactersOfHexadecimal) {
  uint32_t colour = 0;
  EXPECT_TRUE(parseColour("#FF8001", colour));
  // The six digits are read as one number with the first pair highest, so #FF8001 gives 0xFF in
  // bits 16 to 23, 0x80 below it and 0x01 at the bottom.
  EXPECT_EQ(colour, 0xFF8001u);
  EXPECT_TRUE(parseColour("#a0b0c0", colour));
  EXPECT_EQ(colour, 0xA0B0C0u);
  // The samples break different rules: too few digits, one digit too many, the right length
  // without the #, and the right length with letters that are not hexadecimal.
  for (const char* bad : {"#F00", "#FF00000", "FF00000", "#GG0000", ""}) {
    EXPECT_FALSE(parseColour(bad, colour)) << bad;
    EXPECT_TRUE(traced(TraceLevel::Warning, badColourLine(bad))) << bad;
  }
}

TEST_F(BackgroundTest, TransitionRecordDefaults) {
  struct Case {
    const char* tag;
    TransitionParams expected;
  };
  // Expected values stand in the order type, step, speed, from, to. Types 3, 4 and 17 get a
  // default speed of 100 where types 0 and 20 get 1, and type 4 has its own default step of 4. In
  // the last case SPEED=0 is raised to 1.
  for (const Case& c : {Case{"BACKGROUND", {0, 16, 1, 0, 0}}, Case{"BACKGROUND FADE=4", {4, 4, 100, 0, 0}},
                        Case{"BACKGROUND FADE=3", {3, 16, 100, 0, 0}}, Case{"BACKGROUND FADE=17", {17, 16, 100, 0, 0}},
                        Case{"BACKGROUND FADE=20", {20, 16, 1, 0, 0}},
                        Case{"BACKGROUND FADE=3 SPEED=0 STEP=5 FROM=7 TO=9", {3, 5, 1, 7, 9}}}) {
    SCOPED_TRACE(c.tag);
    const TransitionParams p = parseTransitionParams(c.tag);
    EXPECT_EQ(p.type, c.expected.type);
    EXPECT_EQ(p.step, c.expected.step);
    EXPECT_EQ(p.speed, c.expected.speed);
    EXPECT_EQ(p.from, c.expected.from);
    EXPECT_EQ(p.to, c.expected.to);
  }
}

TEST_F(BackgroundTest, TheLargerTransitionSettingApplies) {
  struct Case {
    int32_t user, scenario;
    const char* tag;
    int32_t type, step, speed;
  };
  // The larger of the two settings decides. With 0 the type is forced to 0; with 1 the speed is
  // divided by five (100 becomes 20) and STEP=8 turns into 16, or into 4 for type 21; with 2 the
  // tag's type and speed stay as written.
  for (const Case& c : {Case{1, 0, "X FADE=3 SPEED=100", 3, 16, 20}, Case{1, 0, "X FADE=24 STEP=8", 24, 16, 1},
                        Case{1, 0, "X FADE=21 STEP=8", 21, 4, 1}, Case{1, 0, "X FADE=6 STEP=8", 6, 16, 1},
                        Case{0, 0, "X FADE=3 SPEED=100", 0, 16, 100}, Case{0, 1, "X FADE=3 SPEED=100", 3, 16, 20},
                        Case{1, 2, "X FADE=3 SPEED=100", 3, 16, 100}}) {
    SCOPED_TRACE(c.tag);
    engine().transitions.settings = {c.user, c.scenario};
    const TransitionParams p = parseTransitionParams(c.tag);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.step, c.step);
    EXPECT_EQ(p.speed, c.speed);
  }
}

// SPEED=4 in the fast setting becomes 0; the transition still runs and ends.
TEST_F(BackgroundTest, FastSettingWithATinySpeedStillEnds) {
  engine().transitions.settings = {1, 0};
  // Starting from a cleared screen, the final colour can only come from the transition that runs
  // next.
  engine().pictures.ScreenPicture.clear();
  runTag(code::Background, "BACKGROUND SRC=#102030 FADE=3 SPEED=4");
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 0, 0), 0x102030u);
}

TEST_F(BackgroundTest, ColourFillsTheWholeScene) {
  runTag(code::Background, "BACKGROUND SRC=#FF0000");
  EXPECT_EQ(engine().pictures.ScenePicture.width(), 640);
  EXPECT_EQ(engine().pictures.ScenePicture.height(), 480);
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 0, 0), 0xFF0000u);
  // The far corner shows that the fill reaches the last column and the last row.
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 639, 479), 0xFF0000u);
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, engine().pictures.ScenePicture));
  EXPECT_TRUE(samePixels(engine().pictures.BackLayer, engine().pictures.ScreenPicture));
  EXPECT_EQ(engine().backgrounds.currentName, "#FF0000");
}

TEST_F(BackgroundTest, ShortColourLeavesTheSceneAndIsTraced) {
  runTag(code::Background, "BACKGROUND SRC=#00FF00");
  // The valid green background has to come first, so that an untouched scene can be told from a
  // black one. The remembered name must stay green too.
  runTag(code::Background, "BACKGROUND SRC=#F00");
  EXPECT_TRUE(traced(TraceLevel::Warning, badColourLine("#F00")));
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 3, 3), 0x00FF00u);
  EXPECT_EQ(engine().backgrounds.currentName, "#00FF00");
}

TEST_F(BackgroundTest, QuotedColourAndImageFiles) {
  addImage("SKY.BMP", solidBmp(640, 480, 0x2040A0));
  runTag(code::Background, "BACKGROUND SRC=\"#123456\"");
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 9, 9), 0x123456u);
  runTag(code::Background, "BACKGROUND SRC=\"SKY.BMP\" NOLOOK");
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 9, 9), 0x2040A0u);
  EXPECT_EQ(engine().backgrounds.currentName, "SKY.BMP");
  ASSERT_FALSE(lookups.empty());
  // The second value is 0 for a tag with NOLOOK and 1 for the same tag without it, as the last
  // lookup of this test shows.
  EXPECT_EQ(lookups.back(), (std::pair<std::string, int>{"SKY.BMP", 0}));
  runTag(code::Background, "BACKGROUND SRC=\"SKY.BMP\"");
  EXPECT_EQ(lookups.back().second, 1);
}

// Images of another size than the screen (a PDT10 would not even load into a kept-size picture)
// give their top-left part on black; the scene stays screen-sized.
TEST_F(BackgroundTest, ImagesOfOtherSizesKeepTheSceneScreenSized) {
  addImage("SMALL.BMP", solidBmp(100, 50, 0x00FF00));
  addImage("BIG.BMP", solidBmp(900, 700, 0x0000FF));
  runTag(code::Background, "BACKGROUND SRC=\"SMALL.BMP\"");
  EXPECT_EQ(engine().pictures.ScenePicture.width(), 640);
  EXPECT_EQ(engine().pictures.ScenePicture.height(), 480);
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 99, 49), 0x00FF00u);
  // The 100 by 50 image covers columns 0 to 99 and rows 0 to 49, so 99,49 is its last pixel, while
  // 100,0 and 0,50 are the first ones beyond its right and lower edges.
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 100, 0), 0u);
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 0, 50), 0u);
  runTag(code::Background, "BACKGROUND SRC=\"BIG.BMP\"");
  EXPECT_EQ(engine().pictures.ScenePicture.width(), 640);
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 639, 479), 0x0000FFu);
}

TEST_F(BackgroundTest, MissingImageShowsBlackWithATrace) {
  runTag(code::Background, "BACKGROUND SRC=#FFFFFF");
  runTag(code::Background, "BACKGROUND SRC=\"NONE.JPG\" FADE=2");
  EXPECT_TRUE(traced(TraceLevel::Warning, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙ[NONE.JPG]が見つかりません"));
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 320, 240), 0u);
  // Unlike a malformed colour, a missing file still replaces the remembered name.
  EXPECT_EQ(engine().backgrounds.currentName, "NONE.JPG");
}

TEST_F(BackgroundTest, EmptySourceIsReportedAndShowsBlack) {
  runTag(code::Background, "BACKGROUND SRC=#FFFFFF");
  runTag(code::Background, "BACKGROUND SRC=\"\"");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, errorCode::MissingResource);
  EXPECT_EQ(errors[0].second, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙが見つかりません");
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 1, 1), 0u);
  // Without this the error from the empty SRC would still be in the list when the tag without SRC
  // is checked. Leaving SRC out is no error: it means #000000.
  errors.clear();
  runTag(code::Background, "BACKGROUND");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(engine().backgrounds.currentName, "#000000");
}

TEST_F(BackgroundTest, BufferSourcesOfAnySizeCopyWhatFits) {
  struct Case {
    int32_t width, height;
  };
  // The sizes are the exact screen, smaller both ways, larger both ways, and full width with too
  // few rows.
  for (const Case c : {Case{640, 480}, Case{200, 100}, Case{1000, 700}, Case{640, 100}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Repainting white in each round proves that black outside the buffer was written by this copy
    // and is not left from the round before.
    runTag(code::Background, "BACKGROUND SRC=#FFFFFF");
    Picture& buffer = *externalBuffer(3);
    ASSERT_GT(buffer.create(c.width, c.height, 0), 0);
    // Noise makes a shifted or wrongly strided copy visible, which a flat colour would hide.
    fillNoise(buffer, 5);
    runTag(code::Background, "BACKGROUND SRC=3");
    EXPECT_EQ(engine().pictures.ScenePicture.width(), 640);
    EXPECT_EQ(engine().pictures.ScenePicture.height(), 480);
    for (int32_t y = 0; y < 480; y += 13)
      for (int32_t x = 0; x < 640; x += 11) {
        const bool inside = x < c.width && y < c.height;
        // For the 200 by 100 buffer, the sample at 198,91 must equal the buffer's pixel, while its
        // neighbour at 209,91 must be black.
        const uint32_t expected = inside ? colourAt(buffer, x, y) : 0;
        ASSERT_EQ(colourAt(engine().pictures.ScreenPicture, x, y), expected) << x << "," << y;
      }
    EXPECT_EQ(engine().backgrounds.currentName, "#FFFFFF");  // a buffer is not remembered
  }
}

TEST_F(BackgroundTest, BufferNumberOutOfRangeLeavesTheScene) {
  runTag(code::Background, "BACKGROUND SRC=#0000FF");
  // The buffer tests show 32 as the highest number in use, so 40 selects nothing and the blue
  // background must survive.
  runTag(code::Background, "BACKGROUND SRC=40");
  EXPECT_TRUE(traced(TraceLevel::Warning, "外部ﾊﾞｯﾌｧ番号が範囲外です"));
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 1, 1), 0x0000FFu);
}

TEST_F(BackgroundTest, RebuildShowsTheBackgroundAndCharactersAtOnce) {
  addImage("GIRL.GRD", roundGrd(100, 300, 0xC08040));
  runTag(code::Background, "BACKGROUND SRC=#204060");
  runTag(code::Char, "CHAR SRC=\"GIRL.GRD\" ALIGN=LEFT");
  Picture expectedScene;
  expectedScene.create(640, 480, 0);
  // A copy is needed because ScenePicture itself is overwritten below and then rebuilt; comparing
  // it with itself would prove nothing.
  copyPixels(expectedScene, engine().pictures.ScenePicture);
  // A module screen drew over everything.
  engine().pictures.ScreenPicture.fill(nullptr, 0xFFFFFF);
  engine().pictures.ScenePicture.fill(nullptr, 0xFFFFFF);
  engine().pictures.BackLayer.fill(nullptr, 0x111111);
  rebuildScene();
  EXPECT_TRUE(samePixels(engine().pictures.ScenePicture, expectedScene));
  EXPECT_EQ(colourAt(engine().pictures.BackLayer, 600, 10), 0x204060u);  // the background, without the character
  EXPECT_TRUE(samePixels(engine().pictures.SnapshotPicture, engine().pictures.ScreenPicture));
  // The screen got the scene through the alpha blit: (255 × scene + screen) >> 8 with an opaque scene.
  const uint8_t* s = engine().pictures.ScenePicture.pixelAt(50, 300);
  // The 0xFF is the white that the screen was filled with. Since s × 255 + 255 equals s × 256 +
  // (255 − s), the shift returns s itself: 64 gives 16575 >> 8 = 64. Over a black screen the same
  // blit would give 63.
  EXPECT_EQ(engine().pictures.ScreenPicture.pixelAt(50, 300)[0], (s[0] * 255 + 0xFF) >> 8);
}

}  // namespace
}  // namespace scene_test
