// Sounds on their own threads: startWave and its results, levels, loops, the one-chunk rule,
// pause and resume, fades, and that nothing is left behind once a sound is stopped.
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/audio_texts.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "platform/clock.h"
#include "platform/mixer.h"
#include "tests/audio/audio_test_support.h"

namespace {

// These tests put generated or prebuilt sound data under a file name, start it under an alias with
// startWave, then pull the mixer's output and examine it. Generated sounds carry a known pattern,
// so a lost, repeated or shifted frame shows up as a mismatch at a definite place. Pause, resume,
// fades and the natural end of a sound take effect on another thread, so the tests wait for them
// with eventually before they judge the output. Mind the units: pulls and continues count stereo
// frames, while allSilent and rms take sample indices, two to a frame. kSecond is one second in
// frames.
constexpr size_t kSecond = 44100;

// An alias that is not in the table also gives false, so waiting for !paused(...) doesn't prove
// that the sound is still there; the comparison of the output afterwards does.
bool paused(const std::string& alias) {
  for (const auto& s : playingSounds())
    if (s.alias == alias) return s.paused;
  return false;
}

// Frame `i` of the output compared with the pattern at `frame`, scaled by `gain`.
::testing::AssertionResult frameIs(const std::vector<int16_t>& out, size_t i, size_t frame, float gain = 1.0f) {
  int expect = static_cast<int>(std::nearbyint(patternAt(frame) * gain));
  // The right channel holds the pattern negated, hence the plus sign: a pattern value of 1000 at
  // gain 0.25 must give 250 on the left and -250 on the right. One step either way is allowed for
  // rounding.
  if (std::abs(out[2 * i] - expect) <= 1 && std::abs(out[2 * i + 1] + expect) <= 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "output frame " << i << " is " << out[2 * i] << ", expected " << expect
                                       << " (pattern frame " << frame << ")";
}

// Every output frame [from, from + n) continues the pattern at `frame`, modulo `period` frames.
::testing::AssertionResult continues(const std::vector<int16_t>& out, size_t from, size_t n, size_t frame,
                                     size_t period = SIZE_MAX, float gain = 1.0f) {
  // With the default period the modulo changes nothing; with a real one the expected frame wraps
  // to 0 where a loop restarts. The caller must have pulled at least from + n frames, as nothing
  // here checks the size.
  for (size_t i = 0; i < n; ++i) {
    auto r = frameIs(out, from + i, (frame + i) % period, gain);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

using WaveTest = SoundTest;

TEST_F(WaveTest, APcmSoundPlaysItsSamplesAtTheLevelOfItsVolume) {
  sound("SE.WAV", pcmWave(patternStereo(kSecond * 3), 2, 44100));
  ASSERT_EQ(startWave("SE.WAV", "SE", false, 50, resourceKind::Sound), 0);
  EXPECT_TRUE(isWavePlaying("SE"));
  // Volume 50 reads back as level 64 but sounds at a quarter of the amplitude, not half, as the
  // comparison below expects.
  EXPECT_EQ(waveLevel("SE"), 64);
  auto out = pullFilled(kSecond / 2);
  // The gain glides in over the first block; after it, every frame is the file's at 0.25.
  EXPECT_TRUE(continues(out, 1024, kSecond / 2 - 1024, 1024, SIZE_MAX, 0.25f));
  EXPECT_TRUE(traced(TraceLevel::Info, std::string("SE.WAV(PCM)") + "\x8d\xc4\x90\xb6"));
}

TEST_F(WaveTest, ALoopingSoundRestartsWithoutAGap) {
  const size_t period = kSecond * 3 / 2;  // spans two chunks
  sound("LOOP.WAV", pcmWave(patternStereo(period), 2, 44100));
  ASSERT_EQ(startWave("LOOP.WAV", "BGM", true, 100, resourceKind::Sound), 0);
  auto out = pullFilled(static_cast<uint32_t>(kSecond * 4));
  EXPECT_TRUE(continues(out, 1024, kSecond * 4 - 1024, 1024, period));
  EXPECT_TRUE(isWavePlaying("BGM"));
}

TEST_F(WaveTest, ASoundThatFitsInOneChunkPlaysOnceEvenWhenLoopingAndThenEnds) {
  sound("SHORT.WAV", pcmWave(patternStereo(kSecond / 4), 2, 44100));
  ASSERT_EQ(startWave("SHORT.WAV", "SE", true, 100, resourceKind::Sound), 0);
  auto out = pullMixer(kSecond * 2);
  EXPECT_TRUE(continues(out, 1024, kSecond / 4 - 1024, 1024));
  // The sound ends at frame kSecond / 4, which is sample kSecond / 2; the two seconds pulled end
  // at sample kSecond * 4.
  EXPECT_TRUE(allSilent(out, kSecond / 2, kSecond * 4)) << "it did not loop";
  EXPECT_TRUE(eventually([] { return !isWavePlaying("SE"); })) << "a finished sound leaves the table";
  EXPECT_EQ(soundThreadCount(), 0);
}

TEST_F(WaveTest, ALongerSoundThatDoesNotLoopEndsAfterItsData) {
  sound("ONCE.WAV", pcmWave(patternStereo(kSecond * 5 / 2), 2, 44100));
  ASSERT_EQ(startWave("ONCE.WAV", "SE", false, 100, resourceKind::Sound), 0);
  auto out = pullFilled(kSecond * 3);
  EXPECT_TRUE(continues(out, 1024, kSecond * 5 / 2 - 1024, 1024));
  // Samples again: 2.5 seconds of data end at sample kSecond * 5, and the three seconds pulled end
  // at kSecond * 6.
  EXPECT_TRUE(allSilent(out, kSecond * 5, kSecond * 6));
  EXPECT_TRUE(eventually([] { return !isWavePlaying("SE"); }));
}

TEST_F(WaveTest, PauseKeepsThePositionAndResumeGoesOnFillingTheRing) {
  const size_t period = kSecond * 10;  // longer than the ring, so the refills must go on after resume
  sound("BGM.WAV", pcmWave(patternStereo(period), 2, 44100));
  ASSERT_EQ(startWave("BGM.WAV", "BGM", true, 100, resourceKind::Sound), 0);
  auto before = pullFilled(kSecond / 2);
  pauseWave("BGM");
  ASSERT_TRUE(eventually([] { return paused("BGM"); }));
  pauseWave("BGM");  // pausing a paused sound changes nothing
  EXPECT_TRUE(allSilent(pullMixer(kSecond / 4), 0, kSecond / 2));
  resumeWave("BGM");
  ASSERT_TRUE(eventually([] { return !paused("BGM"); }));
  resumeWave("BGM");  // resuming a playing sound changes nothing
  auto after = pullFilled(static_cast<uint32_t>(kSecond * 12));
  // The quarter second pulled during the pause must not count: playback goes on at pattern frame
  // 22050, where the first pull ended. It reaches the 441000-frame period 418950 frames into this
  // output and wraps there.
  EXPECT_TRUE(continues(after, 0, kSecond * 12, kSecond / 2, period));
}

TEST_F(WaveTest, APauseWhileTheRingIsStillFillingDoesNotStopTheRefills) {
  const size_t period = kSecond * 10;
  sound("BGM.WAV", pcmWave(patternStereo(period), 2, 44100));
  ASSERT_EQ(startWave("BGM.WAV", "BGM", true, 100, resourceKind::Sound), 0);
  pauseWave("BGM");  // at once: refills that come while it is paused are dropped
  ASSERT_TRUE(eventually([] { return paused("BGM"); }));
  resumeWave("BGM");
  ASSERT_TRUE(eventually([] { return !paused("BGM"); }));
  // One second more than the loop's ten, so the output also crosses a restart, at frame 441000.
  auto out = pullFilled(static_cast<uint32_t>(kSecond * 11));
  EXPECT_TRUE(continues(out, 0, kSecond * 11, 0, period));
}

TEST_F(WaveTest, ASoundWhoseDataIsAllWrittenCanStillBePaused) {
  sound("SE.WAV", pcmWave(patternStereo(kSecond * 3), 2, 44100));
  ASSERT_EQ(startWave("SE.WAV", "SE", false, 100, resourceKind::Sound), 0);
  pullFilled(kSecond / 2);  // by now all three seconds are in the ring
  pauseWave("SE");
  ASSERT_TRUE(eventually([] { return paused("SE"); }));
  EXPECT_TRUE(allSilent(pullMixer(kSecond / 2), 0, kSecond));
  resumeWave("SE");
  ASSERT_TRUE(eventually([] { return !paused("SE"); }));
  auto out = pullMixer(kSecond / 2);
  EXPECT_TRUE(continues(out, 0, kSecond / 2, kSecond / 2));
}

TEST_F(WaveTest, AFadeReachesItsTargetAndAFadeToTheCurrentLevelDoesNothing) {
  platform::setSpeedFactor(5);
  sound("A.WAV", pcmWave(patternStereo(kSecond * 3), 2, 44100));
  sound("B.WAV", pcmWave(patternStereo(kSecond * 3), 2, 44100));
  ASSERT_EQ(startWave("A.WAV", "A", true, 100, resourceKind::Sound), 0);
  ASSERT_EQ(startWave("B.WAV", "B", true, 100, resourceKind::Sound), 0);
  // B already stands at 100, so this request must leave nothing running that would hold B up when
  // the next line fades it to 0.
  fadeWave("B", 100, 500);
  fadeWave(nullptr, 0, 250);  // every sound fades, each to the end
  EXPECT_TRUE(eventually([] { return waveLevel("A") == 0 && waveLevel("B") == 0; }))
      << "levels " << waveLevel("A") << ", " << waveLevel("B");
  // Discards the output in which the gain may still be gliding to its new value.
  pullMixer(2048);
  EXPECT_TRUE(allSilent(pullFilled(kSecond / 4), 0, kSecond / 2));
  fadeWave("A", 50, 0);  // without a duration: one step a millisecond
  EXPECT_TRUE(eventually([] { return waveLevel("A") == 64; }));
  pullMixer(2048);
  auto out = pullFilled(4096);
  EXPECT_GT(rms(out, 0, out.size()), 1000.0);
  EXPECT_EQ(waveLevel("B"), 0);
}

TEST_F(WaveTest, StartingUnderAPlayingAliasReplacesTheOldSound) {
  // Both channels hold 3000 here, whereas the pattern's channels have opposite signs, so any
  // remainder of the old sound mixed into the new one breaks the comparison.
  sound("OLD.WAV", pcmWave(std::vector<int16_t>(kSecond * 6, 3000), 2, 44100));
  sound("NEW.WAV", pcmWave(patternStereo(kSecond * 3), 2, 44100));
  ASSERT_EQ(startWave("OLD.WAV", "SE", true, 100, resourceKind::Sound), 0);
  ASSERT_EQ(startWave("NEW.WAV", "SE", false, 100, resourceKind::Sound), 0);
  // Checked without waiting: the replaced sound's thread must be gone by the time startWave
  // returns.
  EXPECT_EQ(soundThreadCount(), 1);
  auto out = pullFilled(kSecond / 4);
  EXPECT_TRUE(continues(out, 0, kSecond / 4, 0));
}

TEST_F(WaveTest, MissingAndUnreadableFiles) {
  // The result tells the failures apart: 1 for a file that isn't found, -1 for one that is found
  // but can't be played.
  EXPECT_EQ(startWave("NONE.WAV", "SE", false, 100, resourceKind::Sound), 1);
  bool found = false;
  {
    // Sound threads may write traces too, so the list is read under its lock.
    std::lock_guard guard(traceLock);
    for (const auto& [level, text] : traces)
      if (level == TraceLevel::Warning && text.find("[NONE.WAV]") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found) << "the not-found trace names the file";
  sound("JUNK.WAV", std::vector<uint8_t>(1000, 0x41));
  EXPECT_EQ(startWave("JUNK.WAV", "SE", false, 100, resourceKind::Sound), -1);
  EXPECT_FALSE(isWavePlaying("SE"));
  // A format the mixer cannot play: 24-bit PCM has no buffer.
  std::vector<int16_t> samples(3000, 100);
  auto wide = pcmWave(samples, 2, 44100);
  // Byte 34 of the plain wave header is the low byte of the bits per sample; the rest of the
  // header still describes 16-bit data.
  wide[34] = 24;
  sound("WIDE.WAV", wide);
  EXPECT_EQ(startWave("WIDE.WAV", "SE", false, 100, resourceKind::Sound), -1);
}

TEST_F(WaveTest, NoThreadOrBufferSurvivesStopWave) {
  for (const char* alias : {"A", "B", "C", "D"}) {
    sound(std::string(alias) + ".WAV", pcmWave(patternStereo(kSecond * 2), 2, 44100));
    ASSERT_EQ(startWave((std::string(alias) + ".WAV").c_str(), alias, true, 100, resourceKind::Sound), 0);
  }
  EXPECT_EQ(soundThreadCount(), 4);
  stopWave("B");
  EXPECT_FALSE(isWavePlaying("B"));
  // No waiting here either: stopWave must return only after the thread has ended.
  EXPECT_EQ(soundThreadCount(), 3);
  stopWave(nullptr);
  EXPECT_EQ(soundThreadCount(), 0);
  EXPECT_EQ(platform::soundBufferCount(), buffersBefore);
  EXPECT_TRUE(playingSounds().empty());
}

TEST_F(WaveTest, CompressedSoundsPlay) {
  struct Case {
    const char* file;
    const char* codec;
  };
  for (Case c : {Case{"tone_mp3.wav", "MPEG Layer-3"}, Case{"tone.mp3", "MPEG Layer-3"},
                 Case{"tone_plain.mp3", "MPEG Layer-3"}, Case{"tone.ogg", "Ogg Vorbis"},
                 Case{"tone_ima_adpcm.wav", "IMA ADPCM"}}) {
    auto bytes = builtFixture(c.file);
    // This skips the rest of the test, not just this case.
    if (bytes.empty()) GTEST_SKIP() << "no ffmpeg at build time";
    // The data gets the same name whatever its format, so the codec has to be recognised from the
    // content, not the extension.
    sound("X.WAV", bytes);
    ASSERT_EQ(startWave("X.WAV", "SE", false, 100, resourceKind::Sound), 0) << c.file;
    auto out = pullFilled(kSecond / 2);
    // A sine with a peak of 16384 has an rms of about 11585. The first 10000 samples, 5000 frames,
    // are left out so that the start of the decoded tone doesn't count.
    EXPECT_NEAR(rms(out, 10000, out.size()), 16384 / std::sqrt(2.0), 1000) << c.file;
    EXPECT_TRUE(traced(TraceLevel::Info, std::string("X.WAV(") + c.codec + ")\x8d\xc4\x90\xb6")) << c.file;
    stopWave("SE");
  }
}

TEST_F(WaveTest, OggVorbisInsideAWaveFile) {
  auto ogg = builtFixture("tone.ogg");
  if (ogg.empty()) GTEST_SKIP() << "no ffmpeg at build time";
  sound("V.WAV", codedWave(0x674f, 2, 44100, ogg));
  ASSERT_EQ(startWave("V.WAV", "SE", true, 100, resourceKind::Sound), 0);
  // The window around sample 4 * kSecond covers 4000 frames on either side of the restart. A
  // silent gap there of more than roughly 30 ms would pull the rms below the tolerance.
  auto out = pullFilled(kSecond * 3);
  // Across the loop's restart at two seconds the tone goes on at the same strength.
  EXPECT_NEAR(rms(out, 4 * kSecond - 8000, 4 * kSecond + 8000), 16384 / std::sqrt(2.0), 1000);
  EXPECT_TRUE(traced(TraceLevel::Info, std::string("V.WAV(Ogg Vorbis)") + "\x8d\xc4\x90\xb6"));
}

TEST_F(WaveTest, RawMpegWithTagsAtBothEnds) {
  auto mp3 = builtFixture("tone_plain.mp3");
  if (mp3.empty()) GTEST_SKIP() << "no ffmpeg at build time";
  // The last four bytes are the size, seven bits to a byte, so 1, 0 means 1 * 128 + 0 = 128 and
  // not 256. The ten header bytes are not included in it.
  std::vector<uint8_t> file = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};  // a 128-byte ID3 body
  file.resize(10 + 128, 0);
  file.insert(file.end(), mp3.begin(), mp3.end());
  // The closing tag is a fixed block of 128 bytes that starts with TAG; it must not keep the MPEG
  // data before it from playing.
  std::vector<uint8_t> tag(128, ' ');
  tag[0] = 'T';
  tag[1] = 'A';
  tag[2] = 'G';
  file.insert(file.end(), tag.begin(), tag.end());
  sound("T.MP3", file);
  ASSERT_EQ(startWave("T.MP3", "SE", false, 100, resourceKind::Sound), 0);
  auto out = pullFilled(kSecond);
  EXPECT_NEAR(rms(out, 20000, out.size()), 16384 / std::sqrt(2.0), 1000);
}

}  // namespace
