// Shared by the image decoder fuzz targets: a small size limit so that each run stays quick, and a
// read of every byte a decoded picture claims to hold, so the sanitizers see any buffer that is
// smaller than its stated size.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_limits.h"

inline void limitPictures() {
  static const bool once = (setPictureSizeLimit(int64_t{1} << 20), true);
  (void)once;
}

inline void touchPicture(const Picture& p) {
  if (!p.valid() || p.pixels() == nullptr || p.width() < 1 || p.height() < 1) std::abort();
  volatile uint32_t sum = 0;
  for (int32_t y = 0; y < p.height(); ++y)
    for (int32_t i = 0; i < 3 * p.width(); ++i) sum = sum + p.pixelAt(0, y)[i];
  if (p.hasAlpha())
    for (int32_t i = 0; i < p.width() * p.height(); ++i) sum = sum + p.alpha()[i];
}
