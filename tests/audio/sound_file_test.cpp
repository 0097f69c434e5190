// Reading sound files from memory: the WAVE chunks, the raw MPEG header rules, and the codecs
// that turn MPEG audio, Ogg Vorbis and ADPCM into PCM.
#include <cmath>
#include <cstring>

#include "engine/audio/sound_file.h"
#include "platform/codecs.h"
#include "tests/audio/audio_test_support.h"

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// An MPEG frame header followed by filler, `size` bytes in all.
std::vector<uint8_t> mpegFile(uint8_t b1, uint8_t b2, uint8_t b3, size_t size) {
  std::vector<uint8_t> v = bytes({0xff, b1, b2, b3});
  v.resize(size, 0x55);
  return v;
}

std::vector<uint8_t> withId3(const std::vector<uint8_t>& body, uint32_t tagBody) {
  std::vector<uint8_t> v = bytes({'I', 'D', '3', 3, 0, 0, static_cast<int>((tagBody >> 21) & 0x7f),
                                  static_cast<int>((tagBody >> 14) & 0x7f), static_cast<int>((tagBody >> 7) & 0x7f),
                                  static_cast<int>(tagBody & 0x7f)});
  v.resize(10 + tagBody, 0);
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

TEST(SoundFile, WaveChunksAndTheirFailures) {
  auto good = pcmWave(patternStereo(100), 2, 44100);
  SoundData d;
  ASSERT_EQ(parseSoundFile(good.data(), good.size(), d), soundfail::None);
  EXPECT_EQ(d.format.tag, 1);
  EXPECT_EQ(d.format.channels, 2);
  EXPECT_EQ(d.format.rate, 44100u);
  EXPECT_EQ(d.format.bits, 16);
  EXPECT_EQ(d.start, 44u);
  EXPECT_EQ(d.length, 400u);

  auto noFormat = good;
  std::memcpy(noFormat.data() + 12, "fmtX", 4);
  EXPECT_EQ(parseSoundFile(noFormat.data(), noFormat.size(), d), soundfail::NoFormat);

  auto noData = good;
  std::memcpy(noData.data() + 36, "dat_", 4);
  EXPECT_EQ(parseSoundFile(noData.data(), noData.size(), d), soundfail::NoData);

  // A data chunk that claims more than the file holds is cut at the end of the file.
  auto overlong = good;
  overlong[40] = 0xff;
  overlong[41] = 0xff;
  overlong[42] = 0xff;
  ASSERT_EQ(parseSoundFile(overlong.data(), overlong.size(), d), soundfail::None);
  EXPECT_EQ(d.start + d.length, overlong.size());

  // A format chunk too short for a format record.
  auto shortFormat = good;
  shortFormat[16] = 8;
  EXPECT_NE(parseSoundFile(shortFormat.data(), 44, d), soundfail::None);

  auto otherForm = good;
  std::memcpy(otherForm.data() + 8, "AVI ", 4);
  EXPECT_EQ(parseSoundFile(otherForm.data(), otherForm.size(), d), soundfail::NotSound);

  for (size_t cut : {0u, 3u, 11u, 20u}) {
    EXPECT_NE(parseSoundFile(good.data(), cut, d), soundfail::None) << "cut at " << cut;
  }
}

TEST(SoundFile, RawMpegHeaderRules) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int result;
    uint16_t channels;
    uint32_t rate, bytesPerSecond;
    uint16_t blockSize;
  };
  std::vector<Case> cases = {
      // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo.
      {"plain frame", mpegFile(0xfb, 0x90, 0x40, 400), 0, 2, 44100, 16000, 417},
      // MPEG-2 Layer III, 64 kbit/s, 22050 Hz, mono.
      {"MPEG-2 mono", mpegFile(0xf3, 0x80, 0xc0, 400), 0, 1, 22050, 8000, 417},
      {"no sync", mpegFile(0xfb, 0x90, 0x40, 400), 3, 0, 0, 0, 0},
      {"no layer bits", mpegFile(0xf9, 0x90, 0x40, 400), 3, 0, 0, 0, 0},
      {"reserved sample rate", mpegFile(0xfb, 0x9c, 0x40, 400), 3, 0, 0, 0, 0},
      {"free-format bit rate", mpegFile(0xfb, 0x00, 0x40, 400), 3, 0, 0, 0, 0},
      {"bad bit rate", mpegFile(0xfb, 0xf0, 0x40, 400), 3, 0, 0, 0, 0},
      {"128 bytes or fewer", mpegFile(0xfb, 0x90, 0x40, 128), 3, 0, 0, 0, 0},
      {"ID3 in front", withId3(mpegFile(0xfb, 0x90, 0x40, 400), 300), 0, 2, 44100, 16000, 417},
      {"ID3 that reaches the end", withId3(mpegFile(0xfb, 0x90, 0x40, 100), 300), 3, 0, 0, 0, 0},
  };
  cases[2].file[0] = 0xfe;
  for (auto& c : cases) {
    SoundData d;
    int r = parseSoundFile(c.file.data(), c.file.size(), d);
    EXPECT_EQ(r, c.result) << c.what;
    if (r != 0 || c.result != 0) continue;
    EXPECT_EQ(d.format.tag, 0x55) << c.what;
    EXPECT_EQ(d.format.channels, c.channels) << c.what;
    EXPECT_EQ(d.format.rate, c.rate) << c.what;
    EXPECT_EQ(d.format.bytesPerSecond, c.bytesPerSecond) << c.what;
    EXPECT_EQ(d.format.blockAlign, 1) << c.what;
    ASSERT_EQ(d.format.extra.size(), 12u) << c.what;
    EXPECT_EQ(d.format.extra[0] | d.format.extra[1] << 8, 1) << c.what;
    EXPECT_EQ(d.format.extra[2], 2) << c.what;
    EXPECT_EQ(d.format.extra[6] | d.format.extra[7] << 8, c.blockSize) << c.what;
    EXPECT_EQ(d.format.extra[10] | d.format.extra[11] << 8, 1393) << c.what;
    // The decoder gets the stream from the first frame header to the end of the file.
    EXPECT_EQ(d.start + d.length, c.file.size()) << c.what;
    EXPECT_EQ(c.file[d.start], 0xff) << c.what;
  }

  // A "TAG" record in the last 128 bytes is not part of the stream.
  auto tagged = mpegFile(0xfb, 0x90, 0x40, 600);
  std::memcpy(tagged.data() + 600 - 128, "TAG", 3);
  SoundData d;
  ASSERT_EQ(parseSoundFile(tagged.data(), tagged.size(), d), 0);
  EXPECT_EQ(d.start, 0u);
  EXPECT_EQ(d.length, 600u - 128);
}

// Decodes everything a decoder gives.
std::vector<int16_t> decodeAll(platform::PcmDecoder& decoder) {
  std::vector<int16_t> out;
  std::vector<uint8_t> chunk(176400);
  for (;;) {
    uint32_t n = decoder.decode(chunk.data(), static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), reinterpret_cast<int16_t*>(chunk.data()), reinterpret_cast<int16_t*>(chunk.data() + n));
    if (n < chunk.size()) return out;
  }
}

std::unique_ptr<platform::PcmDecoder> openSound(const std::vector<uint8_t>& file) {
  SoundData d;
  if (parseSoundFile(file.data(), file.size(), d) != 0) return nullptr;
  if (d.plainOgg) return platform::openOggDecoder(file.data() + d.start, d.length);
  return platform::openDecoder(d.format, file.data() + d.start, d.length);
}

// The build's fixtures hold two seconds of a 440 Hz sine at half scale (amplitude 16384).
TEST(Codecs, CompressedFilesDecodeToTheWholeToneAndRewind) {
  struct Case {
    const char* file;
    bool gapless;  // the decoder knows the encoder's delay and padding
  };
  for (Case c : {Case{"tone.mp3", true}, Case{"tone_plain.mp3", false}, Case{"tone_mp3.wav", false},
                 Case{"tone.ogg", true}, Case{"tone_ms_adpcm.wav", false}, Case{"tone_ima_adpcm.wav", false}}) {
    auto file = builtFixture(c.file);
    if (file.empty()) GTEST_SKIP() << "no ffmpeg at build time";
    auto decoder = openSound(file);
    ASSERT_TRUE(decoder) << c.file;
    EXPECT_EQ(decoder->format().rate, 44100u) << c.file;
    EXPECT_EQ(decoder->format().channels, 2) << c.file;
    auto pcm = decodeAll(*decoder);
    size_t frames = pcm.size() / 2;
    if (c.gapless) {
      EXPECT_EQ(frames, 88200u) << c.file << ": a seamless loop needs the exact length";
    } else {
      EXPECT_NEAR(static_cast<double>(frames), 88200.0, 3000.0) << c.file;
    }
    EXPECT_NEAR(rms(pcm, 20000, 160000), 16384 / std::sqrt(2.0), 800) << c.file;
    ASSERT_TRUE(decoder->rewind()) << c.file;
    auto again = decodeAll(*decoder);
    EXPECT_EQ(again.size(), pcm.size()) << c.file;
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + 2000, pcm.begin())) << c.file;
  }
}

// ADPCM against the reference decoder that wrote the build's raw files. Microsoft ADPCM is
// exact; for IMA ADPCM the reference multiplies where the standard adds shifted steps, which may
// round a step differently, so the two stay close but need not be equal.
TEST(Codecs, AdpcmMatchesTheReferenceDecoder) {
  struct Case {
    const char* name;
    int tolerance;
  };
  for (Case c : {Case{"tone_ms_adpcm", 0}, Case{"tone_ima_adpcm", 48}}) {
    auto file = builtFixture(std::string(c.name) + ".wav");
    auto reference = builtFixture(std::string(c.name) + ".raw");
    if (file.empty() || reference.empty()) GTEST_SKIP() << "no ffmpeg at build time";
    auto decoder = openSound(file);
    ASSERT_TRUE(decoder) << c.name;
    auto pcm = decodeAll(*decoder);
    size_t n = std::min(pcm.size(), reference.size() / 2);
    EXPECT_GT(n, 170000u) << c.name;
    const int16_t* ref = reinterpret_cast<const int16_t*>(reference.data());
    int worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(pcm[i] - ref[i]));
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

// A damaged Microsoft ADPCM block that keeps raising its step (found by fuzzing): the step stops
// at the largest size a valid stream can reach instead of overflowing, so small steps after it
// still swing to the ends of the range rather than creeping from where the samples were.
TEST(Codecs, AnEverGrowingMsAdpcmStepStopsAtItsLargestSize) {
  const std::vector<uint8_t> block = {
      0, 16, 0, 0, 0, 0, 0,                // coefficient pair 0, step 16, both header samples 0
      0x88, 0x88, 0x88, 0x88, 0x88, 0x88,  // twelve steps down: each triples the step
      0x11, 0x11, 0xFF, 0xFF};             // four small steps up, four down
  platform::WaveFormat f;
  f.tag = platform::wave_tag::MsAdpcm;
  f.channels = 1;
  f.rate = 22050;
  f.bits = 4;
  f.blockAlign = static_cast<uint16_t>(block.size());
  auto decoder = platform::openDecoder(f, block.data(), block.size());
  ASSERT_TRUE(decoder);
  const std::vector<int16_t> expected = {0,      0,      -128,   -512,   -1664,  -5120,  -15488, -32768,
                                         -32768, -32768, -32768, -32768, -32768, -32768, 32767,  32767,
                                         32767,  32767,  -32768, -32768, -32768, -32768};
  EXPECT_EQ(decodeAll(*decoder), expected);
}

TEST(Codecs, DataThatDoesNotDecodeGivesNoDecoder) {
  std::vector<uint8_t> junk(5000, 0x37);
  platform::WaveFormat vorbis;
  vorbis.tag = 0x674f;
  EXPECT_FALSE(platform::openDecoder(vorbis, junk.data(), junk.size()));
  EXPECT_FALSE(platform::openOggDecoder(junk.data(), junk.size()));
  platform::WaveFormat unknown;
  unknown.tag = 0x1234;
  EXPECT_FALSE(platform::openDecoder(unknown, junk.data(), junk.size()));
  EXPECT_EQ(platform::codecName(0x1234), nullptr);
  platform::WaveFormat adpcm;
  adpcm.tag = 0x11;
  adpcm.channels = 2;
  adpcm.rate = 22050;
  adpcm.bits = 4;
  adpcm.blockAlign = 6;  // smaller than its own header
  EXPECT_FALSE(platform::openDecoder(adpcm, junk.data(), junk.size()));
}

}  // namespace
