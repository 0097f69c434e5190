// Transitions driven through the dispatcher: the final frames, the partial states the tags ask for,
// the dither stages, the tile and wipe orders, and the pacing against the engine clock.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "platform/clock.h"
#include "tests/scene/scene_test_support.h"
#include "engine/engine.h"

namespace scene_test {
namespace {

// The old frame is noise on the screen, the back layer and the snapshot; the new one is noise in
// buffer 1, which BACKGROUND SRC=1 makes the scene.
void prepareFrames(SceneTest& test) {
  // The seeds differ so that old and new pixels can be told apart nearly everywhere. The back
  // layer and the snapshot get the same old frame as the screen, because transitions may draw from
  // either of them.
  fillNoise(engine().pictures.ScreenPicture, 11);
  copyPixels(engine().pictures.BackLayer, engine().pictures.ScreenPicture);
  copyPixels(engine().pictures.SnapshotPicture, engine().pictures.ScreenPicture);
  ASSERT_EQ(externalBuffer(1)->create(sceneWidth(), sceneHeight(), 0) > 0, true);
  fillNoise(*externalBuffer(1), 22);
}

// `extra` is appended as it stands and needs its own leading space: type 16 with " STEP=8" gives
// "BACKGROUND SRC=1 FADE=16 STEP=8".
std::string backgroundTag(int type, const std::string& extra = "") {
  return "BACKGROUND SRC=1 FADE=" + std::to_string(type) + extra;
}

// The parameters are the transition type, the screen width and the screen height.
class BackgroundEndState : public SceneTest, public ::testing::WithParamInterface<std::tuple<int, int, int>> {
 protected:
  // Replaces the base SetUp instead of extending it, since the engine pictures must be created at
  // the parameter's size from the start.
  void SetUp() override { setUpScene(std::get<1>(GetParam()), std::get<2>(GetParam())); }
};

TEST_P(BackgroundEndState, EndsWithTheSceneOnScreenAndInTheBackLayer) {
  const int type = std::get<0>(GetParam());
  prepareFrames(*this);
  // The transition overwrites the screen, so the old frame is kept apart for type 5.
  Picture old;
  old.create(sceneWidth(), sceneHeight(), 0);
  copyPixels(old, engine().pictures.ScreenPicture);
  runTag(code::Background, backgroundTag(type));
  ASSERT_EQ(getCommandCode(), code::Next) << "the transition did not end";
  EXPECT_FALSE(engine().transitions.running());
  EXPECT_TRUE(samePixels(engine().pictures.ScenePicture, *externalBuffer(1)));
  // Type 5 only gives the back layer the snapshot; the screen keeps the old frame.
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, type == 5 ? old : engine().pictures.ScenePicture));
  // Compared with the screen and not with the scene, so that the same two checks hold for type 5,
  // where all three pictures stay at the old frame.
  EXPECT_TRUE(samePixels(engine().pictures.BackLayer, engine().pictures.ScreenPicture));
  EXPECT_TRUE(samePixels(engine().pictures.SnapshotPicture, engine().pictures.ScreenPicture));
}

// The range excludes its end, so the types run from 0 to 59.
INSTANTIATE_TEST_SUITE_P(EveryType, BackgroundEndState,
                         ::testing::Combine(::testing::Range(0, 60), ::testing::Values(640), ::testing::Values(480)));
// A screen whose sides no step, band or tile divides.
INSTANTIATE_TEST_SUITE_P(OddScreen, BackgroundEndState,
                         ::testing::Combine(::testing::Range(0, 60), ::testing::Values(333), ::testing::Values(251)));

class CharEndState : public SceneTest, public ::testing::WithParamInterface<int> {};

// CHAR transitions blend the opaque scene over the screen (255 × scene + screen) >> 8, or copy it
// whole at their end: either way every byte ends within 1 of the scene (2 for the cross-fade that
// compounds on the screen).
TEST_P(CharEndState, EndsCloseToTheScene) {
  const int type = GetParam();
  prepareFrames(*this);
  runTag(code::Background, "BACKGROUND SRC=1");
  addImage("A.GRD", roundGrd(120, 200, 0x3060C0));
  // New noise on the screen makes the character's transition start from a frame unrelated to the
  // scene. Without it the screen would already show the background, and a transition that drew too
  // little could pass.
  fillNoise(engine().pictures.ScreenPicture, 33);
  runTag(code::Char, "CHAR SRC=\"A.GRD\" FADE=" + std::to_string(type));
  ASSERT_EQ(getCommandCode(), code::Next);
  // Type 5 does not draw the scene on the screen, so there is nothing to compare; reaching the end
  // is the whole check.
  if (type == 5) return;
  int worst = 0;
  for (int32_t y = 0; y < sceneHeight(); ++y)
    for (int32_t i = 0; i < 3 * sceneWidth(); ++i)
      worst = std::max(worst, std::abs(engine().pictures.ScreenPicture.pixelAt(0, y)[i] - engine().pictures.ScenePicture.pixelAt(0, y)[i]));
  // The opaque blend loses at most one level: a scene byte of 255 over 0 gives (255 × 255) >> 8 =
  // 254. Type 3 blends over its own earlier result, so its rounding can add up to one more.
  EXPECT_LE(worst, type == 3 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(EveryType, CharEndState, ::testing::Range(0, 60));

class TransitionTest : public SceneTest {
 protected:
  // A copy of the frame the transition starts from.
  void keepOld() {
    // To be called after prepareFrames and before the tag runs, while the screen still holds the
    // old frame.
    old.create(sceneWidth(), sceneHeight(), 0);
    copyPixels(old, engine().pictures.ScreenPicture);
  }
  Picture old;
};

TEST_F(TransitionTest, TimedCrossFadeWithALimitStopsHalfWay) {
  prepareFrames(*this);
  keepOld();
  // a = elapsed × 255 / 1000 first reaches 128 at 502 ms; the fade waits 1 ms between its frames.
  const uint32_t start = platform::nowMs();
  // The step time is 0, so the measured time is the fade's own waiting. At 501 ms the weight is
  // 127 after truncation, and at 502 ms it is 128, which meets TO=128.
  runTag(code::Background, backgroundTag(3, " SPEED=1000 TO=128"), 0);
  ASSERT_EQ(getCommandCode(), code::Next);
  EXPECT_EQ(platform::nowMs() - start, 502u);
  for (int32_t y = 0; y < sceneHeight(); ++y)
    for (int32_t i = 0; i < 3 * sceneWidth(); ++i) {
      const uint32_t s = engine().pictures.ScenePicture.pixelAt(0, y)[i], o = old.pixelAt(0, y)[i];
      // The weights 128 and 256 - 128 apply to the scene and the untouched old frame. A fade that
      // blended over its own previous frames would give other values.
      ASSERT_EQ(engine().pictures.ScreenPicture.pixelAt(0, y)[i], (s * 128 + o * 128) >> 8) << "at row " << y << " byte " << i;
    }
}

TEST_F(TransitionTest, CrossFadeBlendsTheBackLayerByElapsedTime) {
  prepareFrames(*this);
  keepOld();
  // Stepped by hand instead of through runTag, because the frame in the middle of the fade is what
  // matters.
  std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", backgroundTag(3, " SPEED=1000").c_str());
  setState(code::Background, mode::Script);
  step();  // the tag
  platform::advanceMs(400);
  step();  // a = 400 × 255 / 1000 = 102
  ASSERT_EQ(getCommandCode(), code::BackgroundFade);
  const uint32_t s = engine().pictures.ScenePicture.pixelAt(5, 9)[1], o = old.pixelAt(5, 9)[1];
  // The weights add up to 256: 102 for the scene and 154 for the old frame.
  EXPECT_EQ(engine().pictures.ScreenPicture.pixelAt(5, 9)[1], (s * 102 + o * 154) >> 8);
}

TEST_F(TransitionTest, SkipKeySwitchesAtOnce) {
  prepareFrames(*this);
  setSkipKey(true);
  // One step for the tag and one for the transition, although SPEED= asks for five seconds.
  EXPECT_EQ(runTag(code::Background, backgroundTag(3, " SPEED=5000"), 0), 2);
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, engine().pictures.ScenePicture));
}

TEST_F(TransitionTest, SkipKeyDuringACrossFadeEndsItWithTheScene) {
  prepareFrames(*this);
  std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", backgroundTag(3, " SPEED=5000").c_str());
  setState(code::Background, mode::Script);
  step();
  // After 100 of 5000 ms the weight is just 5 of 255, so the screen is still almost the old frame
  // when the key goes down. The next step therefore has to copy the whole scene and not merely
  // blend further.
  platform::advanceMs(100);
  step();
  ASSERT_EQ(getCommandCode(), code::BackgroundFade);
  setSkipKey(true);
  step();
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, engine().pictures.ScenePicture));
}

TEST_F(TransitionTest, FadeFromWhiteReachesTheSceneWithinSixteenSteps) {
  prepareFrames(*this);
  // One step reads the tag; after that a byte needs at most 16 steps of 16 to cover the 255 levels
  // from white.
  EXPECT_LE(runTag(code::Background, backgroundTag(1, " STEP=16"), 0), 1 + 16);
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, engine().pictures.ScenePicture));
}

TEST_F(TransitionTest, FadesStartFromWhiteOrBlackAndMoveByStep) {
  for (const int type : {1, 2}) {
    SCOPED_TRACE(type);
    prepareFrames(*this);
    std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", backgroundTag(type, " STEP=40").c_str());
    setState(code::Background, mode::Script);
    step();
    const uint8_t start = type == 1 ? 255 : 0;
    EXPECT_EQ(engine().pictures.ScreenPicture.pixelAt(7, 7)[0], start);
    step();
    const int s = engine().pictures.ScenePicture.pixelAt(7, 7)[0];
    // A byte moves by 40 but stops at the scene's value. From white, a scene byte of 100 gives 215
    // and one of 230 gives 230; from black, they give 40 in both cases, while 12 gives 12.
    const int expected = type == 1 ? std::max(255 - 40, s) : std::min(40, s);
    EXPECT_EQ(engine().pictures.ScreenPicture.pixelAt(7, 7)[0], expected);
    // Runs the transition to its end, so that the next type does not begin while this one is still
    // active.
    runTag(getCommandCode(), engine().state.commandBuffer.data(), 0);
  }
}

TEST_F(TransitionTest, WipesRunFromTheirSideInStepThickBands) {
  struct Case {
    int type;
    bool vertical, fromFar;
  };
  for (const Case c : {Case{16, false, false}, Case{17, false, true}, Case{18, true, false}, Case{19, true, true}}) {
    SCOPED_TRACE(c.type);
    prepareFrames(*this);
    keepOld();
    std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s",
                  backgroundTag(c.type, " STEP=8 SPEED=1").c_str());
    setState(code::Background, mode::Script);
    step();
    for (int n = 0; n < 3; ++n) step();
    // After three steps the first 24 lines from the wipe's side show the scene, the rest the old frame.
    for (int32_t y = 0; y < sceneHeight(); ++y)
      for (int32_t x = 0; x < sceneWidth(); ++x) {
        const int32_t along = c.vertical ? x : y, extent = c.vertical ? sceneWidth() : sceneHeight();
        // Distance from the side where the wipe begins. For type 17 on 480 rows, row 479 has
        // distance 0 and row 456 has 23, so both show the scene; row 455 has 24 and still shows
        // the old frame.
        const int32_t fromSide = c.fromFar ? extent - 1 - along : along;
        const Picture& expected = fromSide < 24 ? static_cast<const Picture&>(engine().pictures.ScenePicture) : old;
        ASSERT_EQ(std::memcmp(engine().pictures.ScreenPicture.pixelAt(x, y), expected.pixelAt(x, y), 3), 0) << x << "," << y;
      }
    runTag(getCommandCode(), engine().state.commandBuffer.data(), 0);
    EXPECT_EQ(getCommandCode(), code::Next);
  }
}

// The bands start at the view rectangle's left (top) and, as the engine always drew them, run
// for its right (bottom) value.
TEST_F(TransitionTest, BandsSpanTheViewRectangle) {
  prepareFrames(*this);
  keepOld();
  // Set after the frames are prepared and kept for both halves of the test. The third value acts
  // as a length here: columns 100 to 399 change, not 100 to 299.
  setViewRect(100, 50, 300, 200);
  runTag(code::Background, backgroundTag(16, " STEP=8"), 0);
  // The first and last rows change as well, although they lie outside 50 to 249: a wipe running
  // down the screen is limited by the rectangle in its columns alone.
  for (const int32_t y : {0, 240, 479}) {
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 99, y), colourAt(old, 99, y));
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 100, y), colourAt(engine().pictures.ScenePicture, 100, y));
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 399, y), colourAt(engine().pictures.ScenePicture, 399, y));
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 400, y), colourAt(old, 400, y));
  }
  prepareFrames(*this);
  keepOld();
  runTag(code::Background, backgroundTag(18, " STEP=8"), 0);
  // The wipe running across is limited in its rows instead, 50 + 200 = 250 being the first row
  // left old, and it reaches columns 0 and 639.
  for (const int32_t x : {0, 320, 639}) {
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, x, 49), colourAt(old, x, 49));
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, x, 50), colourAt(engine().pictures.ScenePicture, x, 50));
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, x, 249), colourAt(engine().pictures.ScenePicture, x, 249));
    EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, x, 250), colourAt(old, x, 250));
  }
}

TEST_F(TransitionTest, TileDissolveShowsOneDistinctTileEachStep) {
  prepareFrames(*this);
  std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", backgroundTag(6, " STEP=40").c_str());
  setState(code::Background, mode::Script);
  step();
  std::set<int> seen;
  int steps = 0;
  // The bound keeps a dissolve that never ends from hanging the test; 192 steps are expected.
  while (getCommandCode() == code::BackgroundFade && steps < 1000) {
    Picture before;
    before.create(sceneWidth(), sceneHeight(), 0);
    copyPixels(before, engine().pictures.ScreenPicture);
    step();
    ++steps;
    // The one 40 × 40 tile that changed.
    int changedTile = -1, changedTiles = 0;
    // A tile's top left pixel stands for the whole tile. Old and new noise would have to agree in
    // all three bytes there to hide a change, and the fixed seeds make the outcome the same on
    // every run.
    for (int row = 0; row < 12; ++row)
      for (int column = 0; column < 16; ++column)
        if (std::memcmp(before.pixelAt(column * 40, row * 40), engine().pictures.ScreenPicture.pixelAt(column * 40, row * 40), 3) != 0) {
          changedTile = row * 16 + column;
          ++changedTiles;
        }
    ASSERT_EQ(changedTiles, 1) << "step " << steps;
    // The insertion fails for a tile that was already shown, so a repeated tile is caught at the
    // step where it happens.
    EXPECT_TRUE(seen.insert(changedTile).second);
    // The opposite corner, 39 pixels right and down, shows that the tile was drawn to its full
    // size.
    EXPECT_TRUE(std::memcmp(engine().pictures.ScreenPicture.pixelAt((changedTile % 16) * 40 + 39, (changedTile / 16) * 40 + 39),
                            engine().pictures.ScenePicture.pixelAt((changedTile % 16) * 40 + 39, (changedTile / 16) * 40 + 39), 3) == 0);
  }
  // Tiles of 40 divide 640 × 480 into 16 columns and 12 rows, so 192 steps cover the screen with
  // none left over.
  EXPECT_EQ(steps, 16 * 12);
  EXPECT_EQ(seen.size(), 16u * 12u);
}

// Checks the table by itself, without a screen. A set bit in the low four bits of a row means that
// the pixel is still hidden, so the shown pixels of a row are 4 minus its set bits.
TEST(DitherTable, EachStageShowsOneMorePixelOfEveryBlock) {
  const auto& table = ditherTable();
  for (size_t stage = 0; stage < 16; ++stage) {
    int shown = 0;
    for (size_t row = 0; row < 4; ++row) {
      const uint8_t hidden = table[stage][row] & 0xF;
      shown += 4 - std::popcount(hidden);
      // Once shown a pixel stays shown.
      if (stage > 0) {
        // Leaves the bits that are hidden now but were shown a stage earlier. Going from 0101 to
        // 0100 leaves 0, while 0101 to 0110 leaves 0010 and fails.
        EXPECT_EQ(hidden & ~table[stage - 1][row] & 0xF, 0) << "stage " << stage << " row " << row;
      }
    }
    // Stage 0 shows one pixel of the 4 × 4 block and stage 15 shows all 16.
    EXPECT_EQ(shown, static_cast<int>(stage) + 1) << "stage " << stage;
  }
}

TEST_F(TransitionTest, DitherShowsThePixelsOfItsStage) {
  prepareFrames(*this);
  keepOld();
  std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", backgroundTag(4, " SPEED=150").c_str());
  setState(code::Background, mode::Script);
  step();
  // stage = elapsed × 15 / 150: one stage per 10 ms.
  uint32_t elapsed = 0;
  for (const uint32_t stage : {0u, 3u, 9u, 14u}) {
    // Advances by the difference to the wanted time, since the clock keeps running between stages.
    // The extra 5 ms land in the middle of a stage: 35 × 15 / 150 = 3.5, which truncates to 3.
    platform::advanceMs(stage * 10 + 5 - elapsed);
    elapsed = stage * 10 + 5;
    step();
    ASSERT_EQ(getCommandCode(), code::BackgroundFade);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        // The pattern repeats every four pixels in both directions: row y & 3 of the stage, bit x
        // & 3.
        const bool hidden = (ditherTable()[stage][static_cast<size_t>(y & 3)] >> (x & 3)) & 1;
        const Picture& expected = hidden ? old : static_cast<const Picture&>(engine().pictures.ScenePicture);
        ASSERT_EQ(std::memcmp(engine().pictures.ScreenPicture.pixelAt(x, y), expected.pixelAt(x, y), 3), 0)
            << "stage " << stage << " at " << x << "," << y;
      }
  }
  // The total is now 295 ms, past the 150 of SPEED=, so the next step has to finish with the whole
  // scene, whatever stage was drawn before.
  platform::advanceMs(150);
  step();
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, engine().pictures.ScenePicture));
}

// A paced transition takes about SPEED= ms of the engine clock when its steps cost nothing, and
// no time while the skip key is held.
TEST_F(TransitionTest, PacedTransitionsTakeTheirSpeed) {
  struct Case {
    int type;
    const char* extra;
    int32_t speed;
  };
  // The types differ in how many steps they need, so their waits must be spread according to the
  // step count for the total to come out at SPEED=.
  for (const Case c : {Case{16, " STEP=8 SPEED=600", 600}, Case{20, " STEP=16 SPEED=300", 300},
                       Case{6, " STEP=40 SPEED=500", 500}, Case{48, " SPEED=320", 320},
                       Case{52, " STEP=16 SPEED=400", 400}, Case{1, " STEP=8 SPEED=250", 250}}) {
    SCOPED_TRACE(c.type);
    prepareFrames(*this);
    const uint32_t start = platform::nowMs();
    // A step time of 0 makes the steps free, so the clock shows just the waiting that the
    // transition does itself.
    runTag(code::Background, backgroundTag(c.type, c.extra), 0);
    const int32_t took = static_cast<int32_t>(platform::nowMs() - start);
    EXPECT_GE(took, c.speed - 10);
    EXPECT_LE(took, c.speed + 10);
  }
  setSkipKey(false);
  prepareFrames(*this);
  // The skip key is released and skipMode set in its place: this flag alone must also remove the
  // waiting.
  engine().input.change([](InputFlags& flags, void*) { flags.skipMode = 1; }, nullptr);
  const uint32_t start = platform::nowMs();
  runTag(code::Background, backgroundTag(16, " STEP=8 SPEED=600"), 0);
  // Not a single millisecond may pass, although the same type took about 600 ms in the first case
  // above.
  EXPECT_EQ(platform::nowMs() - start, 0u);
}

}  // namespace
}  // namespace scene_test
