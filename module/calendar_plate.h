// The calendar plate of the selection and map screens: the story date from the variables "MON"
// and "DAY" as parts of "MENUITEM.GRD".
#pragma once
#include <cstdint>
#include <vector>

namespace lyre {

struct PlatePart {
  int32_t sx, sy, sw, sh;  // in the parts image
  int32_t dx, dy, dw, dh;  // on the screen
};

// The parts to draw, in order: the plate, the month's digits and sign, the day's digits and sign.
std::vector<PlatePart> calendarParts(int32_t month, int32_t day);

}  // namespace lyre
