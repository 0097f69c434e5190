// PDT10: a flag-byte coded stream of literal pixels and back-references, with an optional alpha
// stream of the same scheme. Every read is checked against the data's end.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/jpeg_reader.h"
#include "engine/graphics/picture_access.h"
#include "engine/graphics/picture_limits.h"

namespace {

constexpr size_t kHeaderSize = 32;

// Reads the flag bits from bit 7 down, fetching a new flag byte when the last one is used up.
struct FlagReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  uint32_t flags = 0;
  uint32_t bit = 0;

  // Next flag bit; false when the data ends.
  bool next(bool& set, bool& first) {
    if (bit == 0) {
      if (pos >= size) return false;
      flags = data[pos++];
      bit = 0x80;
    }
    set = (flags & bit) != 0;
    first = bit == 0x80;
    bit >>= 1;
    return true;
  }
  bool has(size_t bytes) const { return size - pos >= bytes; }
};

// Copies `count` units of `unit` bytes from `distance` units back, one byte after the other, so a
// distance shorter than the count repeats a pattern.
inline void copyBack(uint8_t* out, size_t at, size_t distance, size_t count, size_t unit) {
  uint8_t* d = out + at * unit;
  const uint8_t* s = d - distance * unit;
  if (distance >= count) {
    std::memcpy(d, s, count * unit);
    return;
  }
  for (size_t k = 0; k < count * unit; ++k) d[k] = s[k];
}

bool decodeColour(FlagReader& in, uint8_t* out, size_t pixels) {
  size_t produced = 0;
  bool set = false, first = false;
  while (produced < pixels) {
    if (!in.next(set, first)) return false;
    if (set) {
      if (!in.has(3)) return false;
      const uint8_t* p = in.data + in.pos;
      in.pos += 3;
      // A black literal under the first flag bit is not stored: the pixel keeps the fill colour
      // (blue 0, green 255, red 0) that the whole image starts with. Images made for the engine
      // rely on this. Every pixel is produced once, in order, so the fill is written here.
      static const uint8_t fill[3] = {0, 255, 0};
      std::memcpy(out + 3 * produced, first && p[0] == 0 && p[1] == 0 && p[2] == 0 ? fill : p, 3);
      ++produced;
    } else {
      if (!in.has(2)) return false;
      const uint32_t word = readLe16(in.data + in.pos);
      in.pos += 2;
      const size_t count = std::min<size_t>((word & 0xF) + 1, pixels - produced);
      const size_t distance = (word >> 4) + 1;
      if (distance > produced) return false;  // before the start of the image
      copyBack(out, produced, distance, count, 3);
      produced += count;
    }
  }
  return true;
}

bool decodeAlpha(FlagReader& in, uint8_t* out, size_t pixels) {
  size_t produced = 0;
  bool set = false, first = false;
  while (produced < pixels) {
    if (!in.next(set, first)) return false;
    if (set) {
      if (!in.has(1)) return false;
      out[produced++] = in.data[in.pos++];
    } else {
      if (!in.has(2)) return false;
      const size_t count = std::min<size_t>(in.data[in.pos] + 2u, pixels - produced);
      const size_t distance = in.data[in.pos + 1] + 1u;
      in.pos += 2;
      if (distance > produced) return false;
      // Overlapping runs repeat their pattern, as in the colour stream.
      copyBack(out, produced, distance, count, 1);
      produced += count;
    }
  }
  return true;
}

}  // namespace

int decodePdt10(Picture& picture, const uint8_t* data, size_t size) {
  if (data == nullptr || size < kHeaderSize || std::memcmp(data, "PDT10", 5) != 0) return 0;
  const uint32_t width = readLe32(data + 12), height = readLe32(data + 16), alphaOffset = readLe32(data + 28);
  if (!pictureSizeAllowed(width, height)) return 0;
  if (alphaOffset != 0 && alphaOffset >= size) return 0;
  const size_t pixels = size_t{width} * height;

  // Work buffers that the streams fill completely (back-references read only what was produced).
  const std::unique_ptr<uint8_t[]> colour(new (std::nothrow) uint8_t[3 * pixels]);
  if (colour == nullptr) return 0;
  FlagReader colourStream{data, size, kHeaderSize};
  if (!decodeColour(colourStream, colour.get(), pixels)) return 0;
  std::unique_ptr<uint8_t[]> alpha;
  if (alphaOffset != 0) {
    alpha.reset(new (std::nothrow) uint8_t[pixels]);
    if (alpha == nullptr) return 0;
    FlagReader alphaStream{data, size, alphaOffset};
    if (!decodeAlpha(alphaStream, alpha.get(), pixels)) return 0;
  }

  // A picture that keeps its size is left as it is; the load still counts as done.
  if (picture.keepSize() != 0) return 1;
  if (PictureAccess::create(picture, static_cast<int32_t>(width), static_cast<int32_t>(height), 0, false) == 0) return 0;
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(picture.pixelAt(0, static_cast<int32_t>(y)), colour.get() + 3 * size_t{width} * y, 3 * size_t{width});
  if (alphaOffset != 0) {
    if (picture.allocAlpha() == 0) return 0;
    std::memcpy(picture.alpha(), alpha.get(), pixels);
  }
  return 1;
}
