// Text input: the length limit on whole characters, Backspace, the input method's results and
// composition, the two Returns, and the rename dialog's block.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/script/interpreter.h"
#include "engine/script/text_input.h"
#include "engine/script/variables.h"
#include "tests/message/message_test_support.h"
#include "engine/engine.h"

namespace {

// One message as the recorder got it. The block stays empty unless the message is the rename
// dialog's, since the third argument of other messages is not kept.
struct Posted {
  uint32_t message;
  uintptr_t wparam;
  std::string block;
};
// The main window: it takes over the rename dialog's block, as the window procedure does.
struct PostRecorder : NullWindowHost {
  bool post(uint32_t m, uintptr_t w, intptr_t l) override {
    std::string block;
    // The third argument is then a heap block that the receiver owns. It must hold at least
    // kRenameBlockSize bytes and come from new[], because it is copied at that fixed size, zero
    // bytes included, and freed here.
    if (m == kRenameDialogMessage) {
      char* b = reinterpret_cast<char*>(l);
      block.assign(b, kRenameBlockSize);
      delete[] b;
    }
    posted.push_back({m, w, block});
    return true;
  }
  std::vector<Posted> posted;
};

class TextInputTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    eraseAllVariables();
    tag("MSGOPEN");
  }
  void step() { dispatchStep(); }
  std::string value(const char* name) {
    char out[256];
    getVariable(name, out);
    return out;
  }
  // Declared before the two members below, which refer to it: members are built in this order and
  // destroyed in reverse. The recorder is thus in place before SetUp runs, so posts made by its
  // MSGOPEN would be recorded too.
  PostRecorder window;
  std::vector<Posted>& posted = window.posted;
  ScopedInstall<WindowHost, NullWindowHost> installed{engine().windowHost, window};
};

TEST_F(TextInputTest, LengthFourTakesTwoJapaneseCharactersAndBackspaceRemovesAWholeOne) {
  tag("INPUT RES=NAME LEN=4");
  ASSERT_EQ(getCommandCode(), code::Inputting);
  EXPECT_TRUE(script->traced(TraceLevel::Info, "最大入力文字数:4"));
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back().message, kImeNotify);
  EXPECT_EQ(posted.back().wparam, kImeOpenStatusWindow);

  // Three characters take 6 bytes in Shift-JIS. LEN= counts bytes, so 4 leaves room for the first
  // two.
  engine().textInput.addResult(sjis("あいう"));
  step();
  EXPECT_EQ(engine().textInput.field.text, sjis("あい"));
  raise([](InputFlags& f) { f.backspace = 1; });
  step();
  EXPECT_EQ(engine().textInput.field.text, sjis("あ"));
  // The remaining character takes 2 of the 4 bytes, so "xy" fits and "z" is dropped.
  engine().textInput.addResult("xyz");
  step();
  EXPECT_EQ(engine().textInput.field.text, sjis("あ") + "xy");

  raise([](InputFlags& f) { f.returnKey = 1; });
  step();
  EXPECT_EQ(getCommandCode(), code::Next) << "typed without an input method: one Return ends the input";
  EXPECT_EQ(value("NAME"), sjis("あ") + "xy");
  EXPECT_EQ(posted.back().wparam, kImeCloseStatusWindow);
  EXPECT_EQ(engine().messageWindow->textRect().w, 583) << "the text rectangle is given back";
}

// The input method composes, the player confirms the conversion with Return (the result comes),
// and only the next Return ends the input. Plain letters typed after a conversion need one.
TEST_F(TextInputTest, TheReturnThatConfirmsAConversionDoesNotEndTheInput) {
  struct Case {
    bool composedFirst;
    bool plainAfter;
    int returnsToEnd;
  } cases[] = {{true, false, 2}, {false, false, 1}, {true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "composed " << c.composedFirst << ", plain after " << c.plainAfter);
    eraseAllVariables();
    tag("INPUT RES=NAME");
    if (c.composedFirst) {
      // A step has to run while the composition is set, so that the input sees it before the
      // result arrives.
      engine().textInput.setComposition(sjis("なな"));
      step();
      engine().textInput.setComposition("");
    }
    engine().textInput.addResult(sjis("七"));
    step();
    if (c.plainAfter) {
      engine().textInput.addResult("a");
      step();
    }
    int returns = 0;
    // The bound of 3 ends the loop if the input never does; no case expects that many, so the
    // check below then fails.
    while (getCommandCode() == code::Inputting && returns < 3) {
      raise([](InputFlags& f) { f.returnKey = 1; });
      step();
      ++returns;
    }
    EXPECT_EQ(returns, c.returnsToEnd);
    EXPECT_EQ(value("NAME"), sjis("七") + (c.plainAfter ? "a" : ""));
  }
}

TEST_F(TextInputTest, ACompositionInProgressHoldsReturnAndBackspace) {
  tag("INPUT RES=NAME");
  engine().textInput.addResult("ab");
  step();
  engine().textInput.setComposition(sjis("か"));
  raise([](InputFlags& f) { f.backspace = 1; });
  step();
  EXPECT_EQ(engine().textInput.field.text, "ab");
  // Return is pressed twice because a single one could merely have been taken as the confirmation
  // of a conversion.
  raise([](InputFlags& f) { f.returnKey = 1; });
  step();
  raise([](InputFlags& f) { f.returnKey = 1; });
  step();
  EXPECT_EQ(getCommandCode(), code::Inputting);
  // The composition ends without a result here, so no Return is owed to a conversion and the next
  // one ends the input.
  engine().textInput.setComposition("");
  raise([](InputFlags& f) { f.returnKey = 1; });
  step();
  EXPECT_EQ(getCommandCode(), code::Next);
}

TEST_F(TextInputTest, TheFieldShowsTheTextWithABlinkingCursor) {
  tag("INPUT RES=\"PRE\"");
  EXPECT_EQ(engine().textInput.field.text, "PRE") << "a quoted RES= starts the input with its text";
  std::vector<std::string> shown;
  // Only the presence of both forms within eight steps is checked, not their order or the blink
  // rate.
  for (int i = 0; i < 8; ++i) {
    step();
    shown.push_back(engine().messageWindow->pageText());
  }
  EXPECT_NE(std::find(shown.begin(), shown.end(), "PRE_"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "PRE"), shown.end());
}

TEST(TextInputText, CuttingAndBackspaceNeverSplitACharacter) {
  std::string text = sjis("a高");  // 61 8D 82: the trail byte 82 looks like a lead byte
  cutToLength(text, 2);
  EXPECT_EQ(text, "a");
  // The bytes are 8D 82 61. Judged by the byte before it alone, "a" would pass for the trail byte
  // of 82, and removing that pair would leave a stray 8D.
  text = sjis("高a");
  removeLastCharacter(text);
  EXPECT_EQ(text, sjis("高"));
  removeLastCharacter(text);
  EXPECT_EQ(text, "");
  removeLastCharacter(text);
  EXPECT_EQ(text, "");
}

TEST_F(TextInputTest, TheRenameDialogGetsItsLabelsAndVariablesInOneBlock) {
  tag("VALCHGDLG INPUTMAX=10 ALT1=\"姓\" VAL1=SEI ALT2=\"名\" VAL2=MEI");
  EXPECT_EQ(getCommandCode(), code::Next);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, kRenameDialogMessage);
  EXPECT_EQ(posted[0].wparam, 10u);
  // Labels and variable names alternate, each closed by a zero byte. The block carries the name
  // SEI, not that variable's value, and what follows these four strings is not compared.
  std::string want = sjis("姓") + '\0' + "SEI" + '\0' + sjis("名") + '\0' + "MEI" + '\0';
  EXPECT_EQ(posted[0].block.substr(0, want.size()), want);
}

}  // namespace
