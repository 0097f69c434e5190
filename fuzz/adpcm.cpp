// Feeds arbitrary blocks to the ADPCM decoders: the first bytes choose the coding, the channels
// and the block size, the extra bytes of the format record follow, then the data.
#include <cstdlib>
#include <vector>

#include "platform/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  platform::WaveFormat f;
  f.tag = (data[0] & 1) ? platform::wave_tag::ImaAdpcm : platform::wave_tag::MsAdpcm;
  f.channels = static_cast<uint16_t>(1 + (data[0] >> 1 & 1));
  f.rate = 22050;
  f.bits = 4;
  f.blockAlign = static_cast<uint16_t>(data[1] | data[2] << 8);
  size_t extra = data[3] % 64;
  if (6 + extra > size) return 0;
  f.extra.assign(data + 6, data + 6 + extra);
  auto decoder = platform::openDecoder(f, data + 6 + extra, size - 6 - extra);
  if (!decoder) return 0;
  std::vector<uint8_t> out(4096);
  for (int i = 0; i < 256; ++i) {
    uint32_t n = decoder->decode(out.data(), static_cast<uint32_t>(out.size()));
    if (n > out.size() || n % decoder->format().blockAlign() != 0) std::abort();
    if (n < out.size()) break;
  }
  return 0;
}
