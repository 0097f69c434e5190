// What sound costs, as a share of one core while it plays: the mixer alone (four streams, at the
// output rate and resampled), each decoder, and four sounds at once through the whole engine
// (sound threads, decoding, mixing). The "core_share_%" counter is processor time over playing
// time; four sounds at once are meant to stay below 5 %.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/sound_file.h"
#include "engine/audio/sound_threads.h"
#include "engine/engine.h"
#include "engine/storage/resources.h"
#include "platform/codecs.h"
#include "platform/files.h"
#include "platform/mixer.h"

namespace {

// Each iteration of these benchmarks produces one second of sound, so processor time divided by
// the iteration count reads directly as a share of a core. The mixing runs pull 44100 frames in
// blocks through platform::mixAudio, the decoding runs fill a buffer of one second's bytes. Setup
// such as reading fixtures, writing files and starting sounds comes before the CoreShare object is
// made, which keeps it out of the figure. The fixtures come from a folder fixed at build time, and
// a benchmark that lacks one is skipped with an error.
constexpr uint32_t kSecond = 44100;

std::vector<uint8_t> fixture(const std::string& name) {
  std::vector<uint8_t> bytes;
#ifdef NVQ_AUDIO_FIXTURES
  // Without the macro the vector stays empty, and callers take an empty result as a missing
  // fixture.
  platform::readWholeFile(std::string(NVQ_AUDIO_FIXTURES) + "/" + name, bytes);
#endif
  return bytes;
}

// Reports processor time (every thread of the process) per second of sound.
class CoreShare {
 public:
  // The clock starts at construction, so make the object after the setup and directly before the
  // measured loop.
  CoreShare() : start_(std::clock()) {}
  void report(benchmark::State& state, double soundSeconds) {
    double cpu = static_cast<double>(std::clock() - start_) / CLOCKS_PER_SEC;
    // Two iterations of 1.0 s that used 0.1 s of processor time give 100 * 0.1 / (1.0 * 2) = 5 %.
    state.counters["core_share_%"] = 100.0 * cpu / (soundSeconds * static_cast<double>(state.iterations()));
  }

 private:
  std::clock_t start_;
};

void mixStreams(benchmark::State& state, const platform::PcmFormat& format) {
  std::vector<std::shared_ptr<platform::SoundBuffer>> buffers;
  std::vector<uint8_t> second(format.bytesPerSecond());
  // The cast wraps at 256, which gives a changing byte pattern instead of silence.
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(i * 7);
  for (int i = 0; i < 4; ++i) {
    buffers.push_back(platform::SoundBuffer::create(format, format.bytesPerSecond() * 8));
    buffers.back()->setGain(0.5f);
    buffers.back()->play(true);
  }
  // Room for 1024 frames of two 16-bit samples, the largest block asked for below.
  std::vector<int16_t> out(2 * 1024);
  CoreShare share;
  for (auto _ : state) {
    // One second in the stream's own format is written for every second mixed, so the streams are
    // fed as fast as the output advances. The cost of writing is part of the result.
    for (auto& b : buffers) b->write(second.data(), static_cast<uint32_t>(second.size()));
    // 44100 is no multiple of 1024: 43 full blocks cover 44032 frames and min() cuts the last one
    // to 68.
    for (uint32_t at = 0; at < kSecond; at += 1024) platform::mixAudio(out.data(), std::min(1024u, kSecond - at));
    benchmark::DoNotOptimize(out.data());
  }
  share.report(state, 1.0);
}

void BM_MixFourStreams(benchmark::State& state) { mixStreams(state, platform::PcmFormat{}); }
void BM_MixFourResampledStreams(benchmark::State& state) { mixStreams(state, platform::PcmFormat{1, 22050, 8}); }

void decode(benchmark::State& state, const std::string& name) {
  auto file = fixture(name);
  SoundData d;
  // The empty test comes first so that the parser is not handed a missing file; a parse result
  // other than 0 is a failure.
  if (file.empty() || parseSoundFile(file.data(), file.size(), d) != 0) {
    state.SkipWithError("no fixture (ffmpeg at build time)");
    return;
  }
  // A plain Ogg file is opened whole, the others only from the sound data at d.start on, with the
  // parsed format. The file vector is declared before the decoder and so outlives it.
  auto decoder = d.plainOgg ? platform::openOggDecoder(file.data(), file.size())
                            : platform::openDecoder(d.format, file.data() + d.start, d.length);
  if (!decoder) {
    state.SkipWithError("the fixture does not open");
    return;
  }
  std::vector<uint8_t> pcm(decoder->format().bytesPerSecond());
  CoreShare share;
  for (auto _ : state) {
    uint32_t got = decoder->decode(pcm.data(), static_cast<uint32_t>(pcm.size()));
    // A short result means the end of the fixture: decoding starts over and fills the rest of the
    // buffer, which keeps the iteration at one second of sound.
    if (got < pcm.size()) {
      decoder->rewind();
      decoder->decode(pcm.data() + got, static_cast<uint32_t>(pcm.size()) - got);
    }
    benchmark::DoNotOptimize(pcm.data());
  }
  share.report(state, 1.0);
}

void BM_DecodeMp3(benchmark::State& state) { decode(state, "tone.mp3"); }
void BM_DecodeOggVorbis(benchmark::State& state) { decode(state, "tone.ogg"); }
void BM_DecodeMsAdpcm(benchmark::State& state) { decode(state, "tone_ms_adpcm.wav"); }
void BM_DecodeImaAdpcm(benchmark::State& state) { decode(state, "tone_ima_adpcm.wav"); }

// Four looping sounds (two PCM, MP3, Ogg Vorbis in WAVE) on their threads, mixed a second at a
// time as the output would pull them.
void BM_FourSoundsThroughTheEngine(benchmark::State& state) {
  auto mp3 = fixture("tone.mp3");
  auto pcm = fixture("tone_ms_adpcm.raw");
  auto vorbis = fixture("tone.ogg");
  if (mp3.empty() || pcm.empty() || vorbis.empty()) {
    state.SkipWithError("no fixture (ffmpeg at build time)");
    return;
  }
  auto dir = std::filesystem::temp_directory_path() / "nvq-audio-bench";
  std::filesystem::create_directories(dir / "SND");
  auto writeFile = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    platform::writeFileSafely(dir / "SND" / name, bytes.data(), bytes.size(), name + ".tmp");
  };
  // A PCM WAVE file around the reference decode's raw samples.
  std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                               1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a'};
  uint32_t size = static_cast<uint32_t>(pcm.size());
  // The data length goes in lowest byte first, as RIFF wants it: 176400 (0x2B110) becomes 10 B1 02
  // 00.
  for (int i = 0; i < 4; ++i) wave.push_back(static_cast<uint8_t>(size >> (8 * i)));
  wave.insert(wave.end(), pcm.begin(), pcm.end());
  writeFile("A.WAV", wave);
  writeFile("B.WAV", wave);
  writeFile("C.MP3", mp3);
  std::vector<uint8_t> vorbisWave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                     0x4f, 0x67, 2, 0, 0x44, 0xac, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'd', 'a', 't', 'a'};
  size = static_cast<uint32_t>(vorbis.size());
  for (int i = 0; i < 4; ++i) vorbisWave.push_back(static_cast<uint8_t>(size >> (8 * i)));
  vorbisWave.insert(vorbisWave.end(), vorbis.begin(), vorbis.end());
  writeFile("D.WAV", vorbisWave);
  // The sounds below are started by bare file names, so the folder has to be set before the first
  // startWave.
  engine().config.installFolder = dir;
  engine().config.packageMode = false;
  engine().config.headless = true;
  for (const char* name : {"A.WAV", "B.WAV", "C.MP3", "D.WAV"}) startWave(name, name, true, 100, resourceKind::Sound);
  std::vector<int16_t> out(2 * 1024);
  // Waiting here keeps the first filling of the buffers out of the measurement.
  waitForSoundsFilled(5000);
  CoreShare share;
  for (auto _ : state) {
    for (uint32_t at = 0; at < kSecond; at += 1024) platform::mixAudio(out.data(), std::min(1024u, kSecond - at));
    // The refill belongs to the measured work: the sound threads replace what was just mixed
    // before the next second is pulled.
    waitForSoundsFilled(5000);
  }
  share.report(state, 1.0);
  // The sounds are stopped before the folder with their files is removed.
  stopWave(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_MixFourStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFourResampledStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOggVorbis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMsAdpcm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeImaAdpcm)->Unit(benchmark::kMillisecond);
// Much of the work happens on the sound threads, which the library's default timing by the calling
// thread's processor time would miss, so real time decides the iteration count.
BENCHMARK(BM_FourSoundsThroughTheEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
