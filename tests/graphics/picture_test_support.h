// Pictures for the graphics tests: filled with noise or a colour, compared and read pixel by pixel.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "engine/graphics/picture.h"

namespace gfx_test {

using Pixel = std::array<uint8_t, 3>;  // blue, green, red

inline Pixel pixelOf(const Picture& p, int32_t x, int32_t y) {
  const uint8_t* q = p.pixelAt(x, y);
  return {q[0], q[1], q[2]};
}
inline void setPixel(Picture& p, int32_t x, int32_t y, Pixel v) { std::memcpy(p.pixelAt(x, y), v.data(), 3); }

// A width × height picture of noise (padding bytes too), optionally with a noise alpha plane.
inline void noisePicture(Picture& p, int32_t width, int32_t height, uint32_t seed, bool withAlpha = false) {
  ASSERT_GT(p.create(width, height, 0), 0);
  std::mt19937 rng(seed);
  for (int32_t i = 0; i < p.stride() * height; ++i) p.pixels()[i] = static_cast<uint8_t>(rng());
  if (withAlpha) {
    ASSERT_GT(p.allocAlpha(), 0);
    for (int32_t i = 0; i < width * height; ++i) {
      const uint32_t r = rng() % 4;
      p.alpha()[i] = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
    }
  }
}

// Every byte of the pixel rows, padding included.
inline std::vector<uint8_t> bytesOf(const Picture& p) {
  return std::vector<uint8_t>(p.pixels(), p.pixels() + p.stride() * p.height());
}

inline void copyPicture(Picture& to, const Picture& from) {
  ASSERT_GT(to.create(from.width(), from.height(), 0), 0);
  std::memcpy(to.pixels(), from.pixels(), static_cast<size_t>(from.stride()) * from.height());
  if (from.hasAlpha()) {
    ASSERT_GT(to.allocAlpha(), 0);
    std::memcpy(to.alpha(), from.alpha(), static_cast<size_t>(from.width()) * from.height());
  }
}

}  // namespace gfx_test
