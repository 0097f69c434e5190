/*
 * Turns packed BGR images into PDT10, JPEG, GRD and BMP bytes in memory. encodePdt10 chooses
 * tokens with longestMatch and passes them to Pdt10Writer, which keeps colour and alpha as
 * separate streams until finish joins them behind a header. encodeGrd chains encodeJpeg,
 * encodeGrdAlpha and writeGrd, and imageOf makes the packed input from a Picture. Callers must
 * supply planes that match the width and height.
 */
#include "tools/image_writers/image_writers.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace imageWriters {

namespace {

// Overwrites four bytes that must already exist, lowest byte first: 54 becomes 36 00 00 00 in hex.
void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

struct Match {
  size_t count = 0, distance = 0;
};

// The longest run (up to maxCount values) that repeats the values one of `distances` places back
// (up to maxDistance); the first distance wins a tie.
template <typename T>
Match longestMatch(const T* v, size_t size, size_t at, std::initializer_list<size_t> distances, size_t maxDistance,
                   size_t maxCount) {
  Match best;
  for (size_t d : distances) {
    // Zero marks an absent candidate, and also arises as w - 1 in an image one pixel wide. A
    // distance above `at` would reach before the first value.
    if (d == 0 || d > at || d > maxDistance) continue;
    // The run may go past its own distance and so repeat values it has just produced: for 7 7 7 7
    // at index 1, distance 1 gives a count of 3.
    size_t n = 0;
    while (n < maxCount && at + n < size && v[at + n] == v[at + n - d]) ++n;
    if (n > best.count) best = {n, d};
  }
  return best;
}

}  // namespace

Image imageOf(const Picture& picture) {
  Image image{picture.width(), picture.height(), {}, {}};
  const size_t rowBytes = 3 * static_cast<size_t>(image.width);
  image.bgr.resize(rowBytes * static_cast<size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(image.bgr.data() + rowBytes * static_cast<size_t>(y), picture.pixelAt(0, y), rowBytes);
  if (picture.hasAlpha())
    image.alpha.assign(picture.alpha(), picture.alpha() + static_cast<size_t>(image.width) * image.height);
  return image;
}

// A flag byte stands before the data of up to eight tokens and fills from the top bit: set, clear,
// set gives 0xA0. `used` begins at 8 so that the first token opens a group. The flag's place is
// kept as an index because growing the vector can move its bytes.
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
  // Distance less one sits above the low four bits, which hold count less one. 640 back for 16
  // pixels gives 0x27FF, stored as FF 27; a value out of range would spoil the other field.
  const uint32_t word = ((distance - 1) << 4) | (count - 1);
  colour_.token(false, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
}

void Pdt10Writer::alphaLiteral(uint8_t value) { alpha_.token(true, {value}); }

void Pdt10Writer::alphaBackRef(uint32_t distance, uint32_t count) {
  // Here the count comes first: 257 values from 1 back give FF 00. Counts start at 2, so a single
  // value has to be a literal.
  alpha_.token(false, {static_cast<uint8_t>(count - 2), static_cast<uint8_t>(distance - 1)});
}

std::vector<uint8_t> Pdt10Writer::finish(bool withAlpha) const {
  std::vector<uint8_t> out(32, 0);
  std::memcpy(out.data(), "PDT10", 5);
  putLe32(out, 12, width_);
  putLe32(out, 16, height_);
  out.insert(out.end(), colour_.bytes.begin(), colour_.bytes.end());
  if (withAlpha) {
    // The size before the append is where the alpha stream begins: 100 colour bytes put it at 132.
    // Without alpha the field stays zero.
    putLe32(out, 28, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), alpha_.bytes.begin(), alpha_.bytes.end());
  }
  return out;
}

std::vector<uint8_t> encodePdt10(const Image& image, const Pdt10Options& options) {
  Pdt10Writer writer(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height));
  const size_t w = static_cast<size_t>(image.width);
  const size_t n = w * static_cast<size_t>(image.height);
  std::vector<uint32_t> px(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = image.bgr.data() + 3 * i;
    // One integer a pixel makes matching a single comparison, and black is simply 0.
    px[i] = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
  }
  const bool near = options.search == Pdt10Search::Near;
  const bool copyLast = options.black == Pdt10Black::CopyLast;
  // SIZE_MAX means that no black pixel has been passed yet.
  size_t lastBlack = SIZE_MAX;
  for (size_t at = 0; at < n;) {
    // With the last black pixel at 10 and `at` at 14, the extra candidate is 4 pixels back.
    const size_t toBlack = copyLast && lastBlack != SIZE_MAX ? at - lastBlack : 0;  // 0: no candidate
    const Match m = near ? longestMatch(px.data(), n, at, {1, 2, 3, 4, w - 1, w, w + 1, toBlack}, 4096, 16)
                         : longestMatch(px.data(), n, at, {1, w, toBlack}, 4096, 16);
    const size_t tokenStart = at;
    // Black is copied whenever it can be: a copy never meets the reader's rule for black literals.
    if (m.count >= 1 && m.count >= (px[at] == 0 ? 1 : options.shortestCopy)) {
      // The minimum length depends on the first pixel alone: with shortestCopy 3, a two-pixel
      // match is taken if it starts with black and otherwise gives way to a literal.
      writer.backRef(static_cast<uint32_t>(m.distance), static_cast<uint32_t>(m.count));
      at += m.count;
    } else {
      uint32_t c = px[at];
      // This must be asked before the literal is written, since writing it opens the group. Black
      // further inside a group goes out unchanged.
      if (c == 0 && options.black == Pdt10Black::Lighten && writer.colourOpensGroup()) c = 1;
      writer.literal(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16));
      ++at;
    }
    // Every pixel the token covered is looked at, so the latest black one is kept: a copy over 4
    // to 7 with black at 5 and 6 leaves 6.
    if (copyLast)
      for (size_t i = tokenStart; i < at; ++i)
        if (px[i] == 0) lastBlack = i;
  }
  const bool withAlpha = !image.alpha.empty();
  const uint8_t* a = image.alpha.data();
  for (size_t at = 0; withAlpha && at < n;) {
    // The row above can only help in images up to 256 pixels wide, as longestMatch drops longer
    // distances.
    const Match m = near ? longestMatch(a, n, at, {1, 2, w}, 256, 257) : longestMatch(a, n, at, {1}, 256, 257);
    if (m.count >= 2) {
      writer.alphaBackRef(static_cast<uint32_t>(m.distance), static_cast<uint32_t>(m.count));
      at += m.count;
    } else {
      writer.alphaLiteral(a[at++]);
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
  // The library allocates the buffer and may replace it as it grows. Address and size are final
  // only after jpeg_finish_compress, so the bytes are copied after that and the buffer is freed
  // here.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // The defaults depend on the input colour space, so that is set before; quality and progression
  // come after, or the defaults would undo them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  // jpeg_write_scanlines advances next_scanline, which moves this loop on.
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
    const uint8_t* row = alpha.empty() ? nullptr : alpha.data() + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width;) {
      // Without an alpha plane each pixel becomes a 255 of its own, as the format shortens only
      // zeros.
      if (row == nullptr || row[x] != 0) {
        out.push_back(row == nullptr ? 255 : row[x]);
        ++x;
        continue;
      }
      // A run stops at 256 pixels so that its length less one fits a byte: 300 zeros in one row
      // become 0 255 0 43.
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
  // The alpha rows start right behind the JPEG stream: 1000 bytes of JPEG put them at 1012.
  putLe32(out, 8, static_cast<uint32_t>(12 + jpeg.size()));
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  out.insert(out.end(), alphaRows.begin(), alphaRows.end());
  return out;
}

std::vector<uint8_t> encodeGrd(const Image& image, int quality) {
  const std::vector<uint8_t> jpeg = encodeJpeg(image, quality);
  if (jpeg.empty()) return {};
  return writeGrd(jpeg, encodeGrdAlpha(image.alpha, image.width, image.height));
}

std::vector<uint8_t> encodeBmp(const Image& image, uint16_t bitCount, uint32_t pixelsPerMetre) {
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16, while
  // 4 pixels take exactly 12.
  const size_t stride = (3 * static_cast<size_t>(image.width) + 3) & ~size_t{3};
  const size_t dataSize = stride * static_cast<size_t>(image.height);
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
  // row padding and the header fields not set below.
  std::vector<uint8_t> out(54 + dataSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  putLe32(out, 2, static_cast<uint32_t>(out.size()));
  putLe32(out, 10, 54);
  putLe32(out, 14, 40);
  putLe32(out, 18, static_cast<uint32_t>(image.width));
  putLe32(out, 22, static_cast<uint32_t>(image.height));  // positive: rows from the bottom
  out[26] = 1;
  out[28] = static_cast<uint8_t>(bitCount);
  out[29] = static_cast<uint8_t>(bitCount >> 8);
  putLe32(out, 34, static_cast<uint32_t>(dataSize));
  putLe32(out, 38, pixelsPerMetre);
  putLe32(out, 42, pixelsPerMetre);
  for (int32_t k = 0; k < image.height; ++k)  // bottom row first
    std::memcpy(out.data() + 54 + stride * static_cast<size_t>(k), image.at(0, image.height - 1 - k),
                3 * static_cast<size_t>(image.width));
  return out;
}

}  // namespace imageWriters
