// Window events become input flags: buttons, keys, the wheel and typed characters; and the
// automation's answers wait until the game has read them.
#include <gtest/gtest.h>

#include "engine/script/input_events.h"
#include "engine/script/waits.h"
#include "tests/language/language_test_support.h"
#include "engine/engine.h"

namespace {

using platform::WindowEvent;
namespace vk = platform::vk;
using InputEvents = LanguageTest;

// Builds a key release; apart from Ctrl, the keys tested here act when they are let go.
WindowEvent keyUp(int key) {
  WindowEvent e;
  e.type = WindowEvent::KeyUp;
  e.key = key;
  return e;
}
// Builds a press or a release of one mouse button; 1 is the left button and 2 the right one.
WindowEvent button(WindowEvent::Type type, int which) {
  WindowEvent e;
  e.type = type;
  e.button = which;
  return e;
}
// Builds a turn of the wheel; a positive amount is away from the player, a negative one towards
// them.
WindowEvent wheel(int amount) {
  WindowEvent e;
  e.type = WindowEvent::Wheel;
  e.wheel = amount;
  return e;
}

// One event and the flag it must raise. The flag is a pointer to a member, so a single loop can
// check a different field of InputFlags for each row.
struct FlagCase {
  const char* what;
  WindowEvent event;
  int32_t InputFlags::*flag;
};

// The automation answers a wait, and the waiting step polls once more before it reads the input:
// that poll is not a new wait, or the next action would come before the game has seen the answer.
TEST_F(InputEvents, AnAnswerTheGameHasNotReadStartsNoNewWait) {
  InputRecord& input = engine().input;
  input.clear();
  // The wait must be open before it can be answered; the check below makes sure of that.
  input.waitForPlayer(1);
  ASSERT_TRUE(input.playerIsWaiting());
  // The click is put in before the wait is marked as answered, so there is something unread when
  // the next poll comes.
  input.change([](InputFlags& f, void*) { f.click = 1; }, nullptr);
  input.playerWaitAnswered();
  EXPECT_FALSE(input.playerIsWaiting());
  // This is the extra poll of the same step; it must not open a wait again.
  input.waitForPlayer(1);
  EXPECT_FALSE(input.playerIsWaiting()) << "the click has not been read yet";
  InputSnapshot in;
  // Reading and then clearing together end the answer's life, and only then may a new wait begin.
  input.read(in);
  EXPECT_EQ(in.click, 1);
  input.clear();
  input.waitForPlayer(1);
  EXPECT_TRUE(input.playerIsWaiting()) << "read and cleared: the game waits for the next action";
  // An answer that changed nothing leaves nothing to read.
  input.playerWaitAnswered();
  input.waitForPlayer(1);
  EXPECT_TRUE(input.playerIsWaiting());
}

TEST_F(InputEvents, EachEventRaisesItsFlag) {
  // A left release has two rows because it raises both click and screenClick. Several events share
  // a flag: the right button, Escape and the Menu key all cancel, and the wheel and the Page keys
  // both move through the history.
  const FlagCase cases[] = {
      {"left release", button(WindowEvent::MouseUp, 1), &InputFlags::click},
      {"left release on the screen", button(WindowEvent::MouseUp, 1), &InputFlags::screenClick},
      {"right release", button(WindowEvent::MouseUp, 2), &InputFlags::cancel},
      {"Escape", keyUp(vk::Escape), &InputFlags::cancel},
      {"the Menu key", keyUp(vk::Apps), &InputFlags::cancel},
      {"Space", keyUp(vk::Space), &InputFlags::space},
      {"Return", keyUp(vk::Return), &InputFlags::returnKey},
      {"Backspace", keyUp(vk::Back), &InputFlags::backspace},
      {"up", keyUp(vk::Up), &InputFlags::up},
      {"down", keyUp(vk::Down), &InputFlags::down},
      {"left", keyUp(vk::Left), &InputFlags::left},
      {"right", keyUp(vk::Right), &InputFlags::right},
      {"Page Up", keyUp(vk::Prior), &InputFlags::historyBack},
      {"Page Down", keyUp(vk::Next), &InputFlags::historyForward},
      {"wheel away", wheel(1), &InputFlags::historyBack},
      {"wheel towards", wheel(-1), &InputFlags::historyForward},
  };
  for (const FlagCase& c : cases) {
    // Cleared for each row, since a flag left by the row before could otherwise satisfy this one.
    engine().input.clear();
    applyWindowEvent(c.event);
    InputFlags flags = engine().input.flags();
    EXPECT_EQ(flags.*c.flag, 1) << c.what;
  }
}

TEST_F(InputEvents, CtrlSkipsWhileHeldAndReleasesAndPressesEndSkipping) {
  WindowEvent down;
  down.type = WindowEvent::KeyDown;
  down.key = vk::Control;
  applyWindowEvent(down);
  EXPECT_EQ(engine().input.flags().skipKey, 1);
  EXPECT_EQ(engine().state.textSkipFlag.load(), 1);
  // Skip mode is switched on by hand to show that letting go of Ctrl ends it too, not only the
  // skipping by the key.
  engine().input.change([](InputFlags& f, void*) { f.skipMode = 1; }, nullptr);
  applyWindowEvent(keyUp(vk::Control));
  EXPECT_EQ(engine().input.flags().skipKey, 0);
  EXPECT_EQ(engine().input.flags().skipMode, 0);
  EXPECT_EQ(engine().state.textSkipFlag.load(), 0);

  // Skipping is set up a second time, now without Ctrl, so that only the mouse press can end it.
  // The click flag waits for the release.
  engine().input.change([](InputFlags& f, void*) { f.skipMode = 1; }, nullptr);
  engine().state.textSkipFlag.store(1);
  applyWindowEvent(button(WindowEvent::MouseDown, 1));
  EXPECT_EQ(engine().input.flags().skipMode, 0);
  EXPECT_EQ(engine().state.textSkipFlag.load(), 0);
  EXPECT_EQ(engine().input.flags().click, 0) << "a press alone is no click";
}

TEST_F(InputEvents, OnlySingleByteCharactersAreTyped) {
  WindowEvent text;
  text.type = WindowEvent::TextInput;
  text.text = sjis("a");
  applyWindowEvent(text);
  EXPECT_EQ(engine().input.flags().typedChar, 'a');
  text.text = sjis("表");  // its second byte is 0x5C, which must not count as a typed "\"
  // The flags are not cleared in between, so the earlier 'a' still standing means that neither
  // byte was taken.
  applyWindowEvent(text);
  EXPECT_EQ(engine().input.flags().typedChar, 'a');
  // The two bytes of the first character are passed over as a pair, and the single-byte one after
  // them is still typed.
  text.text = sjis("あb");
  applyWindowEvent(text);
  EXPECT_EQ(engine().input.flags().typedChar, 'b');
}

TEST_F(InputEvents, AButtonOfTheMessageWindowTakesTheClick) {
  setState(code::P, mode::Script);
  // A message window whose buttons cover everything to the right of x = 500. It is declared before
  // the object that installs it and so outlives it.
  struct Buttons : NullTextWindow {
    bool buttonClick(int x, int) override { return x > 500; }
  } buttons;
  ScopedInstall installed(engine().textWindow, buttons);
  WindowEvent release = button(WindowEvent::MouseUp, 1);
  // At 600 the window takes the release and no click flag is raised; at 100 it declines and the
  // click goes to the game.
  release.x = 600;
  applyWindowEvent(release);
  EXPECT_EQ(engine().input.flags().click, 0);
  release.x = 100;
  applyWindowEvent(release);
  EXPECT_EQ(engine().input.flags().click, 1);
}

TEST_F(InputEvents, ARightClickInAClickWaitHidesTheMessageWindow) {
  // A char array rather than a string constant, because tagWait is handed the tag in a writable
  // buffer.
  char clickWait[] = "WAIT CLICK";
  setState(code::Wait, mode::Script);
  tagWait(engine(), clickWait);
  applyWindowEvent(button(WindowEvent::MouseUp, 2));
  EXPECT_EQ(getMode(), mode::WindowHidden);
  EXPECT_EQ(engine().input.flags().cancel, 0) << "the input is cleared";

  // Drops the click wait, so that the next tagWait begins a wait of its own. The mode has to be
  // set again as well, because the first half left the window hidden.
  engine().waits.forget();
  char timedWait[] = "WAIT SPEED=1000";
  setState(code::Wait, mode::Script);
  tagWait(engine(), timedWait);
  applyWindowEvent(button(WindowEvent::MouseUp, 2));
  EXPECT_EQ(getMode(), mode::Script) << "a timed wait keeps the window";
  // With the window kept, the right click stays in the input as an ordinary cancel.
  EXPECT_EQ(engine().input.flags().cancel, 1);
}

}  // namespace
