#include "tests/graphics/image_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <jpeglib.h>

namespace gfx_test {

namespace {
void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

Image randomImage(int32_t width, int32_t height, uint32_t seed, bool withAlpha) {
  Image image{width, height, {}, {}};
  std::mt19937 rng(seed);
  image.bgr.resize(3 * static_cast<size_t>(width) * height);
  for (auto& b : image.bgr) b = static_cast<uint8_t>(rng());
  for (size_t i = 0; i < image.bgr.size(); i += 3) image.bgr[i] |= 1;  // never pure black
  if (withAlpha) {
    image.alpha.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.alpha.size(); ++i) {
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
      p[0] = static_cast<uint8_t>(1 + (x * 200 / std::max(1, width)) + noise);
      p[1] = static_cast<uint8_t>(30 + (y * 180 / std::max(1, height)) + noise);
      p[2] = static_cast<uint8_t>(128 + 100 * std::sin((x + y) / 40.0));
      if (withAlpha) {
        const double d = std::hypot(x - cx, y - cy);
        image.alpha[static_cast<size_t>(y) * width + x] =
            d > radius ? 0 : d > radius - 4 ? static_cast<uint8_t>(255 * (radius - d) / 4) : 255;
      }
    }
  return image;
}

void Pdt10Writer::Stream::token(bool set, std::initializer_list<uint8_t> data) {
  if (used == 8) {
    flagAt = bytes.size();
    bytes.push_back(0);
    used = 0;
  }
  if (set) bytes[flagAt] |= static_cast<uint8_t>(0x80 >> used);
  ++used;
  bytes.insert(bytes.end(), data);
}

void Pdt10Writer::literal(uint8_t b, uint8_t g, uint8_t r) { colour_.token(true, {b, g, r}); }

void Pdt10Writer::backRef(uint32_t distance, uint32_t count) {
  const uint32_t word = ((distance - 1) << 4) | (count - 1);
  colour_.token(false, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
}

void Pdt10Writer::alphaLiteral(uint8_t value) { alpha_.token(true, {value}); }

void Pdt10Writer::alphaBackRef(uint32_t distance, uint32_t count) {
  alpha_.token(false, {static_cast<uint8_t>(count - 2), static_cast<uint8_t>(distance - 1)});
}

std::vector<uint8_t> Pdt10Writer::finish(bool withAlpha) const {
  std::vector<uint8_t> out(32, 0);
  std::memcpy(out.data(), "PDT10", 5);
  putLe32(out, 12, width_);
  putLe32(out, 16, height_);
  out.insert(out.end(), colour_.bytes.begin(), colour_.bytes.end());
  if (withAlpha) {
    putLe32(out, 28, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), alpha_.bytes.begin(), alpha_.bytes.end());
  }
  return out;
}

std::vector<uint8_t> encodePdt10(const Image& image) {
  Pdt10Writer writer(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height));
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  const uint8_t* px = image.bgr.data();
  auto same = [&](size_t a, size_t b) { return std::memcmp(px + 3 * a, px + 3 * b, 3) == 0; };
  for (size_t p = 0; p < pixels;) {
    size_t bestCount = 0, bestDistance = 0;
    for (size_t distance : {size_t{1}, static_cast<size_t>(image.width)}) {
      if (distance == 0 || distance > p || distance > 4096) continue;
      size_t count = 0;
      while (count < 16 && p + count < pixels && same(p + count, p + count - distance)) ++count;
      if (count > bestCount) {
        bestCount = count;
        bestDistance = distance;
      }
    }
    if (bestCount >= 1) {
      writer.backRef(static_cast<uint32_t>(bestDistance), static_cast<uint32_t>(bestCount));
      p += bestCount;
    } else {
      writer.literal(px[3 * p], px[3 * p + 1], px[3 * p + 2]);
      ++p;
    }
  }
  const bool withAlpha = !image.alpha.empty();
  for (size_t p = 0; withAlpha && p < pixels;) {
    size_t count = 0;
    while (p >= 1 && count < 257 && p + count < pixels && image.alpha[p + count] == image.alpha[p - 1]) ++count;
    if (count >= 2) {
      writer.alphaBackRef(1, static_cast<uint32_t>(count));
      p += count;
    } else {
      writer.alphaLiteral(image.alpha[p++]);
    }
  }
  return writer.finish(withAlpha);
}

std::vector<uint8_t> encodeJpeg(const Image& image, int quality, bool progressive, bool grey) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = image.at(0, static_cast<int32_t>(cinfo.next_scanline));
    if (grey)
      for (int32_t x = 0; x < image.width; ++x) row[static_cast<size_t>(x)] = src[3 * x + 1];
    else
      std::memcpy(row.data(), src, row.size());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> encodeGrdAlpha(const std::vector<uint8_t>& alpha, int32_t width, int32_t height) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = alpha.data() + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width;) {
      if (row[x] != 0) {
        out.push_back(row[x++]);
        continue;
      }
      int32_t run = 1;
      while (run < 256 && x + run < width && row[x + run] == 0) ++run;
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(run - 1));
      x += run;
    }
  }
  return out;
}

std::vector<uint8_t> writeGrd(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alphaRows) {
  std::vector<uint8_t> out(12, 0);
  std::memcpy(out.data(), "GRD\0", 4);
  putLe32(out, 4, 12);
  putLe32(out, 8, static_cast<uint32_t>(12 + jpeg.size()));
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  out.insert(out.end(), alphaRows.begin(), alphaRows.end());
  return out;
}

std::vector<uint8_t> writeBmp(const Image& image, uint16_t bitCount) {
  const size_t stride = (3 * static_cast<size_t>(image.width) + 3) & ~size_t{3};
  std::vector<uint8_t> out(54 + stride * image.height, 0);
  out[0] = 'B';
  out[1] = 'M';
  putLe32(out, 2, static_cast<uint32_t>(out.size()));
  putLe32(out, 10, 54);
  putLe32(out, 14, 40);
  putLe32(out, 18, static_cast<uint32_t>(image.width));
  putLe32(out, 22, static_cast<uint32_t>(image.height));
  out[26] = 1;
  out[28] = static_cast<uint8_t>(bitCount);
  out[29] = static_cast<uint8_t>(bitCount >> 8);
  for (int32_t k = 0; k < image.height; ++k)  // bottom row first
    std::memcpy(out.data() + 54 + stride * k, image.at(0, image.height - 1 - k), 3 * static_cast<size_t>(image.width));
  return out;
}

Image decodeJpegPlain(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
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
  for (size_t i = 0; i < image.bgr.size(); i += 3) std::swap(image.bgr[i], image.bgr[i + 2]);
  return image;
}

}  // namespace gfx_test
