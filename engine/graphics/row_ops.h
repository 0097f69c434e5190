// The vector weighted row blend behind BLT_ALPHA: one pass over `bytes` bytes of a row with a
// weight for every byte built by the caller. It gives the same bytes as the per-pixel formula (the
// bytes after the last group of sixteen follow the plain rule).
#pragma once
#include <cstdint>

// dst = (src * w + dst * (256 - w)) >> 8 with w = weights[i] (0..255; 0 leaves dst as it is).
void blendRowWeighted(uint8_t* dst, const uint8_t* src, const uint8_t* weights, int32_t bytes);
