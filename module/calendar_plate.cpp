#include "module/calendar_plate.h"

namespace lyre {

namespace {

// A digit's column in the parts image; negative values show as 0.
int32_t digitX(int32_t value) { return 30 * (value < 0 ? 0 : value % 10); }

}  // namespace

std::vector<PlatePart> calendarParts(int32_t month, int32_t day) {
  std::vector<PlatePart> parts{{0, 276, 150, 90, 640, 0, 150, 90}};
  if (month > 9) parts.push_back({30, 240, 30, 32, 656, 45, 30, 32});
  parts.push_back({digitX(month), 240, 30, 30, 676, 45, 30, 32});
  parts.push_back({304, 240, 18, 32, 696, 45, 18, 30});
  if (day > 9) parts.push_back({digitX(day / 10), 240, 30, 32, 710, 45, 30, 32});
  parts.push_back({digitX(day), 240, 30, 32, 730, 45, 15, 30});
  parts.push_back({336, 240, 18, 32, 754, 45, 18, 32});
  return parts;
}

}  // namespace lyre
