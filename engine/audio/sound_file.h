// Sound files as the engine reads them from memory: a RIFF "WAVE" file with its "fmt " and "data"
// chunks, or raw MPEG audio (with an optional ID3 tag in front and a "TAG" record behind), or a
// plain Ogg Vorbis file. Parsing checks every size against the bytes it holds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/codecs.h"

struct SoundData {
  platform::WaveFormat format;  // as the file states it, or built from the MPEG frame header
  size_t start = 0;             // the sound data: offset and length in the file
  size_t length = 0;
  bool plainOgg = false;        // an Ogg file: the data is the whole file
};

// Why a sound does not open (the sound thread's failure numbers).
namespace soundfail {
constexpr int None = 0, NotSound = 3, NoFormat = 4, NoData = 5, NoCodec = 6, NoBuffer = 7;
}

// 0 when `file` holds a sound, else soundfail::NotSound, NoFormat or NoData. Any thread.
int parseSoundFile(const uint8_t* file, size_t size, SoundData& out);
// The raw MPEG audio rules alone (the data starts at `file`): 0 or soundfail::NotSound.
int parseMpegAudio(const uint8_t* file, size_t size, SoundData& out);
