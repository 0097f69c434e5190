#include "demo/art/image_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <jpeglib.h>

namespace {

void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void appendLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Tokens under flag bytes, the first token in bit 7: remembers where the open flag byte is.
class FlagStream {
 public:
  explicit FlagStream(std::vector<uint8_t>& out) : out_(out) {}
  // True when this token is the first of a new flag byte.
  bool opensGroup() const { return used_ == 8; }
  void token(bool literal) {
    if (used_ == 8) {
      flagAt_ = out_.size();
      out_.push_back(0);
      used_ = 0;
    }
    if (literal) out_[flagAt_] |= static_cast<uint8_t>(0x80 >> used_);
    ++used_;
  }

 private:
  std::vector<uint8_t>& out_;
  size_t flagAt_ = 0;
  int used_ = 8;
};

struct Match {
  size_t count = 0, distance = 0;
};

// The longest run (up to maxCount values) that repeats the values one of `distances` places back
// (up to maxDistance).
template <typename T, size_t N>
Match longestMatch(const std::vector<T>& v, size_t at, const size_t (&distances)[N], size_t maxDistance,
                   size_t maxCount) {
  Match best;
  for (size_t d : distances) {
    if (d == 0 || d > at || d > maxDistance) continue;
    size_t n = 0;
    while (n < maxCount && at + n < v.size() && v[at + n] == v[at + n - d]) ++n;
    if (n > best.count) best = {n, d};
  }
  return best;
}

void encodePdtColour(const Art& art, std::vector<uint8_t>& out) {
  const size_t w = static_cast<size_t>(art.w);
  std::vector<uint32_t> px(w * static_cast<size_t>(art.h));
  for (size_t i = 0; i < px.size(); ++i) {
    const uint8_t* p = &art.rgb[i * 3];
    px[i] = static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[0]) << 16);
  }
  FlagStream flags(out);
  const size_t distances[] = {1, 2, 3, 4, w - 1, w, w + 1};
  for (size_t at = 0; at < px.size();) {
    Match m = longestMatch(px, at, distances, 4096, 16);
    if (m.count >= 1) {
      flags.token(false);
      appendLe(out, static_cast<uint32_t>(((m.distance - 1) << 4) | (m.count - 1)), 2);
      at += m.count;
      continue;
    }
    uint32_t c = px[at];
    // The reader keeps its fill colour for an all-zero literal that opens a flag byte, so such a
    // pixel goes out as the nearest colour that is not black.
    if (c == 0 && flags.opensGroup()) c = 1;
    flags.token(true);
    appendLe(out, c, 3);
    ++at;
  }
}

void encodePdtAlpha(const Art& art, std::vector<uint8_t>& out) {
  const std::vector<uint8_t>& a = art.alpha;
  const size_t w = static_cast<size_t>(art.w);
  FlagStream flags(out);
  const size_t distances[] = {1, 2, w};
  for (size_t at = 0; at < a.size();) {
    Match m = longestMatch(a, at, distances, 256, 257);
    if (m.count >= 2) {
      flags.token(false);
      out.push_back(static_cast<uint8_t>(m.count - 2));
      out.push_back(static_cast<uint8_t>(m.distance - 1));
      at += m.count;
    } else {
      flags.token(true);
      out.push_back(a[at]);
      ++at;
    }
  }
}

}  // namespace

std::vector<uint8_t> encodeJpeg(const Art& art, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr error;
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(art.w);
  c.image_height = static_cast<JDIMENSION>(art.h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(art.at(0, static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> encodeBmp24(const Art& art) {
  const size_t stride = (static_cast<size_t>(art.w) * 3 + 3) & ~static_cast<size_t>(3);
  const size_t pixels = stride * static_cast<size_t>(art.h);
  std::vector<uint8_t> out(54 + pixels, 0);
  out[0] = 'B';
  out[1] = 'M';
  putLe32(out, 2, static_cast<uint32_t>(out.size()));
  putLe32(out, 10, 54);
  putLe32(out, 14, 40);
  putLe32(out, 18, static_cast<uint32_t>(art.w));
  putLe32(out, 22, static_cast<uint32_t>(art.h));  // positive: rows from the bottom
  out[26] = 1;
  out[28] = 24;
  putLe32(out, 34, static_cast<uint32_t>(pixels));
  putLe32(out, 38, 2835);
  putLe32(out, 42, 2835);
  for (int y = 0; y < art.h; ++y) {
    uint8_t* row = &out[54 + stride * static_cast<size_t>(art.h - 1 - y)];
    for (int x = 0; x < art.w; ++x) {
      const uint8_t* p = art.at(x, y);
      row[x * 3 + 0] = p[2];
      row[x * 3 + 1] = p[1];
      row[x * 3 + 2] = p[0];
    }
  }
  return out;
}

std::vector<uint8_t> encodePdt(const Art& art) {
  std::vector<uint8_t> out(32, 0);
  std::memcpy(out.data(), "PDT10", 5);
  putLe32(out, 12, static_cast<uint32_t>(art.w));
  putLe32(out, 16, static_cast<uint32_t>(art.h));
  encodePdtColour(art, out);
  if (!art.alpha.empty()) {
    putLe32(out, 28, static_cast<uint32_t>(out.size()));
    encodePdtAlpha(art, out);
  }
  return out;
}

std::vector<uint8_t> encodeGrd(const Art& art, int quality) {
  std::vector<uint8_t> jpeg = encodeJpeg(art, quality);
  if (jpeg.empty()) return {};
  std::vector<uint8_t> out(12, 0);
  std::memcpy(out.data(), "GRD", 3);
  putLe32(out, 4, 12);
  putLe32(out, 8, static_cast<uint32_t>(12 + jpeg.size()));
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  // Alpha rows from the top: a value of its own, or 0 and n for n + 1 transparent pixels; a run
  // never crosses the end of its row. A picture without alpha is opaque.
  for (int y = 0; y < art.h; ++y) {
    for (int x = 0; x < art.w;) {
      uint8_t a = art.alpha.empty() ? 255 : art.alpha[static_cast<size_t>(y) * art.w + x];
      if (a != 0) {
        out.push_back(a);
        ++x;
        continue;
      }
      int n = 0;
      while (x + n < art.w && n < 256 && art.alpha[static_cast<size_t>(y) * art.w + x + n] == 0) ++n;
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(n - 1));
      x += n;
    }
  }
  return out;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
