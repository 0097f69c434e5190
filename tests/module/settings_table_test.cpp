// The settings screen's layout: which button shows a value, the keyboard cursor, the font list.
#include <gtest/gtest.h>

#include <cstring>

#include "module/settings_table.h"

namespace {

using lyre::SettingGroup;

// The title holds for speed and transition but not for music: speed 30 shows the button of 0 and
// transition 5 that of 0, while music 40 shows the button of 100.
TEST(SettingsTable, AValueWithoutAButtonShowsTheButtonOfZero) {
  struct Case {
    SettingGroup group;
    int32_t current, shownValue, x;
  } cases[] = {
      {SettingGroup::MessageSpeed, 30, 0, 69},   {SettingGroup::MessageSpeed, 75, 75, 292},
      {SettingGroup::Transition, 5, 0, 645},     {SettingGroup::Transition, 2, 2, 495},
      {SettingGroup::Music, 40, 100, 67},        {SettingGroup::Effects, 0, 0, 142},
      {SettingGroup::MessageSkip, 1, 1, 495},
  };
  for (const Case& c : cases) {
    const lyre::SettingButton& b = lyre::shownButton(c.group, c.current);
    EXPECT_EQ(b.value, c.shownValue) << "current " << c.current;
    // The value alone can't tell the groups apart, since speed, transition and effects each have a
    // button of 0, at x 69, 645 and 142; x proves the button came from the right group.
    EXPECT_EQ(b.x, c.x) << "current " << c.current;
  }
}

TEST(SettingsTable, AClickHitsAButtonInsideItsRectangleOnly) {
  // Relies on the speed 0 button being first in the table; reordering the table breaks this test.
  const lyre::SettingButton& speed0 = lyre::settingButtons().front();
  EXPECT_TRUE(speed0.contains(69, 142));
  // The last column and row inside: the rectangle is half-open, so x 122 hits and 123 misses, y
  // 180 hits and 181 misses.
  EXPECT_TRUE(speed0.contains(122, 180));
  EXPECT_FALSE(speed0.contains(123, 150)) << "the right edge is outside";
  EXPECT_FALSE(speed0.contains(100, 181)) << "the bottom edge is outside";
}

// The open font list changes where down leads: from 15 it goes to 17 instead of 16, and from 16 to
// 17 instead of 23. A direction with no entry leaves the cursor in place, as left from 1 and right
// from 14 do.
TEST(SettingsTable, TheKeyboardCursorFollowsItsTable) {
  struct Case {
    int from;
    bool down, up, left, right, listOpen;
    int to;
  } cases[] = {
      {0, true, false, false, false, false, 1},  {1, true, false, false, false, false, 5},
      {3, true, false, false, false, false, 6},  {15, true, false, false, false, false, 16},
      {15, true, false, false, false, true, 17}, {16, true, false, false, false, false, 23},
      {16, true, false, false, false, true, 17}, {23, false, true, false, false, false, 9},
      {11, false, false, true, false, false, 4}, {8, false, false, false, true, false, 16},
      {1, false, false, true, false, false, 1},  {4, true, true, true, true, false, 6},  // down wins
      {14, false, false, false, true, false, 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lyre::moveSettingsCursor(c.from, c.down, c.up, c.left, c.right, c.listOpen), c.to) << "from " << c.from;
  EXPECT_EQ(lyre::settingsCursorTarget(16, 12).x, 485 + 25 * 6);
  EXPECT_EQ(lyre::settingsCursorTarget(23, 0).y, 565);
}

TEST(SettingsTable, TheFontListDropsMarkedFacesAndCutsNamesWhole) {
  EXPECT_EQ(lyre::listedFaces({"@Gothic", "$Mincho", "Gothic", ""}), std::vector<std::string>{"Gothic"});
  // 23 letters are cut to 20 bytes, so the row ends at T.
  EXPECT_EQ(lyre::rowText("ABCDEFGHIJKLMNOPQRSTUVW"), "ABCDEFGHIJKLMNOPQRST");
  // Nineteen single bytes and a two-byte character: the lead byte would be the 20th, so it goes.
  const std::string name = std::string(19, 'a') + "\x82\xa0";
  EXPECT_EQ(lyre::rowText(name), std::string(19, 'a'));
  EXPECT_FALSE(lyre::canScrollDown(0, 3)) << "three names fit the four rows";
  EXPECT_FALSE(lyre::canScrollDown(0, 4));
  // Scrolling is possible while the first shown index plus the four rows is below the count: 0 + 4
  // < 5 here, but 1 + 4 is not below 5.
  EXPECT_TRUE(lyre::canScrollDown(0, 5));
  EXPECT_FALSE(lyre::canScrollDown(1, 5)) << "the last name is already shown";
  EXPECT_EQ(lyre::fontRowAt(446, 430), 0);
  EXPECT_EQ(lyre::fontRowAt(722, 530), 3);
  EXPECT_EQ(lyre::fontRowAt(723, 430), -1) << "the scroll buttons are not rows";
  EXPECT_EQ(lyre::fontRowAt(500, 531), -1);
}

}  // namespace

namespace {

// The headings stay on the panel (32, 96)-(736, 480) and cover no button, the face name (which
// starts at y 400) or the font list, at the engine's largest usual label font (26 pixels, a
// two-byte character as wide as high).
TEST(SettingsTable, TheGroupHeadingsCoverNoButton) {
  constexpr int32_t kHeight = 26;
  // Checked first because the loops below would pass without testing anything on an empty table.
  ASSERT_EQ(lyre::settingLabels().size(), 9u) << "one per group, the font, and the skip buttons' words";
  for (const lyre::SettingLabel& label : lyre::settingLabels()) {
    // Each byte counts 13 pixels, so a heading of two two-byte characters is taken as 52 wide.
    const int32_t width = static_cast<int32_t>(std::strlen(label.text)) * kHeight / 2;
    const int32_t right = label.x + width, bottom = label.y + kHeight + 1;
    EXPECT_TRUE(label.x >= 32 && label.y >= 96 && right <= 736 && bottom <= 480) << label.x << "," << label.y;
    // Two rectangles are apart when one ends at or before the other's start on either axis;
    // touching edges pass.
    for (const lyre::SettingButton& b : lyre::settingButtons())
      EXPECT_TRUE(right <= b.x || label.x >= b.x + b.w || bottom <= b.y || label.y >= b.y + b.h)
          << "heading at " << label.x << "," << label.y << " covers the button at " << b.x << "," << b.y;
    // The kept area has no right limit, so a heading to the right of the list at its height fails
    // too.
    EXPECT_TRUE(bottom <= 400 || label.x + width <= 444 || label.y >= 532) << "the face name and its list";
    for (const lyre::SettingLabel& other : lyre::settingLabels()) {
      // A heading would overlap itself. Comparing addresses works only while both loops walk the
      // same stored table, not copies of it.
      if (&other == &label) continue;
      const int32_t otherRight = other.x + static_cast<int32_t>(std::strlen(other.text)) * kHeight / 2;
      EXPECT_TRUE(right <= other.x || label.x >= otherRight || bottom <= other.y || label.y >= other.y + kHeight + 1)
          << "headings at " << label.x << "," << label.y << " and " << other.x << "," << other.y << " overlap";
    }
  }
}

}  // namespace
