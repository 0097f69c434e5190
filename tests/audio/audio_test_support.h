// Sounds made in code for the sound tests, the mixer pulled directly, and a fixture that gives
// every test a game folder, collects traces and checks that no sound thread or buffer is left.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/report.h"
#include "tests/support/game_fixture.h"

// The test signal: a value per frame that does not repeat for a long while, so that a frame
// out of place shows. Right is the negated left.
int16_t patternAt(size_t frame);
std::vector<int16_t> patternStereo(size_t frames, size_t firstFrame = 0);

// A PCM WAVE file of interleaved 16-bit samples (or 8-bit when `bits` is 8: samples >> 8 + 128).
std::vector<uint8_t> pcmWave(const std::vector<int16_t>& samples, int channels, int rate, int bits = 16);
// A WAVE file whose "fmt " has `tag` and whose "data" holds `data` as it is.
std::vector<uint8_t> codedWave(uint16_t tag, int channels, int rate, const std::vector<uint8_t>& data);
// A standard MIDI file with one note: on at 0, off at 0.25 s, the end of the song at 0.5 s.
std::vector<uint8_t> oneNoteMidi();

// A file made at build time by ffmpeg (tone.mp3, tone_plain.mp3, tone.ogg, tone_mp3.wav,
// clip.mpg ...); empty when ffmpeg was not found.
std::vector<uint8_t> builtFixture(const std::string& name);
std::string builtFixturePath(const std::string& name);

// `frames` stereo frames from the mixer.
std::vector<int16_t> pullMixer(uint32_t frames);
// Root mean square of the samples [from, to) of interleaved stereo `s` (indices in samples).
double rms(const std::vector<int16_t>& s, size_t from, size_t to);
bool allSilent(const std::vector<int16_t>& s, size_t from, size_t to);

// Waits (at most two seconds) until `done` holds; threads answer within milliseconds.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A file in SND\.
  void sound(const std::string& name, const std::vector<uint8_t>& bytes);
  bool traced(TraceLevel level, const std::string& cp932) const;
  // Runs PLAY on tag text as the loader leaves it (upper case outside quotes).
  void play(const std::string& tagText);
  // Waits until the sound threads have filled their rings, then pulls.
  std::vector<int16_t> pullFilled(uint32_t frames);

  GameFixture game;
  mutable std::mutex traceLock;
  std::vector<std::pair<TraceLevel, std::string>> traces;  // CP932
  int buffersBefore = 0;
};
