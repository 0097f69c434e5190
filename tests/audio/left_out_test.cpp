// Media parts that a build can leave out (FFmpeg, FluidSynth, libcdio): the game asks for them as
// usual, hears nothing of them and goes on, and the trace says once why. Each case runs only in a
// build without its library.
#include <atomic>
#include <cstdio>
#include <string>

#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/video_player.h"
#include "platform/cd_audio.h"
#include "platform/midi.h"
#include "platform/video.h"
#include "engine/engine.h"
#include "tests/audio/audio_test_support.h"

namespace {

// Each case first skips itself when the library is built in, then makes the same request more than
// once or checks the trace before and after it. Repeating a request is what proves that a notice
// appears once and not per request. The sound cases also pull the mixer, so a clean flag with
// stray samples would still fail.
class LeftOutTest : public SoundTest {
 protected:
  // Warnings that start with `prefix`.
  int noticesStartingWith(const std::string& prefix) const {
    // The lock stays held for the whole count, so the list cannot grow under the loop.
    std::lock_guard guard(traceLock);
    int n = 0;
    // rfind with position 0 can match at the very start alone, so a warning that holds the prefix
    // further in does not count.
    for (const auto& [level, text] : traces) n += level == TraceLevel::Warning && text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  // Fills the same format text that the game uses, so the expected line follows a change of
  // wording. snprintf cuts a result of 64 bytes or more, so a longer text needs a larger buffer.
  static std::string cdPlayFailed(int track) {
    char line[64];
    std::snprintf(line, sizeof line, audiomsg::CdPlayFailed, track);
    return line;
  }
};

struct VideoCounter : NullWindowHost {
  // A null picture is not a frame and adds nothing.
  void showVideoFrame(const uint8_t* bgr, int, int, int) override { framesShown += bgr ? 1 : 0; }
  void showCursor(bool shown) override { cursorHidden += shown ? 0 : 1; }
  std::atomic<int> framesShown{0}, cursorHidden{0};
};

TEST_F(LeftOutTest, WithoutFFmpegAVideoEndsAtOnce) {
  if (platform::mediaFilesAvailable()) GTEST_SKIP() << "built with FFmpeg";
  sound("CLIP.MPG", std::vector<uint8_t>(4096, 0));
  VideoCounter screen;
  // The screen is declared before the installer and so outlives it.
  ScopedInstall installed(engine().windowHost, screen);
  for (int i = 0; i < 2; ++i) {
    play("PLAY FILE=\"CLIP.MPG\"");
    EXPECT_FALSE(videoActive()) << "request " << i;
  }
  EXPECT_EQ(screen.framesShown.load(), 0);
  EXPECT_EQ(screen.cursorHidden.load(), 0) << "the cursor stays";
  EXPECT_EQ(noticesStartingWith("video: not available"), 1) << "said once, at the first request";
}

TEST_F(LeftOutTest, WithoutFFmpegRippedTracksAreSilent) {
  if (platform::mediaFilesAvailable()) GTEST_SKIP() << "built with FFmpeg";
  // One second at a constant 4000: if it were decoded after all, the silence check below would
  // fail.
  game.file("CD/Track02.wav", pcmWave(std::vector<int16_t>(8000, 4000), 1, 8000));
  for (int i = 0; i < 2; ++i) {
    // Closing first makes the second pass a fresh request instead of one that meets the state left
    // by the first.
    cdControl(cdop::Close, 0);
    play("PLAY CD=2 WAIT");
    EXPECT_FALSE(engine().sound.cdPlaying) << "request " << i;
  }
  EXPECT_TRUE(traced(TraceLevel::Warning, cdPlayFailed(2)));
  // 4410 frames of two channels are 8820 samples, a tenth of a second.
  EXPECT_TRUE(allSilent(pullMixer(4410), 0, 8820));
  EXPECT_EQ(noticesStartingWith("ripped CD tracks: not available"), 1);
}

TEST_F(LeftOutTest, WithoutFluidSynthMidiIsSilentButCountsAsPlaying) {
  if (platform::midiAvailable()) GTEST_SKIP() << "built with FluidSynth";
  sound("SONG.MID", oneNoteMidi());
  for (int i = 0; i < 2; ++i) {
    play("PLAY FILE=\"SONG.MID\" LOOP");
    EXPECT_TRUE(engine().sound.midiPlaying) << "request " << i;
    EXPECT_FALSE(midiFinished());
  }
  EXPECT_TRUE(allSilent(pullMixer(4410), 0, 8820));
  EXPECT_EQ(noticesStartingWith("MIDI: not available"), 1);
}

TEST_F(LeftOutTest, WithoutLibcdioAGameWithoutRippedTracksHearsNoCd) {
  if (platform::cdDrivesAvailable()) GTEST_SKIP() << "built with libcdio";
  EXPECT_EQ(openGameDisc("GAMEDISC"), 0);
  // Counted before the first PLAY, so a notice from the disc search cannot be mistaken for one
  // from the loop.
  EXPECT_EQ(noticesStartingWith("CD drive: not available"), 0) << "looking for the game's disc asks for no track";
  for (int i = 0; i < 2; ++i) {
    cdControl(cdop::Close, 0);
    play("PLAY CD=2 WAIT");
    EXPECT_FALSE(engine().sound.cdPlaying) << "request " << i;
  }
  EXPECT_TRUE(traced(TraceLevel::Warning, cdPlayFailed(2)));
  EXPECT_EQ(noticesStartingWith("CD drive: not available"), 1);
}

// Ripped tracks need no drive: they still play, and the missing drive goes unmentioned.
TEST_F(LeftOutTest, WithoutLibcdioRippedTracksStillPlay) {
  if (platform::cdDrivesAvailable()) GTEST_SKIP() << "built with libcdio";
  // The case needs a build with FFmpeg and without libcdio; in other builds it has nothing to
  // show.
  if (!platform::mediaFilesAvailable()) GTEST_SKIP() << "built without FFmpeg, which decodes ripped tracks";
  game.file("CD/Track02.wav", pcmWave(std::vector<int16_t>(8000 * 3, 4000), 1, 8000));
  play("PLAY CD=2 WAIT");
  EXPECT_TRUE(engine().sound.cdPlaying);
  auto out = pullFilled(44100);
  // The first quarter is left out because the sound may still be starting there. A constant 4000
  // has an rms of 4000, and 40 allows one percent.
  EXPECT_NEAR(rms(out, out.size() / 4, out.size()), 4000, 40) << "the ripped track is heard";
  EXPECT_EQ(noticesStartingWith("CD drive: not available"), 0) << "no drive was needed";
}

}  // namespace
