// The slot table of the save and load screens: for slots 1-50 the slot file's last-write time and
// scene title, the newest slot, and the keyboard cursor's moves. Kept between screens.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace lyre {

constexpr int kSlotCount = 50, kSlotsPerPage = 10, kPageCount = 5;

struct SlotHeader {
  platform::LocalTime time{};  // year 0: an empty slot
  std::string title;           // CP932, as the slot file holds it
  bool empty() const { return time.year == 0; }
};

struct SlotTable {
  std::array<SlotHeader, kSlotCount> slots;
  int newest = -1;  // index of the slot written last; -1 without any
  int page = 0;
};

// The title between the first and the second FF FF pair of a slot file's first 256 bytes (to their
// end without a second pair); empty without a first pair.
std::string slotTitle(const uint8_t* bytes, size_t size);
// Reads "SAVEnn.DAT" of slots 1-50 in `installFolder`; on equal times the lower slot is newest.
void readSlotHeaders(const std::string& installFolder, SlotTable& table);

// The keyboard cursor (0 none, 1-5 left column, 6-10 right column, 11-15 page tabs, 16 back)
// after one direction; only the first of down, up, left, right that is set counts.
int moveCursor(int from, bool down, bool up, bool left, bool right);
struct CursorPoint {
  int32_t x, y;
};
// Where the pointer goes for a cursor position (client coordinates); position 1-16.
CursorPoint cursorTarget(int position);

}  // namespace lyre
