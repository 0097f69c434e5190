// MIDI through the synthesiser and video over the game picture, both heard through the mixer.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/audio/midi_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/video_player.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/midi.h"
#include "platform/video.h"
#include "tests/audio/audio_test_support.h"

namespace {

using MediaTest = SoundTest;

// The loudness of each fifth of a second.
std::vector<double> fifths(const std::vector<int16_t>& s) {
  // One fifth of a second is 8820 frames at 44100 Hz, or 17640 interleaved samples, so three
  // seconds give 15 values. A shorter remainder at the end is dropped.
  std::vector<double> r;
  for (size_t at = 0; at + 17640 <= s.size(); at += 17640) r.push_back(rms(s, at, at + 17640));
  return r;
}

// Plays the same half-second song once through and then looping, and tells the two apart by the
// loudness long after its end.
TEST_F(MediaTest, AMidiFileSoundsAndALoopingOneStartsAgain) {
  if (!platform::midiAvailable()) GTEST_SKIP() << "built without FluidSynth";
  if (platform::midiSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  sound("SONG.MID", oneNoteMidi());
  for (bool loop : {false, true}) {
    play(loop ? "PLAY FILE=\"SONG.MID\" LOOP" : "PLAY FILE=\"SONG.MID\"");
    ASSERT_TRUE(engine().sound.midiPlaying);
    EXPECT_EQ(midiName(), "SONG.MID");
    auto loud = fifths(pullFilled(44100 * 3));
    ASSERT_EQ(loud.size(), 15u);
    EXPECT_GT(loud[0], 300.0) << "loop " << loop << ": the note sounds";
    // The song lasts half a second: 2.5 s in, a looping song has struck its note again.
    if (loop) {
      // Index 12 covers 2.4 to 2.6 s. The bound is relative to the first strike because the
      // absolute level depends on the installed soundfont.
      EXPECT_GT(loud[12], loud[0] * 0.3) << "the note again";
    } else {
      EXPECT_LT(loud[12], loud[0] * 0.05) << "silent after the end";
    }
    // Stopped in each round, so that the looping song cannot sound into what follows.
    stopMidi();
    EXPECT_FALSE(engine().sound.midiPlaying);
  }
}

// The 100 bytes lack the MThd header that opens a MIDI file. No synthesiser is needed here, hence
// no skip.
TEST_F(MediaTest, AFileThatIsNotMidiIsSkippedButCountsAsPlaying) {
  sound("BAD.MID", std::vector<uint8_t>(100, 1));
  play("PLAY FILE=\"BAD.MID\"");
  EXPECT_TRUE(engine().sound.midiPlaying);
  EXPECT_TRUE(allSilent(pullMixer(4410), 0, 8820));
}

// A FIFO or a folder named like a video or a song is no file: the libraries that open media by
// their path never get it (the video's would wait for ever on a FIFO), and PLAY goes on at once.
TEST_F(MediaTest, AFifoOrAFolderNamedLikeMediaIsNeverOpened) {
  std::filesystem::create_directories(game.path("SND"));
  ASSERT_EQ(::mkfifo(game.path("SND/PIPE.MPG").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(game.path("SND/PIPE.MID").c_str(), 0600), 0);
  std::filesystem::create_directory(game.path("SND/DIR.AVI"));
  // The counterpart that must be found. Asking for it in lower case also shows that an empty path
  // for pipe.mid below does not come from the case of its name.
  sound("CLIP.MPG", std::vector<uint8_t>(64, 0));
  EXPECT_NE(mediaPath("clip.mpg"), "") << "a regular file is found";
  for (const char* name : {"PIPE.MPG", "pipe.mid", "DIR.AVI"}) {
    SCOPED_TRACE(name);
    // An assertion that ends the test, so that PLAY is not reached with a FIFO that was taken for
    // a file.
    ASSERT_EQ(mediaPath(name), "");
    play(std::string("PLAY FILE=\"") + name + "\"");
    EXPECT_FALSE(videoActive());
  }
}

// What the window host was told. The lock guards the counts and the last picture; the cursor
// counts are atomic and need no lock.
struct FrameLog {
  std::mutex lock;
  int frames = 0, gone = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> last;
  std::atomic<int> cursorHidden{0}, cursorShown{0};
};
FrameLog* gLog = nullptr;

// A null picture means that the video's picture is taken away. Other pictures are copied whole, so
// the test can look at the last one after the call has returned.
void onFrame(const uint8_t* bgr, int stride, int width, int height) {
  std::lock_guard guard(gLog->lock);
  if (!bgr) {
    ++gLog->gone;
    return;
  }
  ++gLog->frames;
  gLog->width = width;
  gLog->height = height;
  gLog->last.assign(bgr, bgr + static_cast<size_t>(stride) * height);
}

void onCursor(bool shown) { (shown ? gLog->cursorShown : gLog->cursorHidden)++; }

struct VideoScreen : NullWindowHost {
  void showVideoFrame(const uint8_t* bgr, int stride, int width, int height) override { onFrame(bgr, stride, width, height); }
  void showCursor(bool shown) override { onCursor(shown); }
};

TEST_F(MediaTest, AVideoShowsItsFramesOverTheGamePictureAndEnds) {
  if (!platform::mediaFilesAvailable()) GTEST_SKIP() << "built without FFmpeg";
  auto clip = builtFixture("clip.mpg");
  if (clip.empty()) GTEST_SKIP() << "no ffmpeg at build time";
  sound("CLIP.MPG", clip);
  FrameLog log;
  gLog = &log;
  VideoScreen screen;
  // The log and the host are declared before this guard, so they outlive the installation.
  ScopedInstall installed(engine().windowHost, screen);
  engine().config.screenWidth = 400;  // wider than the 4:3 video: black bars left and right
  engine().config.screenHeight = 240;
  platform::setSpeedFactor(4);
  play("PLAY FILE=\"CLIP.MPG\"");
  EXPECT_TRUE(engine().sound.videoPlaying);
  EXPECT_EQ(log.cursorHidden.load(), 1);
  bool heard = false;
  // The test pulls the sound itself while the video runs. The limit of 3000 rounds makes a video
  // that never ends fail the check below instead of hanging.
  for (int i = 0; i < 3000 && videoActive(); ++i) {
    auto out = pullMixer(2048);
    heard = heard || rms(out, 0, out.size()) > 1000;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(videoActive()) << "the video ends at the end of its file";
  EXPECT_FALSE(engine().sound.videoPlaying);
  EXPECT_TRUE(heard) << "its sound went through the mixer";
  {
    std::lock_guard guard(log.lock);
    EXPECT_GE(log.frames, 5);
    EXPECT_EQ(log.width, 400);
    EXPECT_EQ(log.height, 240);
    // Exactly three bytes per pixel with no padding between rows, which the index arithmetic below
    // relies on.
    ASSERT_EQ(log.last.size(), 400u * 3 * 240);
    auto pixel = [&](int x, int y) {
      const uint8_t* p = log.last.data() + (static_cast<size_t>(y) * 400 + x) * 3;
      return p[0] + p[1] + p[2];
    };
    // A 4:3 picture 240 high is 320 wide, which leaves bars of 40 on each side of the 400: x = 10
    // is in the left one, and the columns 60 to 330 sampled below lie inside the picture.
    EXPECT_EQ(pixel(10, 120), 0) << "the bar beside the picture is black";
    int lit = 0;
    for (int x = 60; x < 340; x += 10) lit += pixel(x, 60) > 60 ? 1 : 0;
    EXPECT_GT(lit, 10) << "the picture itself is drawn";
  }
  videoControl(videoop::Close, 0);
  EXPECT_GE(log.gone, 1) << "the game picture is shown again";
  EXPECT_GE(log.cursorShown.load(), 1);
  // The host goes before the log, because its callbacks use gLog without checking it for null.
  engine().windowHost.reset();
  gLog = nullptr;
  engine().config.screenWidth = 640;
  engine().config.screenHeight = 480;
}

TEST_F(MediaTest, StopEndsAVideoAtOnce) {
  if (!platform::mediaFilesAvailable()) GTEST_SKIP() << "built without FFmpeg";
  auto clip = builtFixture("clip.mpg");
  if (clip.empty()) GTEST_SKIP() << "no ffmpeg at build time";
  sound("CLIP.MPG", clip);
  play("PLAY FILE=\"CLIP.MPG\"");
  EXPECT_TRUE(videoActive());
  play("PLAY STOP");
  EXPECT_FALSE(videoActive());
  EXPECT_FALSE(engine().sound.videoPlaying);
  // Opening a missing file directly returns the error code, which PLAY does not hand back.
  EXPECT_EQ(videoControl(videoop::Open, videoPathParameter(game.path("SND/NONE.MPG").string())), 1);
}

}  // namespace
