/*
 * Makes repeatable test pictures and gives a reference decode of JPEG streams. Both generators
 * fill packed blue, green, red rows without padding and, on request, one alpha byte per pixel in a
 * separate plane. Their random numbers come from std::mt19937 with a fixed or given seed, so equal
 * arguments give equal pictures. The reference decode calls libjpeg directly and returns the same
 * layout, so its result can be compared row by row with a loaded picture.
 */
#include "tests/graphics/image_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <jpeglib.h>

namespace gfx_test {

Image randomImage(int32_t width, int32_t height, uint32_t seed, bool withAlpha) {
  Image image{width, height, {}, {}};
  std::mt19937 rng(seed);
  image.bgr.resize(3 * static_cast<size_t>(width) * height);
  for (auto& b : image.bgr) b = static_cast<uint8_t>(rng());
  for (size_t i = 0; i < image.bgr.size(); i += 3) image.bgr[i] |= 1;  // never pure black
  if (withAlpha) {
    image.alpha.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.alpha.size(); ++i) {
      // About a quarter of the values become 0, a quarter 255, and the rest take a fresh random
      // byte.
      const uint32_t r = rng() % 4;
      image.alpha[i] = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
    }
  }
  return image;
}

Image photoImage(int32_t width, int32_t height, bool withAlpha) {
  Image image{width, height, {}, {}};
  std::mt19937 rng(7);
  image.bgr.resize(3 * static_cast<size_t>(width) * height);
  if (withAlpha) image.alpha.resize(static_cast<size_t>(width) * height);
  const double cx = width / 2.0, cy = height / 2.0, radius = std::min(width, height) * 0.4;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = image.bgr.data() + 3 * (static_cast<size_t>(y) * width + x);
      const int noise = static_cast<int>(rng() % 5);
      // The largest value is 1 + 199 + 4 = 204, so the byte cannot wrap, and the 1 keeps blue
      // above zero.
      p[0] = static_cast<uint8_t>(1 + (x * 200 / std::max(1, width)) + noise);
      p[1] = static_cast<uint8_t>(30 + (y * 180 / std::max(1, height)) + noise);
      p[2] = static_cast<uint8_t>(128 + 100 * std::sin((x + y) / 40.0));
      if (withAlpha) {
        const double d = std::hypot(x - cx, y - cy);
        // The mask fades over its outer four pixels: two pixels inside the radius gives 255 * 2 /
        // 4 = 127.
        image.alpha[static_cast<size_t>(y) * width + x] =
            d > radius ? 0 : d > radius - 4 ? static_cast<uint8_t>(255 * (radius - d) / 4) : 255;
      }
    }
  return image;
}

Image decodeJpegPlain(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  // libjpeg's standard handler exits the program on a fatal error, so callers must pass a
  // decodable stream with three colour components.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  Image image{static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height), {}, {}};
  image.bgr.resize(3 * static_cast<size_t>(image.width) * image.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {image.bgr.data() + 3 * static_cast<size_t>(image.width) * cinfo.output_scanline};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // libjpeg delivers red first; swapping the outer bytes gives the order Image uses.
  for (size_t i = 0; i < image.bgr.size(); i += 3) std::swap(image.bgr[i], image.bgr[i + 2]);
  return image;
}

}  // namespace gfx_test
