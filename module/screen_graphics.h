// What every screen of the module does when it starts: its graphics library set to the engine's
// screen, images read through the engine, and the labels' font; and the labels themselves.
#pragma once
#include <cstdint>

namespace lyre {

void startScreenGraphics();
// A label with the engine's shadow text on the screen picture (colour 0xRRGGBB).
void drawLabel(const char* text, int32_t x, int32_t y, uint32_t colour);

}  // namespace lyre
