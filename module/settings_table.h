// The settings screen's fixed layout: its buttons and the groups they set, the keyboard cursor's
// moves and targets, and the font list's names and rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "module/slot_table.h"

namespace lyre {

enum class SettingGroup { MessageSpeed, Transition, Music, Voices, Effects, MessageSkip };

struct SettingButton {
  SettingGroup group;
  int32_t value;
  int32_t x, y, w, h;
  bool contains(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// In the order a click tests them.
const std::vector<SettingButton>& settingButtons();
// The button that shows a group's current value: volumes count as on when not 0; a message speed
// or transition setting without a button of its own shows the button of 0.
const SettingButton& shownButton(SettingGroup group, int32_t current);

// A group's heading on the panel, so that the player can read what the symbols set: CP932 text
// drawn with the engine's shadow text at (x, y), its top left.
struct SettingLabel {
  const char* text;
  int32_t x, y;
};
const std::vector<SettingLabel>& settingLabels();

constexpr int kFontRows = 4;
constexpr int kFontNameButton = 16, kBackButton = 23;
// The keyboard cursor (0 none, 1-23) after one direction; only the first of down, up, left, right
// that is set counts.
int moveSettingsCursor(int from, bool down, bool up, bool left, bool right, bool listOpen);
// Where the pointer goes for a position 1-23; the font name's target follows the name's length.
CursorPoint settingsCursorTarget(int position, size_t faceBytes);

// The font list's names: the faces, without those beginning with "@" or "$".
std::vector<std::string> listedFaces(const std::vector<std::string>& faces);
// A name as a list row shows it: at most 20 bytes, without a lone lead byte at the cut.
std::string rowText(const std::string& name);
// Whether the list scrolls down from `scroll` with `count` names: only while a name lies below.
bool canScrollDown(size_t scroll, size_t count);
// The list row (0-3) under a click, or -1.
int fontRowAt(int32_t x, int32_t y);

}  // namespace lyre
