/*
 * Turns the bytes of an icon file into one top-down BGRA picture. decodeIconFile checks the header
 * and the directory, ranks the entries by width and hands the winner's bytes to decodeBitmap; a
 * refusal there is final, as no second entry is tried. decodeBitmap settles its offsets and sizes
 * before it writes to the output, then fills in the colours and lastly works out transparency from
 * the alpha or the mask.
 */
#include "engine/shell/icon_file.h"

namespace {

uint32_t u16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is widened first: as a plain int, 128 or more shifted by 24 would run into the sign
// bit.
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

constexpr size_t kDirectoryBytes = 6, kEntryBytes = 16, kInfoBytes = 40;
constexpr int kLargestSide = 256;

// One bitmap image of the file: its header, palette, colour rows and mask rows, bottom-up.
bool decodeBitmap(const uint8_t* p, size_t size, IconImage& out) {
  if (size < kInfoBytes) return false;
  uint32_t headerBytes = u32(p);
  int32_t width = static_cast<int32_t>(u32(p + 4));
  int32_t doubledHeight = static_cast<int32_t>(u32(p + 8));  // the colour rows and the mask rows
  uint32_t bits = u16(p + 14);
  uint32_t compression = u32(p + 16);
  uint32_t coloursUsed = u32(p + 32);
  if (headerBytes < kInfoBytes || headerBytes > size || compression != 0) return false;
  if (width <= 0 || width > kLargestSide || doubledHeight <= 0 || doubledHeight > 2 * kLargestSide) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  int32_t height = doubledHeight / 2;
  if (height == 0) return false;
  // A count of 0 or one too large means the full palette: at 4 bits, 10 stays 10, while 0 or 200
  // gives 16.
  size_t paletteEntries = bits <= 8 ? (coloursUsed != 0 && coloursUsed < (1u << bits) ? coloursUsed : (1u << bits)) : 0;
  size_t paletteAt = headerBytes;
  size_t colourAt = paletteAt + paletteEntries * 4;
  // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, (68 + 31) / 32 = 3 words, so 12
  // bytes.
  size_t colourStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t maskAt = colourAt + colourStride * static_cast<size_t>(height);
  // The mask may be missing in 32-bit images, whose alpha says everything.
  bool hasMask = maskAt + maskStride * static_cast<size_t>(height) <= size;
  if (maskAt > size || (!hasMask && bits != 32)) return false;
  out.width = width;
  out.height = height;
  out.bgra.assign(static_cast<size_t>(width) * height * 4, 0);
  bool anyAlpha = false;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* colours = p + colourAt + colourStride * static_cast<size_t>(height - 1 - row);
    uint8_t* dst = &out.bgra[static_cast<size_t>(row) * width * 4];
    for (int32_t x = 0; x < width; ++x, dst += 4) {
      if (bits >= 24) {
        const uint8_t* c = colours + static_cast<size_t>(x) * (bits / 8);
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        dst[3] = bits == 32 ? c[3] : 255;
        anyAlpha |= bits == 32 && c[3] != 0;
      } else {
        size_t bit = static_cast<size_t>(x) * bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, so byte
        // 1 is shifted by 0 and gives its low half.
        uint32_t index = (colours[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index >= paletteEntries) index = 0;
        const uint8_t* c = p + paletteAt + index * 4;
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        dst[3] = 255;
      }
    }
  }
  // The mask clears pixels unless a 32-bit image carries its own alpha.
  if (hasMask && !anyAlpha) {
    for (int32_t row = 0; row < height; ++row) {
      const uint8_t* mask = p + maskAt + maskStride * static_cast<size_t>(height - 1 - row);
      for (int32_t x = 0; x < width; ++x)
        if ((mask[x / 8] >> (7 - x % 8)) & 1) out.bgra[(static_cast<size_t>(row) * width + x) * 4 + 3] = 0;
    }
  } else if (!anyAlpha) {
    // Without a mask, an alpha of 0 everywhere would leave the picture invisible, so it is made
    // opaque.
    for (size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 255;
  }
  return true;
}

}  // namespace

bool decodeIconFile(const uint8_t* data, size_t size, int preferredSize, IconImage& out) {
  if (!data || size < kDirectoryBytes || u16(data) != 0 || u16(data + 2) != 1) return false;
  size_t count = u16(data + 4);
  if (count == 0 || kDirectoryBytes + count * kEntryBytes > size) return false;
  // The preferred size first, then the others from the largest down.
  int bestSide = -1;
  size_t best = count;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kDirectoryBytes + i * kEntryBytes;
    int side = entry[0] == 0 ? kLargestSide : entry[0];
    // With 32 preferred, widths 16, 32 and 48 rank 16, 257 and 48; without a 32 the 48 wins. Among
    // equals the first stays.
    int rank = side == preferredSize ? kLargestSide + 1 : side;
    uint32_t bytes = u32(entry + 8), at = u32(entry + 12);
    // Testing the offset first keeps size - at from wrapping; the minimum of 8 bytes lets the
    // signature test below read two.
    bool inside = at < size && bytes <= size - at && bytes >= 8;
    bool png = inside && data[at] == 0x89 && data[at + 1] == 'P';
    if (inside && !png && rank > bestSide) {
      bestSide = rank;
      best = i;
    }
  }
  if (best == count) return false;
  const uint8_t* entry = data + kDirectoryBytes + best * kEntryBytes;
  return decodeBitmap(data + u32(entry + 12), u32(entry + 8), out);
}
