/*
 * Turns window events into input flags, the text skip flag and text for the input field. Keys and
 * mouse buttons act on release, while Ctrl starts skipping when pressed and the left button stops
 * it when pressed. Each flag change goes through the input record, which wakes the waiting game
 * thread. A right click can also switch the engine mode.
 */
#include "engine/script/input_events.h"

#include "engine/engine.h"
#include "engine/script/choice.h"
#include "engine/script/text_input.h"

#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/waits.h"
#include "platform/sjis.h"

namespace {

using platform::WindowEvent;
namespace vk = platform::vk;

constexpr int kApplicationsKey = 0x5D;

// The callback is a plain function pointer and cannot capture, so the chosen member travels
// through the context. Pointing at the local parameter works because change runs the callback
// before it returns.
void raise(int32_t InputFlags::*flag) {
  engine().input.change([](InputFlags& f, void* member) { f.*(*static_cast<int32_t InputFlags::**>(member)) = 1; }, &flag);
}

void clearSkipMode() {
  engine().input.change([](InputFlags& f, void*) { f.skipMode = 0; }, nullptr);
}

void plainClick() {
  // Both click flags rise in a single change, so a reader never sees one without the other.
  engine().input.change(
      [](InputFlags& f, void*) {
        f.skipMode = 0;
        f.screenClick = 1;
        f.click = 1;
      },
      nullptr);
  engine().state.textSkipFlag.store(0);
}

void rightClick() {
  engine().input.change(
      [](InputFlags& f, void*) {
        f.cancel = 1;
        f.skipMode = 0;
      },
      nullptr);
  engine().state.textSkipFlag.store(0);
  if (getMode() != mode::Script) return;
  // A right click at a wait for the player hides the message window until the next click.
  uint16_t c = getCommandCode();
  bool menuMode1 = engine().windowHost->menuMode() == 1;
  bool clickWait = c == code::Wait && engine().waits.clickWaitActive();
  if (((c == code::P || c == code::Choosing) && menuMode1) || clickWait) {
    suspendAutoClick();
    setMode(mode::WindowHidden);
    // Drops the cancel raised above, which has already done its work by hiding the window.
    engine().input.clear();
    requestRedraw(1);
  }
}

void leftRelease(int x, int y) {
  uint16_t m = getMode();
  // A click taken by a message window button raises no flags, so it does not also advance the
  // text.
  if ((m == mode::Script || m == mode::History) && engine().textWindow->buttonClick(x, y)) return;
  plainClick();
}

void keyUp(int key) {
  // The release of any key ends skipping, Ctrl included. This comes before the switch, so Space
  // during skip mode first stops the skip and then counts as a press.
  engine().input.change(
      [](InputFlags& f, void*) {
        f.skipKey = 0;
        f.skipMode = 0;
      },
      nullptr);
  engine().state.textSkipFlag.store(0);
  switch (key) {
    case vk::Back: raise(&InputFlags::backspace); break;
    case vk::Return: raise(&InputFlags::returnKey); break;
    case vk::Space: raise(&InputFlags::space); break;
    case vk::Up: raise(&InputFlags::up); break;
    case vk::Down: raise(&InputFlags::down); break;
    case vk::Left: raise(&InputFlags::left); break;
    case vk::Right: raise(&InputFlags::right); break;
    case vk::Prior: raise(&InputFlags::historyBack); break;
    case vk::Next: raise(&InputFlags::historyForward); break;
    case vk::Escape:
    case kApplicationsKey: rightClick(); break;
    default: break;
  }
}

void typed(const std::string& text) {
  // Only single-byte characters count; both bytes of a two-byte character are passed over.
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    // For the bytes 0x82 0xA0 0x61, the first is a lead byte, so the pair is passed over and only
    // 0x61 is stored.
    if (platform::isLeadByte(byte)) {
      ++i;
      continue;
    }
    // There is one slot and no queue: a later character replaces one that has not been read yet.
    engine().input.change([](InputFlags& f, void* b) { f.typedChar = *static_cast<uint8_t*>(b); }, &byte);
  }
}

}  // namespace

void applyWindowEvent(const WindowEvent& event) {
  switch (event.type) {
    case WindowEvent::KeyDown:
      if (event.key == vk::Control) {
        engine().input.change([](InputFlags& f, void*) { f.skipKey = 1; }, nullptr);
        engine().state.textSkipFlag.store(1);
      }
      break;
    case WindowEvent::KeyUp:
      keyUp(event.key);
      break;
    case WindowEvent::TextInput:
      typed(event.text);
      engine().textInput.addResult(event.text);
      break;
    case WindowEvent::TextEditing:
      engine().textInput.setComposition(event.text);
      break;
    case WindowEvent::FocusGained:
      engine().input.windowActive.store(1);
      break;
    case WindowEvent::FocusLost:
      engine().input.windowActive.store(0);
      break;
    case WindowEvent::MouseDown:
      // Skipping stops at the press, but the click itself counts only at the release, in
      // leftRelease.
      if (event.button == 1) {
        clearSkipMode();
        engine().state.textSkipFlag.store(0);
      }
      break;
    case WindowEvent::MouseUp:
      if (event.button == 1) leftRelease(event.x, event.y);
      if (event.button == 2) rightClick();
      break;
    case WindowEvent::Wheel:
      if (event.wheel > 0) raise(&InputFlags::historyBack);
      if (event.wheel < 0) raise(&InputFlags::historyForward);
      break;
    default:
      break;
  }
}
