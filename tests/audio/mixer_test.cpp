// The mixer and its outputs: buffers as rings, gains, resampling, the master volume, and the
// WAVE file that the null output writes at the clock's pace.
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/mixer.h"
#include "tests/audio/audio_test_support.h"

namespace {

using platform::PcmFormat;
using platform::SoundBuffer;

std::vector<int16_t> constant(size_t frames, int16_t left, int16_t right) {
  std::vector<int16_t> s(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = left;
    s[2 * i + 1] = right;
  }
  return s;
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMasterVolume(platform::kMaxMasterVolume);
    pullMixer(1024);  // a change of the master volume glides over one block: let an earlier one end
  }
  void TearDown() override { platform::setMasterVolume(platform::kMaxMasterVolume); }
};

TEST_F(MixerTest, LevelsScaleAndSumEveryPlayingBuffer) {
  auto a = SoundBuffer::create(PcmFormat{}, 44100 * 4);
  auto b = SoundBuffer::create(PcmFormat{}, 44100 * 4);
  auto src = patternStereo(4096);
  a->write(src.data(), static_cast<uint32_t>(src.size() * 2));
  auto c = constant(4096, 1000, -1000);
  b->write(c.data(), static_cast<uint32_t>(c.size() * 2));
  a->setGain(platform::levelGain(64));  // level 64 of 128 is a quarter of the amplitude
  b->setGain(1.0f);
  a->play(true);
  b->play(true);
  pullMixer(1024);  // the first block glides from the buffers' starting gain
  auto out = pullMixer(2048);
  for (size_t i = 0; i < 2048; ++i) {
    int16_t expectL = static_cast<int16_t>(std::nearbyint(patternAt(1024 + i) * 0.25f) + 1000);
    ASSERT_NEAR(out[2 * i], expectL, 1) << "frame " << i;
    ASSERT_NEAR(out[2 * i + 1], -expectL, 1) << "frame " << i;
  }
}

TEST_F(MixerTest, LevelGainMapping) {
  struct Case { int level; float gain; };
  for (Case c : {Case{0, 0.0f}, Case{-5, 0.0f}, Case{32, 0.0625f}, Case{64, 0.25f}, Case{128, 1.0f}, Case{200, 1.0f}})
    EXPECT_FLOAT_EQ(platform::levelGain(c.level), c.gain) << "level " << c.level;
}

TEST_F(MixerTest, SumsClipInsteadOfWrapping) {
  auto a = SoundBuffer::create(PcmFormat{}, 8192 * 4);
  auto b = SoundBuffer::create(PcmFormat{}, 8192 * 4);
  auto loud = constant(2048, 30000, -30000);
  a->write(loud.data(), 2048 * 4);
  b->write(loud.data(), 2048 * 4);
  a->play(true);
  b->play(true);
  auto out = pullMixer(512);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
}

TEST_F(MixerTest, TheRingNeverOverwritesWhatHasNotBeenPlayed) {
  auto b = SoundBuffer::create(PcmFormat{}, 4 * 1000);
  auto src = patternStereo(1000);
  EXPECT_EQ(b->write(src.data(), 4000), 4000u);
  // Full with the write cursor back at the play cursor: there is no room, not a whole buffer.
  EXPECT_EQ(b->writeCursor(), b->playCursor());
  EXPECT_EQ(b->freeBytes(), 0u);
  EXPECT_EQ(b->write(src.data(), 4), 0u);
  b->play(true);
  auto out = pullMixer(250);
  EXPECT_EQ(b->freeBytes(), 1000u);
  EXPECT_EQ(out[0], patternAt(0));
  EXPECT_EQ(out[2 * 249], patternAt(249));
}

TEST_F(MixerTest, AStreamThatRunsDryPlaysSilenceAndGoesOnWhereItStopped) {
  auto b = SoundBuffer::create(PcmFormat{}, 4 * 4096);
  auto first = patternStereo(300);
  b->write(first.data(), 300 * 4);
  b->play(true);
  auto out = pullMixer(500);
  EXPECT_EQ(out[2 * 299], patternAt(299));
  EXPECT_TRUE(allSilent(out, 600, 1000));
  EXPECT_EQ(b->playedTotal(), 300u * 4);
  auto second = patternStereo(100, 300);
  b->write(second.data(), 100 * 4);
  out = pullMixer(100);
  EXPECT_EQ(out[0], patternAt(300));
  EXPECT_EQ(out[2 * 99], patternAt(399));
}

TEST_F(MixerTest, ASinglePlayRunsToTheEndOfTheBufferStopsAndGivesNotice) {
  auto b = SoundBuffer::create(PcmFormat{}, 4 * 1000);
  auto src = patternStereo(400);
  b->write(src.data(), 400 * 4);
  bool noticed = false;
  b->setNotice([&] { noticed = true; });
  EXPECT_TRUE(b->armNotice(4 * 5000));  // beyond the end: only the stop can give it
  b->play(false);
  auto out = pullMixer(1500);
  EXPECT_EQ(out[2 * 399], patternAt(399));
  EXPECT_TRUE(allSilent(out, 800, 3000));  // the unwritten rest of the buffer is silence
  EXPECT_FALSE(b->playing());
  EXPECT_TRUE(noticed);
  EXPECT_FALSE(b->armNotice(4 * 100)) << "a position already played arms nothing";
}

TEST_F(MixerTest, LowerRatesAndMonoEightBitAreResampled) {
  auto b = SoundBuffer::create(PcmFormat{1, 22050, 8}, 22050);
  std::vector<uint8_t> ramp(2000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(128 + (i % 2 ? 20 : 10));
  b->write(ramp.data(), 2000);
  b->play(true);
  auto out = pullMixer(2000);
  // Two output frames per source frame; the second lies halfway to the next source frame.
  EXPECT_EQ(out[0], 10 * 256);
  EXPECT_EQ(out[1], 10 * 256);
  EXPECT_EQ(out[2], 15 * 256);
  EXPECT_EQ(out[4], 20 * 256);
  EXPECT_EQ(b->playedTotal(), 1000u);
}

TEST_F(MixerTest, MasterVolumeScalesTheWholeOutput) {
  auto b = SoundBuffer::create(PcmFormat{}, 4 * 8192);
  auto c = constant(8192, 20000, 20000);
  b->write(c.data(), 8192 * 4);
  b->play(true);
  platform::setMasterVolume(platform::kMaxMasterVolume / 2);
  pullMixer(1024);  // the change glides over one block
  auto out = pullMixer(1024);
  EXPECT_NEAR(out[0], 10000, 2);
  platform::setMasterVolume(0);
  pullMixer(1024);
  EXPECT_TRUE(allSilent(pullMixer(1024), 0, 2048));
}

TEST_F(MixerTest, TheNullOutputWritesWhatItMixesAtTheClocksPace) {
  auto dir = std::filesystem::temp_directory_path() /
             ("nvq-audio-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  auto file = dir / "out.wav";
  auto b = SoundBuffer::create(PcmFormat{}, 44100 * 4 * 2);
  auto c = constant(44100 * 2, 1234, -1234);
  b->write(c.data(), static_cast<uint32_t>(c.size() * 2));
  b->play(true);
  platform::setVirtualClock(true);
  ASSERT_TRUE(platform::setAudioOutputFile(file.string()));
  std::string note;
  ASSERT_TRUE(platform::openAudioOutput(true, note));
  EXPECT_TRUE(platform::audioOutputIsNull());
  auto size = [&] { return std::filesystem::file_size(file); };
  // The output mixes exactly what the clock's advance asks for, whichever thread takes the step.
  platform::advanceMs(100);
  const uint64_t before = platform::pumpAudioOutput();
  EXPECT_EQ(before, 4410u);
  EXPECT_EQ(size(), 44 + before * 4);
  platform::advanceMs(250);  // a quarter of a second of engine time is 11025 frames
  EXPECT_EQ(platform::pumpAudioOutput(), before + 11025);
  EXPECT_EQ(size(), 44 + (before + 11025) * 4);
  platform::closeAudioOutput();
  platform::setVirtualClock(false);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(file, bytes));
  ASSERT_GE(bytes.size(), 44u + 4 * 2001);
  uint32_t dataSize;
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(dataSize, bytes.size() - 44);
  int16_t frame[2];  // past the first block, which glides in from the last master volume
  std::memcpy(frame, bytes.data() + 44 + 4 * 2000, 4);
  EXPECT_EQ(frame[0], 1234);
  EXPECT_EQ(frame[1], -1234);
  std::filesystem::remove_all(dir);
}

}  // namespace

// Skipping the sound moves every cursor exactly as mixing it would, whatever the chunks: streams
// that run dry and go on, single plays that end, rates that need resampling, notices on the way.
TEST_F(MixerTest, MovingOnWithoutSoundMatchesMixingFrameForFrame) {
  struct Case {
    PcmFormat format;
    uint32_t bytes;
    bool streaming;
    uint32_t written;  // streams: bytes written before playing, and again after the first half
  };
  const Case cases[] = {
      {PcmFormat{2, 44100, 16}, 44100 * 4, true, 30000 * 4},
      {PcmFormat{1, 22050, 8}, 22050, false, 0},
      {PcmFormat{2, 48000, 16}, 48000 * 4, true, 20011 * 4},
      {PcmFormat{1, 11025, 16}, 11025 * 2, false, 0},
      {PcmFormat{2, 32000, 8}, 32000 * 2, true, 7777 * 2},
  };
  const uint32_t mixChunks[] = {1024, 333, 4096, 1, 2048, 700};
  const uint32_t skipChunks[] = {50000, 17, 9000, 3, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format.rate) + (c.streaming ? " stream" : " single"));
    struct Run {
      std::shared_ptr<SoundBuffer> buffer;
      int notices = 0;
      std::vector<std::array<uint64_t, 3>> states;
    };
    Run mixed, skipped;
    for (Run* run : {&mixed, &skipped}) {
      run->buffer = SoundBuffer::create(c.format, c.bytes);
      ASSERT_TRUE(run->buffer);
      run->buffer->setNotice([run] { ++run->notices; });
      if (c.streaming) run->buffer->write(nullptr, c.written);
      run->buffer->armNotice(c.bytes / 3);
    }
    // Each run alone plays, so that the other's buffer holds still meanwhile.
    auto drive = [&](Run& run, bool mix) {
      run.buffer->play(c.streaming);
      std::vector<int16_t> out;
      uint64_t total = 0, step = 0;
      const uint64_t frames = 3 * 44100, refillAt = 44100, lookEvery = 11025;
      while (total < frames) {
        uint32_t n = mix ? mixChunks[step % 6] : skipChunks[step % 5];
        n = static_cast<uint32_t>(std::min<uint64_t>(n, frames - total));
        ++step;
        // Both runs refill the stream (at a look) and see their state at the same output frames.
        const uint64_t nextLook = (total / lookEvery + 1) * lookEvery;
        n = static_cast<uint32_t>(std::min<uint64_t>(n, nextLook - total));
        if (mix) {
          out.resize(static_cast<size_t>(n) * 2);
          platform::mixAudio(out.data(), n);
        } else {
          platform::advanceAudio(n);
        }
        total += n;
        if (total == refillAt && c.streaming) run.buffer->write(nullptr, c.written);
        if (total % lookEvery == 0)
          run.states.push_back({run.buffer->playedTotal(), run.buffer->playCursor(), run.buffer->playing() ? 1u : 0u});
      }
      run.buffer->stop();
    };
    drive(mixed, true);
    drive(skipped, false);
    EXPECT_EQ(skipped.states, mixed.states);
    EXPECT_EQ(skipped.notices, mixed.notices);
    EXPECT_GE(mixed.notices, 1);
  }
}

TEST_F(MixerTest, TheNextAudioEventIsWhereANoticeOrAnEndFalls) {
  auto single = SoundBuffer::create(PcmFormat{2, 44100, 16}, 1000 * 4);
  single->play(false);
  // The play stops on the frame after its last one.
  EXPECT_EQ(platform::framesUntilAudioEvent(), 1001u);
  single->setNotice([] {});
  ASSERT_TRUE(single->armNotice(400 * 4));
  EXPECT_EQ(platform::framesUntilAudioEvent(), 400u);
  single->stop();
  auto stream = SoundBuffer::create(PcmFormat{1, 22050, 16}, 22050 * 2);
  stream->write(nullptr, 500 * 2);
  stream->play(true);
  // Half the rate: 500 source frames last 1000 output frames.
  EXPECT_EQ(platform::framesUntilAudioEvent(), 1000u);
  platform::advanceAudio(2000);
  EXPECT_EQ(stream->playedTotal(), 500u * 2);
  EXPECT_EQ(platform::framesUntilAudioEvent(), UINT32_MAX) << "a dry stream only holds";
  stream->stop();
}
