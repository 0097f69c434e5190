#include "engine/script/typing.h"

#include "engine/engine.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/messages.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "platform/sjis.h"

int32_t typeTextStep() {
  InputSnapshot input;
  engine().input.read(input);
  uint32_t now = platform::nowMs();
  if (!engine().state.lastCharTimeTaken) {
    engine().state.lastCharTime = now;
    engine().state.lastCharTimeTaken = true;
  }
  if (input.advance) {
    engine().state.textSkipFlag = 1;
  } else {
    uint32_t delay = engine().textWindow->charDelay();
    uint32_t elapsed = now - engine().state.lastCharTime;
    if (elapsed < delay) {
      // Sleep until the next character is due instead of spinning through loop turns; input that
      // arrives meanwhile wakes the wait at once, so what the player sees is the same.
      engine().input.waitForInput(delay - elapsed);
      return 1;
    }
  }
  engine().state.lastCharTime = now;

  const char* run = engine().state.commandBuffer.data();
  for (;;) {
    const char* ch = run + engine().state.typingOffset;
    if (*ch == 0) {
      engine().observer->typedRun(run);
      engine().state.typingOffset = 0;
      engine().state.runOverflowTraced = false;
      setCommandCode(code::Next);
      break;
    }
    int length = (platform::isLeadByte(static_cast<uint8_t>(ch[0])) && ch[1] != 0) ? 2 : 1;
    // A run that falls below the window, by a wrap or after a line break, is traced once.
    if (engine().textWindow->typeCharacter(ch, length, ch + length) && !engine().state.runOverflowTraced) {
      trace(TraceLevel::Error, msg::PageOverflow, run);
      engine().state.runOverflowTraced = true;
    }
    engine().state.typingOffset += static_cast<uint32_t>(length);
    if (!engine().state.textSkipFlag) break;
  }
  return (engine().state.textSkipFlag || engine().state.typingOffset != 0) ? 1 : 0;
}
