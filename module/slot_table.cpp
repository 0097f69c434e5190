/*
 * Reads each save slot's write time and title from its file, and moves the keyboard cursor of the
 * save and load pages. readSlotHeaders refills the caller's SlotTable, taking titles through
 * slotTitle, but leaves the page to the caller. moveCursor and cursorTarget keep no state: the
 * caller holds the position and passes it in.
 */
#include "module/slot_table.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/files.h"

namespace lyre {

namespace {
constexpr size_t kHeaderBytes = 256;

// Returns size when there is no pair, also when from is already at or past the end.
size_t findPair(const uint8_t* bytes, size_t size, size_t from) {
  for (size_t i = from; i + 1 < size; ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xFF) return i;
  return size;
}
}  // namespace

std::string slotTitle(const uint8_t* bytes, size_t size) {
  size = std::min(size, kHeaderBytes);
  const size_t first = findPair(bytes, size, 0);
  if (first >= size) return {};
  // A title cut off by the end of the header runs to its end.
  const size_t second = findPair(bytes, size, first + 2);
  // With pairs at 4 and 10 the title is the 10 - 4 - 2 = 4 bytes from 6 to 9. A first pair in the
  // last two bytes gives length 0.
  return std::string(reinterpret_cast<const char*>(bytes) + first + 2, second - first - 2);
}

void readSlotHeaders(const std::string& installFolder, SlotTable& table) {
  table.newest = -1;
  int64_t newestTime = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    SlotHeader& slot = table.slots[static_cast<size_t>(i)];
    // Cleared before the file is looked at, so that each continue below leaves an empty slot and
    // not the previous read's data.
    slot = SlotHeader{};
    slot.time.year = 0;
    char name[16];
    std::snprintf(name, sizeof name, "SAVE%02u.DAT", static_cast<unsigned>(i + 1));
    auto path = platform::resolveGamePath(installFolder, name);
    if (!path) continue;
    auto written = platform::lastWriteSeconds(*path);
    std::vector<uint8_t> bytes;
    if (!written || !platform::readWholeFile(*path, bytes)) continue;
    slot.time = platform::localTimeAt(*written);
    slot.title = slotTitle(bytes.data(), bytes.size());
    // The first readable file is taken whatever its time; after that only a strictly later one
    // replaces it.
    if (table.newest < 0 || *written > newestTime) {
      table.newest = i;
      newestTime = *written;
    }
  }
}

// The columns lead into the tab row: down from 5 goes to 11 and from 10 to 14, and up from those
// two goes back. Moves without a neighbour return the position unchanged.
int moveCursor(int from, bool down, bool up, bool left, bool right) {
  if (down) {
    if (from == 0) return 1;
    if ((from >= 1 && from <= 4) || (from >= 6 && from <= 9)) return from + 1;
    if (from == 5) return 11;
    if (from == 10) return 14;
    if (from >= 11 && from <= 16) return 16;
    return from;
  }
  if (up) {
    if (from == 0 || from == 1) return 1;
    if ((from >= 2 && from <= 5) || (from >= 7 && from <= 10)) return from - 1;
    if (from >= 11 && from <= 13) return 5;
    if (from == 14 || from == 15) return 10;
    if (from == 16) return 11;
    return from;
  }
  if (left) {
    if (from == 0) return 1;
    if (from >= 6 && from <= 10) return from - 5;
    if (from >= 12 && from <= 15) return from - 1;
    return from;
  }
  if (right) {
    if (from == 0) return 1;
    if (from >= 1 && from <= 5) return from + 5;
    if (from >= 11 && from <= 14) return from + 1;
    return from;
  }
  return from;
}

CursorPoint cursorTarget(int position) {
  static constexpr int32_t kRowY[] = {153, 217, 281, 345, 409};
  if (position >= 1 && position <= 5) return {340, kRowY[position - 1]};
  if (position >= 6 && position <= 10) return {640, kRowY[position - 6]};
  // Position 13, the third tab, gives x = 148 * 3 = 444.
  if (position >= 11 && position <= 15) return {148 * (position - 10), 476};
  return {490, 565};
}

}  // namespace lyre
