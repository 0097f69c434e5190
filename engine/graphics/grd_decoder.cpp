// GRD: a JPEG stream between the two header offsets, followed by the alpha plane in run-length
// rows (a byte b != 0 is one value; 0 then n is n + 1 transparent pixels; runs end with the row).
#include <algorithm>
#include <cstring>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/jpeg_reader.h"

namespace {

// The JPEG stream's bounds from the header, checked against the data.
bool jpegBounds(const uint8_t* data, size_t size, size_t& start, size_t& end) {
  if (data == nullptr || size < 12) return false;
  const auto first = static_cast<int32_t>(readLe32(data + 4)), last = static_cast<int32_t>(readLe32(data + 8));
  if (first < 0 || last <= first || static_cast<size_t>(last) > size) return false;
  start = static_cast<size_t>(first);
  end = static_cast<size_t>(last);
  return true;
}

bool decodeAlphaRows(const uint8_t* in, size_t size, uint8_t* out, int32_t width, int32_t height) {
  size_t pos = 0;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = out + static_cast<size_t>(width) * y;
    int32_t x = 0;
    while (x < width) {
      // Literal values up to the next 0 byte, the row's end or the data's end, in one copy.
      const size_t span = std::min(static_cast<size_t>(width - x), size - pos);
      const void* zero = std::memchr(in + pos, 0, span);
      const size_t literals = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - (in + pos)) : span;
      std::memcpy(row + x, in + pos, literals);
      x += static_cast<int32_t>(literals);
      pos += literals;
      if (x == width) break;
      if (pos >= size) return false;
      ++pos;  // the 0 byte
      if (pos >= size) return false;
      const int32_t run = in[pos++] + 1;
      if (run > width - x) return false;  // a run never crosses the end of its row
      std::memset(row + x, 0, static_cast<size_t>(run));
      x += run;
    }
  }
  return true;
}

}  // namespace

int decodeGrd(Picture& picture, const uint8_t* data, size_t size) {
  if (picture.valid() && picture.keepSize() == 0) picture.release();
  size_t start = 0, end = 0;
  if (!jpegBounds(data, size, start, end)) return 0;
  if (decodeJpegStream(picture, data + start, end - start) == 0) return 0;
  if (picture.allocAlpha() == 0 ||
      !decodeAlphaRows(data + end, size - end, picture.alpha(), picture.width(), picture.height())) {
    picture.release();
    return 0;
  }
  return 1;
}

bool grdImageSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
  size_t start = 0, end = 0;
  return jpegBounds(data, size, start, end) && jpegStreamSize(data + start, end - start, width, height);
}
