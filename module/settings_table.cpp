/*
 * Holds the layout of the settings screen and the rules for moving about in it, apart from any
 * drawing or engine call. One button table serves both directions: a click is tested against its
 * rectangles to get a value, and shownButton turns a current value back into the button to
 * highlight. Arrow keys go through moveSettingsCursor to a numbered position, which
 * settingsCursorTarget turns into a pointer position. The remaining functions filter, shorten and
 * hit-test the rows of the font list.
 */
#include "module/settings_table.h"

#include <array>

#include "platform/sjis.h"

namespace lyre {

const std::vector<SettingButton>& settingButtons() {
  using G = SettingGroup;
  // Each row is group, value, x, y, width, height. The rectangle is both the click area and the
  // part copied from the highlight picture to the same place on the screen. Every group needs a
  // row with value 0, because shownButton falls back to it.
  static const std::vector<SettingButton> buttons{
      {G::MessageSpeed, 0, 69, 142, 54, 39},   {G::MessageSpeed, 25, 142, 142, 54, 39},
      {G::MessageSpeed, 50, 217, 142, 54, 39}, {G::MessageSpeed, 75, 292, 142, 54, 39},
      {G::Transition, 2, 495, 142, 54, 39},    {G::Transition, 1, 570, 142, 54, 39},
      {G::Transition, 0, 645, 142, 54, 39},    {G::Music, 100, 67, 247, 54, 39},
      {G::Music, 0, 142, 247, 54, 39},         {G::Voices, 100, 67, 345, 54, 39},
      {G::Voices, 0, 142, 345, 54, 39},        {G::Effects, 100, 67, 442, 54, 39},
      {G::Effects, 0, 142, 442, 54, 39},       {G::MessageSkip, 0, 495, 247, 173, 39},
      {G::MessageSkip, 1, 495, 292, 173, 39},
  };
  return buttons;
}

const std::vector<SettingLabel>& settingLabels() {
  // Above each group's buttons, left-aligned with them, saying what the buttons' order means (a
  // lower message speed is faster); the message skip's two buttons have their words beside them
  // (read text only, all text); the font's heading is above the face name.
  static const std::vector<SettingLabel> labels{
      // メッセージ速度（左ほど速い）
      {"\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x91\xac\x93\x78\x81\x69\x8d\xb6\x82\xd9\x82\xc7\x91\xac\x82\xa2\x81\x6a", 69, 111},
      // 画面効果
      {"\x89\xe6\x96\xca\x8c\xf8\x89\xca", 495, 111},
      // 音楽（左:オン　右:オフ）
      {"\x89\xb9\x8a\x79\x81\x69\x8d\xb6\x3a\x83\x49\x83\x93\x81\x40\x89\x45\x3a\x83\x49\x83\x74\x81\x6a", 67, 216},
      // ボイス（左:オン　右:オフ）
      {"\x83\x7b\x83\x43\x83\x58\x81\x69\x8d\xb6\x3a\x83\x49\x83\x93\x81\x40\x89\x45\x3a\x83\x49\x83\x74\x81\x6a", 67, 314},
      // 効果音（左:オン　右:オフ）
      {"\x8c\xf8\x89\xca\x89\xb9\x81\x69\x8d\xb6\x3a\x83\x49\x83\x93\x81\x40\x89\x45\x3a\x83\x49\x83\x74\x81\x6a", 67, 411},
      // メッセージスキップ
      {"\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x83\x58\x83\x4c\x83\x62\x83\x76", 495, 216},
      // 既読, 全て: beside the message skip's buttons
      {"\x8a\xf9\x93\xc7", 673, 253},
      {"\x91\x53\x82\xc4", 673, 298},
      // フォント
      {"\x83\x74\x83\x48\x83\x93\x83\x67", 495, 369},
  };
  return labels;
}

const SettingButton& shownButton(SettingGroup group, int32_t current) {
  const bool volume = group == SettingGroup::Music || group == SettingGroup::Voices || group == SettingGroup::Effects;
  // A volume has only an on and an off button, so any nonzero level counts as on: 40 selects the
  // button of 100.
  const int32_t shown = volume ? (current != 0 ? 100 : 0) : current;
  // Remembers the group's 0 button for a value that matches none: a message speed of 30 shows the
  // button at x 69.
  const SettingButton* zero = nullptr;
  for (const SettingButton& b : settingButtons()) {
    if (b.group != group) continue;
    if (b.value == shown) return b;
    if (b.value == 0) zero = &b;
  }
  return *zero;  // every group has a button of 0
}

namespace {

struct Move {
  int from, to;
};
// Each direction's moves; positions not listed stay. Down from 15 and 16 depends on the list.
constexpr Move kDown[] = {{0, 1},   {1, 5},   {2, 6},   {3, 6},   {4, 6},   {5, 7},   {6, 8},   {7, 9},
                          {8, 10},  {9, 23},  {10, 23}, {11, 14}, {12, 14}, {13, 14}, {14, 15}, {17, 18},
                          {18, 19}, {19, 20}, {20, 23}, {21, 22}, {22, 23}};
// 21 is not listed, so Up stays on the list's upper scroll button.
constexpr Move kUp[] = {{0, 1},   {5, 1},   {6, 2},   {7, 5},   {8, 6},   {9, 7},   {10, 8},  {14, 11},
                        {15, 14}, {16, 15}, {17, 15}, {18, 17}, {19, 18}, {20, 19}, {22, 21}, {23, 9}};
constexpr Move kLeft[] = {{0, 1},  {2, 1},   {3, 2},   {4, 3},   {6, 5},   {8, 7},  {10, 9},
                          {11, 4}, {12, 11}, {13, 12}, {14, 6},  {16, 8},  {21, 17}, {22, 19}};
constexpr Move kRight[] = {{0, 1},  {1, 2},   {2, 3},   {3, 4},   {4, 11},  {5, 6},   {6, 14},  {7, 8},  {8, 16},
                           {9, 10}, {10, 16}, {11, 12}, {12, 13}, {17, 21}, {18, 21}, {19, 22}, {20, 22}};

template <size_t N>
int moveBy(const Move (&moves)[N], int from) {
  for (const Move& m : moves)
    if (m.from == from) return m.to;
  return from;
}

// Indexed by cursor position; each point must lie inside the area that a click there should hit.
// 17 to 20 are the font list's rows, 21 and 22 its scroll buttons, 23 the back plate. The x of 16
// is 0 here because it depends on the length of the face name.
constexpr std::array<CursorPoint, 24> kTargets{{{0, 0},     {113, 171}, {186, 171}, {261, 171}, {336, 171},
                                                {111, 276}, {186, 276}, {111, 374}, {186, 374}, {111, 471},
                                                {186, 471}, {539, 171}, {614, 171}, {689, 171}, {658, 276},
                                                {658, 321}, {0, 419},   {713, 446}, {713, 471}, {713, 496},
                                                {713, 521}, {738, 472}, {738, 522}, {490, 565}}};

}  // namespace

// When several directions are set, the first of down, up, left and right wins. With the list open,
// Down from 15 or 16 enters its first row at 17; closed, it goes to 16 and then to 23.
int moveSettingsCursor(int from, bool down, bool up, bool left, bool right, bool listOpen) {
  if (down) {
    if (from == 15) return listOpen ? 17 : 16;
    if (from == 16) return listOpen ? 17 : 23;
    return moveBy(kDown, from);
  }
  if (up) return moveBy(kUp, from);
  if (left) return moveBy(kLeft, from);
  if (right) return moveBy(kRight, from);
  return from;
}

CursorPoint settingsCursorTarget(int position, size_t faceBytes) {
  // This check also guards the array index below, so kBackButton must stay under 24, the size of
  // kTargets.
  if (position < 1 || position > kBackButton) return {0, 0};
  // Counts 25 pixels for every two bytes of the name, to land near its right end: 12 bytes give
  // 485 + 25 * 6 = 635, ten pixels short of the 645 where the screen's hover area ends.
  if (position == kFontNameButton) return {485 + 25 * static_cast<int32_t>(faceBytes / 2), 419};
  return kTargets[static_cast<size_t>(position)];
}

// Order and duplicates are kept. Scroll offsets and rows index this filtered list, not the one
// passed in.
std::vector<std::string> listedFaces(const std::vector<std::string>& faces) {
  std::vector<std::string> kept;
  for (const std::string& face : faces)
    if (!face.empty() && face[0] != '@' && face[0] != '$') kept.push_back(face);
  return kept;
}

std::string rowText(const std::string& name) {
  constexpr size_t kRowBytes = 20;
  size_t end = 0;
  while (end < name.size() && end < kRowBytes) {
    const size_t length = platform::isLeadByte(static_cast<uint8_t>(name[end])) ? 2 : 1;
    // A two-byte character is never split: after 19 single bytes a lead byte would reach 21, so
    // the text stops at 19.
    if (end + length > kRowBytes) break;
    end += length;
  }
  // A lead byte at the very end of the name can put `end` one past its size; substr then stops at
  // the real end.
  return name.substr(0, end);
}

// Adding to `scroll` rather than subtracting from `count` avoids unsigned wrap-around when there
// are fewer faces than rows.
bool canScrollDown(size_t scroll, size_t count) { return scroll + kFontRows < count; }

int fontRowAt(int32_t x, int32_t y) {
  if (x < 446 || x > 722) return -1;
  // Bounds are inclusive and leave no gap: y 455 is row 0 and 456 is row 1. kFontRows must not
  // exceed these four entries. The result counts from the top visible row, so the caller adds the
  // scroll offset and checks that a face is there.
  constexpr int32_t kTop[] = {430, 456, 481, 506}, kBottom[] = {455, 480, 505, 530};
  for (int r = 0; r < kFontRows; ++r)
    if (y >= kTop[r] && y <= kBottom[r]) return r;
  return -1;
}

}  // namespace lyre
