/*
 * Builds test sounds byte by byte, pulls and measures the mixer's output, and implements the
 * SoundTest fixture. The sample helpers feed the WAVE builders, whose bytes sound() stores in the
 * test's game folder for play() to use. pullFilled() waits for the sound threads and streams
 * before it pulls, so that results do not depend on thread timing. SetUp() redirects the
 * process-wide reports into `traces` and notes the buffer count; TearDown() stops the players
 * before it compares counts and restores the shared settings.
 */
#include "tests/audio/audio_test_support.h"

#include <cmath>
#include <cstring>

#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/script/interpreter.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "engine/storage/resources.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/mixer.h"
#include "platform/stream_feed.h"

// Values run from -15005 to 15005, so the negated right side fits too. Frame 0 gives -15005, frame
// 1 gives -14968, and since 37 and 30011 share no factor, the pattern repeats only after 30011
// frames.
int16_t patternAt(size_t frame) { return static_cast<int16_t>(static_cast<int>((frame * 37) % 30011) - 15005); }

std::vector<int16_t> patternStereo(size_t frames, size_t firstFrame) {
  std::vector<int16_t> s(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = patternAt(firstFrame + i);
    s[2 * i + 1] = static_cast<int16_t>(-patternAt(firstFrame + i));
  }
  return s;
}

namespace {

// Low byte first, as RIFF wants it, whatever the host's byte order: 16 becomes 10 00 00 00 in hex.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Leaves out the terminating zero, as chunk names have none.
void putText(std::vector<uint8_t>& v, const char* s) { v.insert(v.end(), s, s + std::strlen(s)); }

std::vector<uint8_t> riffWave(uint16_t tag, int channels, int rate, int bits, int align, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> v;
  putText(v, "RIFF");
  // The RIFF size counts all that follows it: "WAVE", the 16-byte "fmt " and the "data" chunk with
  // their 8-byte headers, and the pad byte. Three data bytes give 4 + 8 + 16 + 8 + 3 + 1 = 40.
  put32(v, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)));
  putText(v, "WAVEfmt ");
  put32(v, 16);
  put16(v, tag);
  put16(v, static_cast<uint32_t>(channels));
  put32(v, static_cast<uint32_t>(rate));
  put32(v, static_cast<uint32_t>(rate * align));
  put16(v, static_cast<uint32_t>(align));
  put16(v, static_cast<uint32_t>(bits));
  putText(v, "data");
  // The chunk's own size leaves out the pad byte that keeps chunks on even offsets, so three data
  // bytes are stated as 3.
  put32(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  if (data.size() & 1) v.push_back(0);
  return v;
}

}  // namespace

std::vector<uint8_t> pcmWave(const std::vector<int16_t>& samples, int channels, int rate, int bits) {
  std::vector<uint8_t> data;
  for (int16_t s : samples) {
    if (bits == 8) {
      // 8-bit WAVE samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
      // becomes 255. Other values of `bits` write 16-bit samples, so 8 and 16 are the ones that
      // match the header.
      data.push_back(static_cast<uint8_t>((s >> 8) + 128));
    } else {
      put16(data, static_cast<uint16_t>(s));
    }
  }
  return riffWave(1, channels, rate, bits, channels * bits / 8, data);
}

std::vector<uint8_t> codedWave(uint16_t tag, int channels, int rate, const std::vector<uint8_t>& data) {
  // With 0 bits and an alignment of 1, the header's byte rate comes out equal to `rate`.
  return riffWave(tag, channels, rate, 0, 1, data);
}

std::vector<uint8_t> oneNoteMidi() {
  const uint8_t track[] = {0x00, 0xC0, 0x00,           // piano
                           0x00, 0x90, 0x3C, 0x64,     // note on
                           0x30, 0x80, 0x3C, 0x40,     // 48 ticks later: off
                           0x30, 0xFF, 0x2F, 0x00};    // 48 ticks later: the end
  std::vector<uint8_t> v;
  putText(v, "MThd");
  // MIDI numbers are high byte first, so put16() and put32() do not serve here. No tempo is set,
  // which means half a second per quarter: 48 of 96 ticks last 0.25 s.
  const uint8_t header[] = {0, 0, 0, 6, 0, 0, 0, 1, 0, 96};  // format 0, one track, 96 per quarter
  v.insert(v.end(), std::begin(header), std::end(header));
  putText(v, "MTrk");
  // The track is 15 bytes long, so its length fits in the last byte; at 256 or more the other
  // bytes would be needed.
  const uint8_t length[] = {0, 0, 0, sizeof track};
  v.insert(v.end(), std::begin(length), std::end(length));
  v.insert(v.end(), std::begin(track), std::end(track));
  return v;
}

std::string builtFixturePath(const std::string& name) {
#ifdef NVQ_AUDIO_FIXTURES
  return std::string(NVQ_AUDIO_FIXTURES) + "/" + name;
#else
  return {};
#endif
}

std::vector<uint8_t> builtFixture(const std::string& name) {
  std::vector<uint8_t> bytes;
  std::string path = builtFixturePath(name);
  if (!path.empty()) platform::readWholeFile(path, bytes);
  return bytes;
}

std::vector<int16_t> pullMixer(uint32_t frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  // In blocks, as an output pulls it.
  for (uint32_t at = 0; at < frames; at += 1024) platform::mixAudio(out.data() + 2 * at, std::min(1024u, frames - at));
  return out;
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0;
  // The range is cut to the samples there are, and an empty one gives 0 instead of a division by
  // zero. Left and right count alike, so a steady 6000 on both sides gives 6000.
  to = std::min(to, s.size());
  if (to <= from) return 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// An empty range counts as silent, so a caller should make sure that there are samples to look at.
bool allSilent(const std::vector<int16_t>& s, size_t from, size_t to) {
  for (size_t i = from; i < std::min(to, s.size()); ++i)
    if (s[i] != 0) return false;
  return true;
}

void SoundTest::SetUp() {
  engine().config.installFolder = game.dir();
  engine().config.packageMode = false;
  engine().config.headless = true;
  ReportSinks sinks;
  // Sound threads may report too, so `traces` is guarded. The sink captures this fixture and has
  // to be removed before the fixture goes.
  sinks.traceLine = [this](TraceLevel level, const std::string& text) {
    std::lock_guard guard(traceLock);
    traces.emplace_back(level, text);
  };
  setReportSinks(sinks);
  platform::setMasterVolume(platform::kMaxMasterVolume);
  // A baseline, so that TearDown() blames this test just for buffers it added itself.
  buffersBefore = platform::soundBufferCount();
}

void SoundTest::TearDown() {
  // Every player is stopped before the counts are compared, as a sound still playing would show up
  // as a leak.
  stopWave(nullptr);
  stopMidi();
  videoControl(1, 0);
  cdControl(cdop::Stop, 0);
  cdControl(cdop::Close, 0);
  EXPECT_EQ(soundThreadCount(), 0) << "a sound thread outlived the test";
  EXPECT_EQ(platform::soundBufferCount(), buffersBefore) << "a sound buffer outlived the test";
  platform::setMasterVolume(platform::kMaxMasterVolume);
  platform::setSpeedFactor(1.0);
  // Comes after the stops, so what they report still reaches `traces`.
  setReportSinks({});
  uintptr_t flags;
  intptr_t device;
  // Takes the notices left over, so that the next test does not receive a completion from this
  // one.
  while (takeMciNotice(flags, device)) {
  }
}

void SoundTest::play(const std::string& tagText) {
  std::string buffer = tagText;
  // The command gets a writable buffer of 1024 bytes filled up with zeros; a longer text would be
  // cut here.
  buffer.resize(1024, '\0');
  playCommand(engine(), buffer.data());
  EXPECT_EQ(getCommandCode(), code::Next);
}

void SoundTest::sound(const std::string& name, const std::vector<uint8_t>& bytes) { game.file("SND/" + name, bytes); }

bool SoundTest::traced(TraceLevel level, const std::string& cp932) const {
  // The level and the whole text must match exactly. The lock is needed because sound threads may
  // be adding lines meanwhile.
  std::lock_guard guard(traceLock);
  for (const auto& [l, text] : traces)
    if (l == level && text == cp932) return true;
  return false;
}

std::vector<int16_t> SoundTest::pullFilled(uint32_t frames) {
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(frames) * 2);
  // Never more than a second at a time: the rings hold eight, the streams two or more.
  while (frames > 0) {
    // Both waits are repeated before each block, as the previous pull used up sound: 48510 frames
    // are pulled as 44100 and then 4410. A timeout fails the test but the pull goes on, so the
    // caller still gets the length it asked for.
    EXPECT_TRUE(waitForSoundsFilled(5000));
    EXPECT_TRUE(platform::waitForStreamsFilled(5000));
    uint32_t n = std::min(frames, 44100u);
    auto part = pullMixer(n);
    out.insert(out.end(), part.begin(), part.end());
    frames -= n;
  }
  return out;
}
