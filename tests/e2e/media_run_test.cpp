// Sound and video through the real program: the mixed output written with --audio-out, and a
// video's frames in a screenshot taken while it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/cd_audio.h"
#include "platform/midi.h"
#include "platform/video.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A stereo 16-bit PCM WAVE file holding a square wave of the given amplitude.
std::vector<uint8_t> squareWave(int frames, int16_t amplitude) {
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(out, 36 + frames * 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, 1);
  put16(out, 2);
  put32(out, 44100);
  put32(out, 44100 * 4);
  put16(out, 4);
  put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, frames * 4);
  for (int i = 0; i < frames; ++i) {
    int16_t v = (i / 50) % 2 ? amplitude : static_cast<int16_t>(-amplitude);
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v));
  }
  return out;
}

// The samples of a WAVE file written by --audio-out (its data chunk follows a 44-byte header).
std::vector<int16_t> samplesOf(const fs::path& path) {
  std::string bytes = readText(path);
  std::vector<int16_t> out;
  if (bytes.size() < 44) return out;
  out.resize((bytes.size() - 44) / 2);
  std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
  return out;
}

int peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  int p = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
  return p;
}

TEST(MediaRun, PlayWritesTheSoundAndStopSilencesIt) {
  GameFixture game;
  GameFixture::simple(game,
                      "<BR><PLAY FILE=\"TONE.WAV\" ALIAS=\"SE\" LOOP><WAIT SPEED=1000><PLAY STOP ALIAS=\"SE\">"
                      "<WAIT SPEED=500><PLAY FILE=\"NONE.WAV\">after");
  game.file("SND/TONE.WAV", squareWave(44100 / 2, 8000));
  fs::path out = game.path("out.wav");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--speed", "2", "--audio-out", out.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<int16_t> samples = samplesOf(out);
  ASSERT_GT(samples.size(), 44100u * 2) << "about 1.5 s of stereo output";
  // The tone plays at its own level (volume 100) and goes on after its half second (LOOP)...
  size_t frame = 2;  // samples per frame
  EXPECT_EQ(peak(samples, 0, 44100 / 4 * frame * 2), 8000);
  EXPECT_EQ(peak(samples, 44100 * 3 / 4 * frame, 44100 * 7 / 8 * frame), 8000);
  // ...and after the stop the output is silent.
  EXPECT_EQ(peak(samples, samples.size() - 44100 / 8 * frame, samples.size()), 0);
  EXPECT_EQ(logLines(run, "T").back(), "after") << "a missing sound does not stop the script";
}

TEST(MediaRun, AVideosFramesAreShownWhileItPlays) {
  if (!platform::mediaFilesAvailable()) GTEST_SKIP() << "built without FFmpeg";
  fs::path clip = fs::path(NVQ_BINARY_DIR) / "tests/audio/fixtures/clip.mpg";
  if (!fs::exists(clip)) GTEST_SKIP() << "the video fixture is made by the audio tests' build";
  GameFixture game;
  GameFixture::simple(game, "<BR>before<WAIT CLICK><PLAY FILE=\"CLIP.MPG\">video<WAIT CLICK>");
  std::string bytes = readText(clip);
  game.file("SND/CLIP.MPG", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  fs::path before = game.path("before.png"), during = game.path("during.png");
  game.file("input.txt", bytesOf("shot " + before.string() + "\nclick\nwait 300\nshot " + during.string() + "\nclick\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("input.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(fs::exists(before) && fs::exists(during));
  // Before the video the screen is black and its picture compresses to almost nothing; the
  // clip's colour test picture does not.
  EXPECT_GT(readText(during).size(), 5 * readText(before).size());
}

// A build without FFmpeg, FluidSynth or libcdio runs a game that asks for them: each missing part
// is named once in the log, when first asked for, and the script goes on to its end.
TEST(MediaRun, APartLeftOutOfTheBuildIsNamedOnceAndTheScriptGoesOn) {
  struct Part {
    bool available;
    std::string notice;
  };
  const Part parts[] = {{platform::mediaFilesAvailable(), "video: not available"},
                        {platform::midiAvailable(), "MIDI: not available"},
                        {platform::cdDrivesAvailable(), "CD drive: not available"},
                        {platform::mediaFilesAvailable(), "ripped CD tracks: not available"}};
  if (std::all_of(std::begin(parts), std::end(parts), [](const Part& p) { return p.available; }))
    GTEST_SKIP() << "built with every media library";
  GameFixture game;
  GameFixture::simple(game,
                      "<BR>start<PLAY FILE=\"SONG.MID\" LOOP>midi<PLAY FILE=\"CLIP.MPG\">video<PLAY CD=2 WAIT>cd"
                      "<PLAY FILE=\"SONG.MID\"><PLAY FILE=\"CLIP.MPG\"><PLAY CD=3 WAIT>after");
  game.file("SND/SONG.MID", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60});  // a song without tracks
  game.file("SND/CLIP.MPG", std::vector<uint8_t>(4096, 0));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--timeout", "120000"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{});
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"start", "midi", "video", "cd", "after"}));
  std::vector<std::string> warnings = logLines(run, "1");
  for (const Part& part : parts) {
    auto named = std::count_if(warnings.begin(), warnings.end(),
                               [&](const std::string& line) { return line.rfind(part.notice, 0) == 0; });
    EXPECT_EQ(named, part.available ? 0 : 1) << part.notice;
  }
  // The notices come when the parts are asked for, not at start-up: the first follows "start".
  auto first = std::find_if(run.log.begin(), run.log.end(),
                            [](const std::string& line) { return line.find("not available") != std::string::npos; });
  auto start = std::find(run.log.begin(), run.log.end(), "T\tstart");
  EXPECT_LT(start - run.log.begin(), first - run.log.begin());
}

}  // namespace
