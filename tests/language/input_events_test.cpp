// Window events become input flags: buttons, keys, the wheel and typed characters; and the
// automation's answers wait until the game has read them.
#include <gtest/gtest.h>

#include "engine/script/hooks.h"
#include "engine/script/input_events.h"
#include "engine/script/waits.h"
#include "tests/language/language_test_support.h"

namespace {

using platform::WindowEvent;
namespace vk = platform::vk;
using InputEvents = LanguageTest;

WindowEvent keyUp(int key) {
  WindowEvent e;
  e.type = WindowEvent::KeyUp;
  e.key = key;
  return e;
}
WindowEvent button(WindowEvent::Type type, int which) {
  WindowEvent e;
  e.type = type;
  e.button = which;
  return e;
}
WindowEvent wheel(int amount) {
  WindowEvent e;
  e.type = WindowEvent::Wheel;
  e.wheel = amount;
  return e;
}

struct FlagCase {
  const char* what;
  WindowEvent event;
  int32_t InputFlags::*flag;
};

// The automation answers a wait, and the waiting step polls once more before it reads the input:
// that poll is not a new wait, or the next action would come before the game has seen the answer.
TEST_F(InputEvents, AnAnswerTheGameHasNotReadStartsNoNewWait) {
  clearInput();
  waitForPlayer(1);
  ASSERT_TRUE(playerIsWaiting());
  giveClick();
  playerWaitAnswered();
  EXPECT_FALSE(playerIsWaiting());
  waitForPlayer(1);
  EXPECT_FALSE(playerIsWaiting()) << "the click has not been read yet";
  InputSnapshot in;
  readInput(in);
  EXPECT_EQ(in.click, 1);
  clearInput();
  waitForPlayer(1);
  EXPECT_TRUE(playerIsWaiting()) << "read and cleared: the game waits for the next action";
  // An answer that changed nothing leaves nothing to read.
  playerWaitAnswered();
  waitForPlayer(1);
  EXPECT_TRUE(playerIsWaiting());
}

TEST_F(InputEvents, EachEventRaisesItsFlag) {
  const FlagCase cases[] = {
      {"left release", button(WindowEvent::MouseUp, 1), &InputFlags::click},
      {"left release on the screen", button(WindowEvent::MouseUp, 1), &InputFlags::screenClick},
      {"right release", button(WindowEvent::MouseUp, 2), &InputFlags::cancel},
      {"Escape", keyUp(vk::Escape), &InputFlags::cancel},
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
    clearInput();
    applyWindowEvent(c.event);
    InputFlags flags = inputFlags();
    EXPECT_EQ(flags.*c.flag, 1) << c.what;
  }
}

TEST_F(InputEvents, CtrlSkipsWhileHeldAndReleasesAndPressesEndSkipping) {
  WindowEvent down;
  down.type = WindowEvent::KeyDown;
  down.key = vk::Control;
  applyWindowEvent(down);
  EXPECT_EQ(inputFlags().skipKey, 1);
  EXPECT_EQ(gEngine.textSkipFlag.load(), 1);
  changeInput([](InputFlags& f, void*) { f.skipMode = 1; }, nullptr);
  applyWindowEvent(keyUp(vk::Control));
  EXPECT_EQ(inputFlags().skipKey, 0);
  EXPECT_EQ(inputFlags().skipMode, 0);
  EXPECT_EQ(gEngine.textSkipFlag.load(), 0);

  changeInput([](InputFlags& f, void*) { f.skipMode = 1; }, nullptr);
  gEngine.textSkipFlag.store(1);
  applyWindowEvent(button(WindowEvent::MouseDown, 1));
  EXPECT_EQ(inputFlags().skipMode, 0);
  EXPECT_EQ(gEngine.textSkipFlag.load(), 0);
  EXPECT_EQ(inputFlags().click, 0) << "a press alone is no click";
}

TEST_F(InputEvents, OnlySingleByteCharactersAreTyped) {
  WindowEvent text;
  text.type = WindowEvent::TextInput;
  text.text = sjis("a");
  applyWindowEvent(text);
  EXPECT_EQ(inputFlags().typedChar, 'a');
  text.text = sjis("表");  // its second byte is 0x5C, which must not count as a typed "\"
  applyWindowEvent(text);
  EXPECT_EQ(inputFlags().typedChar, 'a');
  text.text = sjis("あb");
  applyWindowEvent(text);
  EXPECT_EQ(inputFlags().typedChar, 'b');
}

TEST_F(InputEvents, AButtonOfTheMessageWindowTakesTheClick) {
  setState(code::P, mode::Script);
  gWindowEventHooks.windowButtonClick = [](int x, int) { return x > 500; };
  WindowEvent release = button(WindowEvent::MouseUp, 1);
  release.x = 600;
  applyWindowEvent(release);
  EXPECT_EQ(inputFlags().click, 0);
  release.x = 100;
  applyWindowEvent(release);
  gWindowEventHooks.windowButtonClick = nullptr;
  EXPECT_EQ(inputFlags().click, 1);
}

TEST_F(InputEvents, ARightClickInAClickWaitHidesTheMessageWindow) {
  char clickWait[] = "WAIT CLICK";
  gHooks.clickWaitActive = clickWaitActive;
  setState(code::Wait, mode::Script);
  tagWait(clickWait);
  applyWindowEvent(button(WindowEvent::MouseUp, 2));
  EXPECT_EQ(getMode(), mode::WindowHidden);
  EXPECT_EQ(inputFlags().cancel, 0) << "the input is cleared";

  resetWaitState();
  char timedWait[] = "WAIT SPEED=1000";
  setState(code::Wait, mode::Script);
  tagWait(timedWait);
  applyWindowEvent(button(WindowEvent::MouseUp, 2));
  gHooks.clickWaitActive = nullptr;
  EXPECT_EQ(getMode(), mode::Script) << "a timed wait keeps the window";
  EXPECT_EQ(inputFlags().cancel, 1);
  resetWaitState();
  setState(code::Next, mode::Script);
}

}  // namespace
