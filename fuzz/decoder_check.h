// Shared by the sound fuzz targets: decodes for a while, rewinds as a loop does and decodes
// again; every answer must be whole frames inside the buffer given.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/codecs.h"

inline void decodeTwice(platform::PcmDecoder& decoder) {
  const uint32_t frame = decoder.format().blockAlign();
  if (frame == 0) std::abort();
  std::vector<uint8_t> out(8192);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 64; ++i) {
      const uint32_t n = decoder.decode(out.data(), static_cast<uint32_t>(out.size()));
      if (n > out.size() || n % frame != 0) std::abort();
      if (n < out.size()) break;
    }
    if (!decoder.rewind()) break;
  }
}
