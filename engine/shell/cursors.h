// The mouse cursors made from the parts sheet: 32 × 32 colour images in which the sheet's
// transparent colour (its pixel at 0, 0) becomes clear, each with the hotspot that its marker
// block gives (the last pixel that is not black, row by row). The built-in message window has one
// cursor; the skinned one 4 rows of 16 animation frames.
#pragma once
#include <cstdint>
#include <vector>

class Picture;

struct CursorImage {
  static constexpr int kSize = 32;
  std::vector<uint8_t> bgra;  // kSize × kSize pixels, blue, green, red, alpha
  int hotX = 0, hotY = 0;
};

// Row r, frame f is element r × 16 + f for the skinned window; element 0 for the built-in one.
// Empty when the sheet does not hold the cursors' blocks.
std::vector<CursorImage> buildCursors(const Picture& sheet, bool skinned);
