// What every screen of the module does when it starts: its graphics library set to the engine's
// screen, images read through the engine, and the labels' font; and the labels themselves.
#pragma once
#include <cstdint>

#include "engine/graphics/picture.h"

namespace lyre {

void startScreenGraphics();
// A label with the engine's shadow text on the screen picture (colour 0xRRGGBB).
void drawLabel(const char* text, int32_t x, int32_t y, uint32_t colour);
// Lightens the pixels of `screen` in `at` toward white by `amount` (0-256) where the part of
// `parts` at `from` (same size) is opaque, in proportion to its alpha: the look of a plate under
// the pointer. A part without alpha lightens its whole rectangle.
void lightenUnderPart(Picture& screen, const BlitRect& at, const Picture& parts, const BlitRect& from,
                      uint32_t amount);
// Lightens every pixel of `screen` in `rect` toward white by `amount` (0-256): the inside of an
// open frame under the pointer.
void lightenRect(Picture& screen, const BlitRect& rect, uint32_t amount);

}  // namespace lyre
