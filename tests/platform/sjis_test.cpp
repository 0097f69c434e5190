#include "platform/sjis.h"

#include <gtest/gtest.h>

using platform::sjisToUtf8;
using platform::upperSjis;
using platform::utf8ToSjis;

TEST(ShiftJis, ConvertsBothWaysAsCodePage932) {
  struct Case {
    const char* utf8;
    const char* cp932;
  };
  const Case cases[] = {
      {"表示", "\x95\x5C\x8E\xA6"},  // second byte 0x5C, the byte of "\"
      {"ソフト", "\x83\x5C\x83\x74\x83\x67"},
      {"能力", "\x94\x5C\x97\xCD"},
      {"\\~", "\x5C\x7E"},            // single bytes stay ASCII in code page 932
      {"～", "\x81\x60"},             // the full-width tilde, not the wave dash
      {"①Ⅰ㈱", "\x87\x40\x87\x54\x87\x8A"},  // NEC special characters
      {"ｱｲ", "\xB1\xB2"},             // half-width katakana
      {"A表B", "A\x95\x5C" "B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToSjis(c.utf8), c.cp932) << c.utf8;
    EXPECT_EQ(sjisToUtf8(c.cp932), c.utf8) << c.utf8;
  }
  // IBM extension characters decode, and what they encode to decodes to the same character.
  EXPECT_EQ(sjisToUtf8("\xFA\x5C"), "纊");
  EXPECT_EQ(sjisToUtf8("\xED\x40"), "纊");
  EXPECT_EQ(sjisToUtf8(utf8ToSjis("纊")), "纊");
}

TEST(ShiftJis, BadBytesBecomeReplacementsWithoutSwallowingTheirNeighbours) {
  EXPECT_EQ(sjisToUtf8("A\x81"), "A\xEF\xBF\xBD") << "a lead byte at the end";
  EXPECT_EQ(sjisToUtf8("\x81 B"), "\xEF\xBF\xBD B") << "a byte that cannot be a second byte decodes alone";
  EXPECT_EQ(utf8ToSjis("\x80" "A"), "?A") << "a stray continuation byte";
  EXPECT_EQ(utf8ToSjis("\xE3\x81" "A"), "?A") << "a cut-off sequence";
  EXPECT_EQ(utf8ToSjis("a😀b"), "a?b") << "a character that code page 932 lacks";
}

TEST(ShiftJis, UpperCaseLeavesSecondBytesAlone) {
  // 0x83 0x61 is a katakana whose second byte is the code of "a".
  EXPECT_EQ(upperSjis("ab\x83\x61z"), "AB\x83\x61Z");
  EXPECT_EQ(upperSjis("\x95\x5C" "a"), "\x95\x5C" "A");
}
