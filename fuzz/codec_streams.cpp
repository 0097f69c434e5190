// Feeds arbitrary bytes straight to the codecs' in-memory readers, without the sound file reader
// in front: plain Ogg Vorbis, MPEG audio (layer 3 and the others) and Ogg Vorbis as WAVE files
// carry it. The first byte picks the codec. Whatever opens is decoded for a while, rewound as a
// loop does, and decoded again.
#include <cstdint>
#include <memory>

#include "fuzz/decoder_check.h"
#include "platform/codecs.h"

namespace {

std::unique_ptr<platform::PcmDecoder> open(uint8_t which, const uint8_t* data, size_t size) {
  namespace tag = platform::wave_tag;
  if (which % 4 == 0) return platform::openOggDecoder(data, size);
  platform::WaveFormat format;
  format.tag = which % 4 == 1 ? tag::MpegLayer3 : which % 4 == 2 ? tag::Mpeg : tag::VorbisFirst;
  format.channels = 2;
  format.rate = 44100;
  format.bytesPerSecond = 16000;
  format.blockAlign = 1;
  return platform::openDecoder(format, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto decoder = open(data[0], data + 1, size - 1);
  if (!decoder) return 0;
  decodeTwice(*decoder);
  return 0;
}
