// The calendar plate's parts for a date.
#include <gtest/gtest.h>

#include <map>

#include "module/calendar_plate.h"

namespace {

// The source x of the parts drawn in the digit row, by destination x.
std::map<int32_t, int32_t> digitsByPlace(int32_t month, int32_t day) {
  std::map<int32_t, int32_t> digits;
  for (const lyre::PlatePart& p : lyre::calendarParts(month, day))
    if (p.sy == 240) digits[p.dx] = p.sx;
  return digits;
}

TEST(CalendarPlate, TensDigitsShowOnlyForTwoDigitValues) {
  // 12/5: the month's "1" and 2, the day's 5 without a tens digit, and both signs.
  EXPECT_EQ(digitsByPlace(12, 5), (std::map<int32_t, int32_t>{{656, 30}, {676, 60}, {696, 304}, {730, 150}, {754, 336}}));
  // 3/27: no month tens digit, the day's 2 and 7.
  EXPECT_EQ(digitsByPlace(3, 27), (std::map<int32_t, int32_t>{{676, 90}, {696, 304}, {710, 60}, {730, 210}, {754, 336}}));
  const lyre::PlatePart plate = lyre::calendarParts(1, 1).front();
  EXPECT_EQ(plate.sy, 276);
  EXPECT_EQ(plate.dx, 640);
}

}  // namespace
