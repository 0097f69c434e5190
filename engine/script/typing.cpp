#include "engine/script/typing.h"

#include "engine/script/debug_reports.h"
#include "engine/script/hooks.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/messages.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "platform/sjis.h"

int32_t typeTextStep() {
  InputSnapshot input;
  readInput(input);
  uint32_t now = platform::nowMs();
  if (!gEngine.lastCharTimeTaken) {
    gEngine.lastCharTime = now;
    gEngine.lastCharTimeTaken = true;
  }
  if (input.advance) {
    gEngine.textSkipFlag = 1;
  } else {
    uint32_t delay = gHooks.charDelay ? gHooks.charDelay() : 0;
    uint32_t elapsed = now - gEngine.lastCharTime;
    if (elapsed < delay) {
      // Sleep until the next character is due instead of spinning through loop turns; input that
      // arrives meanwhile wakes the wait at once, so what the player sees is the same.
      waitForInput(delay - elapsed);
      return 1;
    }
  }
  gEngine.lastCharTime = now;

  const char* run = gEngine.commandBuffer.data();
  for (;;) {
    const char* ch = run + gEngine.typingOffset;
    if (*ch == 0) {
      reportTypedRun(run);
      gEngine.typingOffset = 0;
      setCommandCode(code::Next);
      break;
    }
    int length = (platform::isLeadByte(static_cast<uint8_t>(ch[0])) && ch[1] != 0) ? 2 : 1;
    if (gHooks.typeCharacter && gHooks.typeCharacter(ch, length, ch + length)) trace(2, msg::PageOverflow, run);
    gEngine.typingOffset += static_cast<uint32_t>(length);
    if (!gEngine.textSkipFlag) break;
  }
  if (gHooks.storeTextPosition) gHooks.storeTextPosition();
  return (gEngine.textSkipFlag || gEngine.typingOffset != 0) ? 1 : 0;
}
