// Choices: rows from the ALT texts, the pointer rows, the keys, the inverted highlight, the
// result variable, auto-select and a SELECT with nothing to choose.
#include <chrono>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/choice.h"
#include "engine/script/interpreter.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"
#include "tests/message/message_test_support.h"
#include "engine/engine.h"

namespace {

// The text rectangle is (26, 354, 583, 103), margin 10, rows 26 high from y 364.
constexpr int32_t kRowTop = 364, kRowHeight = 26;

// Opens the window over a black scene with all variables erased, so a result that was not stored
// reads as 0 and highlight pixels start from a known background.
class ChoiceTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    eraseAllVariables();
    paintScene(0x000000);
    tag("MSGOPEN");
  }
  int32_t result(const char* name) { return getVariable(name, nullptr); }
  void steps(int n) {
    // Stops as soon as the choice is over, so surplus steps don't run whatever command follows it.
    for (int i = 0; i < n && getCommandCode() == code::Choosing; ++i) dispatchStep();
  }
};

TEST_F(ChoiceTest, ClickingTheSecondRowOfTwoStoresTwo) {
  tag("SELECT ALT1=\"はい\" ALT3=\"いいえ\" RES=R");
  ASSERT_EQ(getCommandCode(), code::Choosing);
  EXPECT_EQ(engine().choice.count, 2) << "ALT2= is missing, so ALT3= is the second row";
  EXPECT_EQ(engine().messageWindow->pageText(), engine().messageWindow->defaultMarkup() + sjis("はい<BR>いいえ<BR>"));

  // Samples the second row before any highlight: it starts at y 364 + 26 = 390, the sample lies at
  // 393 and the pointer goes to 395.
  uint32_t before = pixel(engine().pictures.ScreenPicture, 300, kRowTop + kRowHeight + 3);
  engine().input.setPointerPosition(300, kRowTop + kRowHeight + 5);
  steps(1);
  EXPECT_EQ(engine().choice.shownRow, 1);
  EXPECT_EQ(pixel(engine().pictures.ScreenPicture, 300, kRowTop + kRowHeight + 3), before ^ 0xFFFFFFu) << "the row is inverted";

  // The pointer still rests on the row, so the click takes the highlighted one. Rows count from 0
  // inside the choice but from 1 in the result: row 1 stores 2.
  raise([](InputFlags& f) { f.click = 1; });
  steps(1);
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_EQ(result("R"), 2);
  EXPECT_TRUE(script->traced(TraceLevel::Info, "選択肢→2"));
  EXPECT_EQ(engine().choice.count, 0);
}

TEST_F(ChoiceTest, AClickAboveTheFirstRowDoesNothing) {
  tag("SELECT ALT1=\"A\" ALT2=\"B\" RES=R");
  // y 344 is above the first row at 364 and also above the text rectangle at 354. The click must
  // not fall to the nearest row.
  engine().input.setPointerPosition(300, kRowTop - 20);
  steps(2);
  raise([](InputFlags& f) { f.click = 1; });
  steps(2);
  EXPECT_EQ(getCommandCode(), code::Choosing);
  EXPECT_EQ(result("R"), 0);
}

TEST_F(ChoiceTest, UpAndDownMoveTheHighlightAndThePointerAndReturnChooses) {
  tag("SELECT ALT1=\"A\" ALT2=\"B\" ALT3=\"C\" RES=R");
  engine().input.setPointerPosition(0, 0);
  steps(1);
  raise([](InputFlags& f) { f.down = 1; });
  steps(1);
  EXPECT_EQ(engine().choice.shownRow, 0);
  int32_t x = 0, y = 0;
  engine().input.pointerPosition(x, y);
  EXPECT_EQ(x, 26 + 50) << "the pointer glides into the row, 50 pixels in";
  EXPECT_EQ(y, 354 + 10 + 13) << "to the middle of the row: the rectangle's top, the margin, half a row";
  for (int i = 0; i < 4; ++i) {
    raise([](InputFlags& f) { f.down = 1; });
    steps(1);
  }
  EXPECT_EQ(engine().choice.shownRow, 2) << "clamped at the last row";
  raise([](InputFlags& f) { f.up = 1, f.down = 1; });
  steps(1);
  EXPECT_EQ(engine().choice.shownRow, 1) << "up wins over down";
  raise([](InputFlags& f) { f.returnKey = 1; });
  steps(1);
  EXPECT_EQ(result("R"), 2);
}

// With a small font and a narrow margin the rows are lower than a fixed 18 pixels below the
// text rectangle's top: the keys still choose the row they highlight, and the pointer that glided
// there keeps it highlighted.
TEST_F(ChoiceTest, TheKeysChooseTheirRowWhateverTheRowHeight) {
  for (int size : {12, 16, 18, 26, 40}) {
    SCOPED_TRACE(size);
    tag("MSGOPEN BORDER=0");
    tag(("FONT SIZE=" + std::to_string(size)).c_str());
    tag("SELECT ALT1=\"A\" ALT2=\"B\" ALT3=\"C\" RES=R");
    engine().input.setPointerPosition(0, 0);
    steps(1);
    for (int i = 0; i < 2; ++i) {
      raise([](InputFlags& f) { f.down = 1; });
      steps(1);
    }
    steps(3);  // the pointer rests where it glided
    EXPECT_EQ(engine().choice.shownRow, 1);
    raise([](InputFlags& f) { f.returnKey = 1; });
    steps(1);
    EXPECT_EQ(result("R"), 2);
    tag("/FONT");
  }
}

TEST_F(ChoiceTest, AnInactiveWindowIgnoresThePointer) {
  tag("SELECT ALT1=\"A\" ALT2=\"B\" RES=R");
  // The pointer is put on the first row and left there. Only the active flag changes later, so the
  // highlight that then appears is due to that flag alone.
  engine().input.windowActive = 0;
  engine().input.setPointerPosition(300, kRowTop + 5);
  steps(3);
  EXPECT_EQ(engine().choice.shownRow, -1);
  engine().input.windowActive = 1;
  steps(1);
  EXPECT_EQ(engine().choice.shownRow, 0);
}

TEST_F(ChoiceTest, AutoSelectGlidesToItsRowAndClicksByItself) {
  tag("SELECT ALT1=\"A\" ALT2=\"B\" RES=R AUTOSELECT=2 SPEED=1000");
  steps(1);
  int32_t x = 0, y = 0;
  engine().input.pointerPosition(x, y);
  EXPECT_EQ(y, 354 + 10 + kRowHeight + kRowHeight / 2) << "glided to the middle of the second row";
  // The click comes from its own thread: give it time to run (a bound against a hang only).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (getCommandCode() == code::Choosing && std::chrono::steady_clock::now() < deadline) {
    steps(1);
    std::this_thread::yield();
  }
  engine().autoClicks.stopAll();
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_EQ(result("R"), 2);
}

TEST_F(ChoiceTest, SelectWithoutChoicesGoesOnAndWithoutResultStoresNothing) {
  tag("SELECT RES=R");
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_TRUE(script->traced(TraceLevel::Warning, "選択肢がありません"));

  // With RES= missing the choice can still be made and the script goes on; the lost result is
  // reported when the click arrives, not when the rows are shown.
  tag("SELECT ALT1=\"A\"");
  engine().input.setPointerPosition(300, kRowTop + 5);
  steps(1);
  raise([](InputFlags& f) { f.click = 1; });
  steps(1);
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_TRUE(script->traced(TraceLevel::Warning, "代入変数が指定されていません"));
}

TEST_F(ChoiceTest, AQuotedResultNameKeepsItsCase) {
  tag("SELECT ALT1=\"A\" RES=\"Mixed\"");
  EXPECT_EQ(engine().choice.resultName, "Mixed");
}

TEST_F(ChoiceTest, AResultNameFoundInsideAQuotedChoiceEndsAtItsQuote) {
  // The first RES= is the one inside ALT1's text; the name it gives stops at the closing quote.
  tag("SELECT ALT1=\"PRES=X\" ALT2=\"b\" RES=R");
  EXPECT_EQ(engine().choice.resultName, "X");
  engine().input.setPointerPosition(300, kRowTop + 5);
  steps(1);
  raise([](InputFlags& f) { f.click = 1; });
  steps(1);
  ASSERT_EQ(getCommandCode(), code::Next);
  EXPECT_EQ(result("X"), 1);
  EXPECT_FALSE(isVariable("X\""));
}

}  // namespace
