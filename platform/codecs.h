// The codec registry: turns compressed sound held in memory into 16-bit PCM. It knows MPEG audio
// (through libmpg123), Ogg Vorbis in WAVE files and plain Ogg files (through libvorbisfile), and
// Microsoft and IMA ADPCM. The engine hands it the format record and the data of a sound file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mixer.h"

namespace platform {

// A format record as a WAVE file's "fmt " chunk holds it (the bytes after the 18-byte header, if
// any, are `extra`).
struct WaveFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  std::vector<uint8_t> extra;
};

namespace wave_tag {
constexpr uint16_t Pcm = 1, MsAdpcm = 2, ImaAdpcm = 0x11, Mpeg = 0x50, MpegLayer3 = 0x55;
// The tags that Vorbis drivers for WAVE files write (three modes, each with a "+" variant).
constexpr uint16_t VorbisFirst = 0x674f, VorbisLast = 0x6771;
bool isVorbis(uint16_t tag);
}  // namespace wave_tag

// Decodes one sound from memory. Any thread, one at a time.
class PcmDecoder {
 public:
  virtual ~PcmDecoder() = default;
  // The PCM it produces: 16 bit, the rate and channels of the source.
  const PcmFormat& format() const { return format_; }
  // Fills `out` with up to `bytes` bytes in whole frames; fewer only at the end of the data.
  virtual uint32_t decode(uint8_t* out, uint32_t bytes) = 0;
  // Goes back to the start (loops). False when the data cannot be read again.
  virtual bool rewind() = 0;

 protected:
  PcmFormat format_;
};

// The codec's name for a format tag ("PCM", "MPEG Layer-3", "Ogg Vorbis" ...), or null when no
// codec handles the tag.
const char* codecName(uint16_t tag);
// A decoder for `size` bytes at `data` in `format` (any tag but PCM). The data is not copied and
// must outlive the decoder. Null when no codec handles the tag or the data does not open.
std::unique_ptr<PcmDecoder> openDecoder(const WaveFormat& format, const uint8_t* data, size_t size);
// A plain Ogg Vorbis file.
std::unique_ptr<PcmDecoder> openOggDecoder(const uint8_t* data, size_t size);

// The number of codecs registered (PCM included).
int codecCount();

// What the version dialog shows about the Vorbis codec (ASCII).
struct CodecDetails {
  std::string shortName, longName, copyright, licensing, features;
};
CodecDetails vorbisCodecDetails();

}  // namespace platform
