// FLASH's three steps, KICK's states, and the EFFECT overlay: its particles, their moves and
// respawns, and the erase that gives the screen back.
#include <cstring>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/present_target.h"
#include "engine/scene/effects.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "platform/clock.h"
#include "tests/scene/brightness_recorder.h"
#include "tests/scene/scene_test_support.h"
#include "engine/engine.h"

namespace scene_test {
namespace {

// Drives FLASH, KICK and EFFECT by putting a tag into the shared command buffer, setting its
// command code and running interpreter steps, then reads back the pictures, the command code and
// the effect state held in engine(). Tests that look between steps pair startTag with step; tests
// that need only the outcome use runTag, which runs the tag to its end and returns the step count.
// The overlay tests move the clock by hand and then call drawEffectFrame, because particle moves
// depend on elapsed time.
class EffectTest : public SceneTest {
 protected:
  // Only arms the tag: nothing runs until step(). A tag longer than the command buffer is cut and
  // stays terminated.
  void startTag(uint16_t tagCode, const char* tag) {
    std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", tag);
    setState(tagCode, mode::Script);
  }
  // Takes a separate copy because the effects draw into the engine's pictures in place, so a
  // reference to the picture would change along with it.
  static void keep(Picture& out, const Picture& p) {
    out.create(p.width(), p.height(), 0);
    copyPixels(out, p);
  }
};


TEST_F(EffectTest, FlashShowsBlackThenTheFlashThenTheSnapshot) {
  // The two seeds differ, so the final comparison passes only if the last step really copied the
  // snapshot to the screen.
  fillNoise(engine().pictures.SnapshotPicture, 1);
  fillNoise(engine().pictures.ScreenPicture, 2);
  startTag(code::Flash, "FLASH COLOR=#FFFF00");
  step();
  EXPECT_EQ(getCommandCode(), code::Flash);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 10, 10), 0u);
  step();
  EXPECT_EQ(getCommandCode(), code::Flash);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 639, 479), 0xFFFF00u);
  step();
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, engine().pictures.SnapshotPicture));
  // A new FLASH starts again from the first step.
  startTag(code::Flash, "FLASH");
  // Two steps stop short of the snapshot step. Without COLOR the second step shows black as well,
  // whereas a step count left over from the first FLASH would bring up noise.
  step();
  step();
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 5, 5), 0u);
}

TEST_F(EffectTest, FlashWithAnImageAndAMissingImage) {
  addImage("WHITE.BMP", solidBmp(640, 480, 0xFFFFFF));
  runTag(code::Flash, "FLASH COLOR=\"WHITE.BMP\" NOLOOK");
  EXPECT_EQ(getCommandCode(), code::Next);
  // The image is found in the scene picture, so a FLASH with an image overwrites the scene as
  // well.
  EXPECT_EQ(colourAt(engine().pictures.ScenePicture, 3, 3), 0xFFFFFFu);
  // With NOLOOK the image is asked for with record flag 0.
  EXPECT_EQ(lookups.back(), (std::pair<std::string, int>{"WHITE.BMP", 0}));
  runTag(code::Flash, "FLASH COLOR=\"NONE.BMP\"");
  EXPECT_EQ(getCommandCode(), code::Stopped);
  EXPECT_TRUE(traced(TraceLevel::Error, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙ[NONE.BMP]が見つかりません"));
}

TEST_F(EffectTest, FlashAndKickDoNothingWhileSkipping) {
  fillNoise(engine().pictures.ScreenPicture, 4);
  Picture before;
  keep(before, engine().pictures.ScreenPicture);
  setSkipKey(true);
  // A return of 1 means the tag ended in its very first step, with no frame shown.
  EXPECT_EQ(runTag(code::Flash, "FLASH COLOR=#FFFFFF"), 1);
  EXPECT_EQ(runTag(code::Kick, "KICK WIDTH=8"), 1);
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, before));
}

// WIDTH=8 and LOOP=2: shifted right, back, shifted left, back, then the tag ends.
TEST_F(EffectTest, KickShiftsBackAndForth) {
  fillNoise(engine().pictures.ScreenPicture, 5);
  Picture scene;
  keep(scene, engine().pictures.ScreenPicture);
  startTag(code::Kick, "KICK WIDTH=8 LOOP=2");
  // Compares every seventh row but all columns, since only the columns move. With dx = 8, column 8
  // must show scene column 0, while column 3 gives from = -5 and must show its own column 3. With
  // dx = -8 the uncovered strip is columns 632 to 639.
  auto shiftedBy = [&](int32_t dx) {
    for (int32_t y = 0; y < 480; y += 7)
      for (int32_t x = 0; x < 640; ++x) {
        const int32_t from = x - dx;
        // The uncovered strip keeps what the screen showed before: the frame at rest.
        const int32_t shown = from < 0 || from >= 640 ? x : from;
        if (colourAt(engine().pictures.ScreenPicture, x, y) != colourAt(scene, shown, y)) return false;
      }
    return true;
  };
  step();
  EXPECT_TRUE(shiftedBy(8));
  step();
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, scene));
  step();
  EXPECT_TRUE(shiftedBy(-8));
  step();
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, scene));
  // The fourth step restores the picture but does not end the tag; a fifth step does that, so
  // LOOP=2 takes 2 × 2 + 1 steps.
  EXPECT_EQ(getCommandCode(), code::Kick);
  step();
  EXPECT_EQ(getCommandCode(), code::Next);
  // The next KICK reads its attributes again.
  startTag(code::Kick, "KICK HEIGHT=-4");
  step();
  // The last frame was at rest, so the scene copy still matches the starting screen. A height of
  // -4 moves the picture up, which puts row 4 at row 0.
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 0, 0), colourAt(scene, 0, 4));
}

TEST_F(EffectTest, KickWithoutLoopsStillEnds) {
  // Three steps are one shift, its return and the ending step, the count that 2 × LOOP + 1 gives
  // for a single loop.
  EXPECT_EQ(runTag(code::Kick, "KICK WIDTH=3 LOOP=0"), 3);
  EXPECT_EQ(getCommandCode(), code::Next);
}

// Twenty white flashes on a dark screen, ten a second: as made, every one reaches the frame; in the
// safe mode no second has more than three, each a soft change, and a KICK shakes by 4 pixels.
TEST_F(EffectTest, TheSafeModeKeepsFlashesFewAndSoft) {
  // The safe pass runs last on purpose: the KICK after the loop relies on safeFlashes still being
  // true.
  for (bool safe : {false, true}) {
    engine().config.safeFlashes = safe;
    engine().pictures.ScreenPicture.fill(nullptr, 0x101010);
    // FLASH ends by showing the snapshot, so the snapshot must be the same dark picture for the
    // screen to go dark again between flashes.
    copyPixels(engine().pictures.SnapshotPicture, engine().pictures.ScreenPicture);
    BrightnessRecorder recorder;
    setPresentTarget(&recorder);
    platform::setVirtualClock(true);
    for (int i = 0; i < 20; ++i) {
      startTag(code::Flash, "FLASH COLOR=#FFFFFF");
      while (getCommandCode() == code::Flash) {
        step();
        // Presents after each step so that the recorder receives the black, flash and restored
        // pictures separately.
        presentRegion(engine().pictures.ScreenPicture, 0, 0, 640, 480);
      }
      platform::advanceMs(100);
    }
    platform::setVirtualClock(false);
    setPresentTarget(nullptr);
    const double brightest = recorder.brightest();
    if (safe) {
      EXPECT_LE(recorder.mostFlashesInASecond(), kSafeFlashesPerSecond);
      EXPECT_GE(recorder.mostFlashesInASecond(), 1) << "flashes are softened, not dropped altogether";
      // The dark level 16 plus 30 percent of the way to white, with 1 for rounding: 16 + 71.7 + 1
      // = 88.7.
      EXPECT_LE(brightest, 16 + (255 - 16) * 0.3 + 1);
    } else {
      EXPECT_GE(recorder.mostFlashesInASecond(), 9) << "as made, each flash reaches the frame";
      EXPECT_GE(brightest, 254);
    }
  }
  startTag(code::Kick, "KICK WIDTH=40 HEIGHT=-30");
  step();
  // Each direction is limited separately and keeps its sign: 40 becomes 4 and -30 becomes -4.
  EXPECT_EQ(engine().effects.kick.dx, kSafeKickPixels);
  EXPECT_EQ(engine().effects.kick.dy, -kSafeKickPixels);
}

class OverlayTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    // The EFFECT tags below name no image; the overlay asks for this sheet by its fixed name.
    addImage("EFFECT.GRD", roundGrd(64, 64, 0xFF0000));
  }
};

TEST_F(OverlayTest, PowerIsLimitedToSixtyFourParticles) {
  runTag(code::Effect, "EFFECT TYPE=1 POWER=100");
  EXPECT_TRUE(effectActive());
  EXPECT_EQ(engine().effects.particleCount(), 64);
  // A new EFFECT replaces the running one, and without POWER it gets 16 particles. Without TYPE,
  // as below, it switches the overlay off and empties the list.
  runTag(code::Effect, "EFFECT TYPE=2");
  EXPECT_EQ(engine().effects.particleCount(), 16);
  runTag(code::Effect, "EFFECT");
  EXPECT_FALSE(effectActive());
  EXPECT_EQ(engine().effects.particleCount(), 0);
}

TEST_F(OverlayTest, MissingSheetLeavesTheEffectOff) {
  images.erase("EFFECT.GRD");
  runTag(code::Effect, "EFFECT TYPE=1");
  EXPECT_FALSE(effectActive());
  // A missing sheet is only a warning, unlike a missing FLASH image, which stops the script.
  EXPECT_TRUE(traced(TraceLevel::Warning, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙ[EFFECT.GRD]が見つかりません"));
}

TEST_F(OverlayTest, FrameDrawsTheParticlesAndTheEraseGivesTheScreenBack) {
  for (const char* tag : {"EFFECT TYPE=1 POWER=64", "EFFECT TYPE=2 POWER=64"}) {
    SCOPED_TRACE(tag);
    // On a noise background, pixels that the erase misses or puts back in the wrong place show up
    // in the comparison.
    fillNoise(engine().pictures.ScreenPicture, 6);
    Picture before;
  keep(before, engine().pictures.ScreenPicture);
    runTag(code::Effect, tag);
    platform::advanceMs(5);
    drawEffectFrame();
    EXPECT_FALSE(samePixels(engine().pictures.ScreenPicture, before));
    finishEffectFrame();
    EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, before));
  }
}

TEST_F(OverlayTest, ParticlesMoveOnlyAfterTheirSpeed) {
  runTag(code::Effect, "EFFECT TYPE=3 POWER=8 SPEED=50");
  std::vector<int32_t> ys;
  for (int32_t i = 0; i < 8; ++i) ys.push_back(engine().effects.particles()[i].y);
  platform::advanceMs(30);
  drawEffectFrame();
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(engine().effects.particles()[i].y, ys[static_cast<size_t>(i)]);
  // The total is now 60 ms, past the 50 ms speed, so one move is due. The draw at 30 ms must not
  // restart the wait, or this one would come too early as well.
  platform::advanceMs(30);
  drawEffectFrame();
  for (int32_t i = 0; i < 8; ++i) {
    const Particle& p = engine().effects.particles()[i];
    // A particle that was born again in this move is at y = 0 instead of one fall further down.
    EXPECT_TRUE(p.y == ys[static_cast<size_t>(i)] + p.fallSpeed || p.y == 0) << i;
  }
}

// Over many moves every particle stays within its type's rules: fall speeds, drifts and the
// places where it is born again.
TEST_F(OverlayTest, ParticlesKeepTheirRulesOverManyMoves) {
  for (const int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    runTag(code::Effect, ("EFFECT TYPE=" + std::to_string(type) + " POWER=64").c_str());
    for (int frame = 0; frame < 400; ++frame) {
      platform::advanceMs(2);
      drawEffectFrame();
      finishEffectFrame();
      for (int32_t i = 0; i < 64; ++i) {
        const Particle& p = engine().effects.particles()[i];
        // ASSERT ends the whole test at the first broken rule; with EXPECT, one fault could be
        // reported for up to 3 × 400 × 64 = 76,800 checks.
        ASSERT_TRUE(p.variant == 0 || p.variant == 1);
        if (type == 1) {
          ASSERT_TRUE(p.fallSpeed >= 5 && p.fallSpeed <= 9);
          ASSERT_TRUE(p.drift >= -3 && p.drift <= 3) << p.drift;
          // Positions are read after the draw, so a particle that passes its limit must already
          // have been born again within that same frame.
          ASSERT_LE(p.y, 480 - 16);
        } else if (type == 2) {
          ASSERT_TRUE(p.fallSpeed == 2 || p.fallSpeed == 3);
          ASSERT_EQ(p.drift, -8);
          ASSERT_GE(p.x, 20);
          ASSERT_LE(p.y, 480 - 16);
        } else {
          ASSERT_TRUE(p.fallSpeed >= 20 && p.fallSpeed <= 24);
          ASSERT_LT(p.y, 416);
          ASSERT_TRUE(p.x >= 5 && p.x < 635);
        }
      }
    }
  }
}

}  // namespace
}  // namespace scene_test
