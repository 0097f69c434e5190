// The message boxes of the patch tool and the disc movie updater, drawn in their own window: the
// Japanese texts come out in a Japanese font, and Return and Escape give the answers the programs
// act on (Cancel in the disc prompt ends the updater).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/storage/little_endian.h"
#include "platform/message_box.h"
#include "tests/patcher/patch_test_support.h"

namespace fs = std::filesystem;

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// The pixels of a 32-bit BMP as written by the tool window, bottom row first; empty when none.
std::vector<uint8_t> pixelsOf(const fs::path& bmp, uint32_t& width) {
  std::vector<uint8_t> bytes = patch_test::readBytes(bmp);
  if (bytes.size() < 54 || bytes[0] != 'B') return {};
  width = getU32(bytes.data() + 18);
  return std::vector<uint8_t>(bytes.begin() + getU32(bytes.data() + 10), bytes.end());
}

int darkPixels(const std::vector<uint8_t>& pixels) {
  int dark = 0;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    if (pixels[i] < 80 && pixels[i + 1] < 80 && pixels[i + 2] < 80) ++dark;
  return dark;
}

class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  MessageAnswer show(const std::string& textUtf8, MessageButtons buttons, const std::string& key,
                     const fs::path& shot = {}) {
    return platform::showMessageBox(sjis("ディスクの確認"), sjis(textUtf8), MessageIcon::warning, buttons,
                                    {shot.string(), key});
  }

  GameFixture fixture;
  const fs::path work = fixture.dir();
};

TEST_F(MessageBox, TheKeysGiveTheAnswersOfItsButtons) {
  struct Case {
    MessageButtons buttons;
    const char* key;
    MessageAnswer answer;
  } cases[] = {
      {MessageButtons::retryCancel, "Return", MessageAnswer::retry},
      {MessageButtons::retryCancel, "Escape", MessageAnswer::cancel},
      {MessageButtons::ok, "Return", MessageAnswer::ok},
      {MessageButtons::ok, "Escape", MessageAnswer::ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(show("LyreのCD-ROMディスクを、ドライブにセットしてください", c.buttons, c.key), c.answer);
  }
}

TEST_F(MessageBox, JapaneseTextIsDrawnWithItsOwnGlyphsAndTheBoxFitsIt) {
  // A font without Japanese glyphs draws each of them as "?": the two boxes would be the same.
  ASSERT_EQ(show("ディスク", MessageButtons::ok, "Return", work / "kana.bmp"), MessageAnswer::ok);
  ASSERT_EQ(show("????", MessageButtons::ok, "Return", work / "ascii.bmp"), MessageAnswer::ok);
  uint32_t kanaWidth = 0, asciiWidth = 0;
  std::vector<uint8_t> kana = pixelsOf(work / "kana.bmp", kanaWidth);
  std::vector<uint8_t> ascii = pixelsOf(work / "ascii.bmp", asciiWidth);
  ASSERT_FALSE(kana.empty()) << "the box was drawn";
  ASSERT_FALSE(ascii.empty());
  EXPECT_GT(darkPixels(kana), 50) << "the text is drawn";
  EXPECT_NE(kana, ascii) << "the Japanese characters have glyphs of their own";

  // The longest message of the tools fits its box on one line per line of text.
  const char* longest = "一時ファイルの作成に失敗しました\n書き込み禁止のディスクではないか、空き容量があるか確認してください";
  ASSERT_EQ(show(longest, MessageButtons::ok, "Return", work / "long.bmp"), MessageAnswer::ok);
  uint32_t longWidth = 0;
  ASSERT_FALSE(pixelsOf(work / "long.bmp", longWidth).empty());
  EXPECT_GT(longWidth, kanaWidth + 300) << "a box as wide as its text";

  // A name of a thousand bytes from a broken patch is folded into a box that fits a screen.
  ASSERT_EQ(show("差分対象のファイル(" + std::string(1000, 'X') + ")が見つかりません", MessageButtons::ok, "Return",
                 work / "name.bmp"),
            MessageAnswer::ok);
  uint32_t nameWidth = 0;
  ASSERT_FALSE(pixelsOf(work / "name.bmp", nameWidth).empty());
  EXPECT_LE(nameWidth, 800u);
}

}  // namespace
