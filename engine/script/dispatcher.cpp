// The dispatcher: one interpreter step per call, chosen by the command code.
#include "engine/engine.h"
#include "engine/script/control_flow.h"
#include "engine/script/interpreter.h"
#include "engine/script/messages.h"
#include "engine/script/reader.h"
#include "engine/script/typing.h"
#include "engine/core/config.h"
#include "engine/core/report.h"
#include "engine/script/frame_parts.h"

#include <string>

namespace {

// Runs the handler of a tag code, a built-in one or the module's; an absent handler goes on with
// the next piece.
int32_t runHandler(uint16_t tagCode) {
  Engine& running = engine();
  char* commandBuffer = running.state.commandBuffer.data();
  // The module's handler is looked up first, so it wins over a built-in one registered for the
  // same code.
  if (ModuleTagHandler handler = moduleTagHandler(tagCode)) return handler(commandBuffer);
  if (TagHandler handler = tagHandler(tagCode)) return handler(running, commandBuffer);
  setCommandCode(code::Next);
  return 0;
}

void redrawFrameAndMarkAll() {
  engine().textWindow->redrawFrame(framePart::Window);
  markDirty(nullptr);
}

// A background transition's frame never holds the window: the window and its page are drawn over
// each frame as it is, once.
void drawWindowOverTransitionFrame() {
  TextWindow& window = *engine().textWindow;
  if (window.isOpen()) {
    window.redrawFrame(framePart::WindowOverScreen);
    window.redrawText();
  }
  markDirty(nullptr);
}

// Advances a fade by one step and leaves the command code as it is while transitionStep returns
// nonzero, so the next dispatch comes back here. The result of 1 ends the step, which lets each
// stage of the fade be presented.
int32_t runTransitionStep(uint16_t c) {
  if (c == code::CharFade) markDirty(nullptr);
  if (!engine().sceneControl->transitionStep()) setCommandCode(code::Next);
  // The code is read back instead of using the return value, so a Next set inside transitionStep
  // also leads to the closing work.
  if (getCommandCode() == code::Next) {
    if (c == code::BackgroundFade) {
      engine().sceneControl->copyScreenToBackLayer();
    } else {
      engine().textWindow->redrawFrame(framePart::Window);
    }
  }
  return 1;
}

void afterPageStep() {
  engine().state.firstTextFlag = 0;
  TextWindow& window = *engine().textWindow;
  if (window.isOpen()) {
    if (getCommandCode() == code::Next) {
      window.redrawFrame(framePart::ClickMark);
    } else {
      window.advanceClickMark();
    }
  }
  engine().sceneControl->runClickedButton(true);  // a button clicked: its link has been followed
}

}  // namespace

int32_t dispatchStep() {
  // What this step traces or reports names the scenario place it came from.
  ReportPlaceScope place(scenarioPlace);
  if (checkInterrupts()) return 0;
  uint16_t c = getCommandCode();
  int32_t result = 0;
  switch (c) {
    case code::Open:
      return readerOpen() != 0 ? 0 : 1;
    case code::Next:
      readerNext();
      return 0;
    case code::ReadText:
      engine().state.piecesRead.fetch_add(1, std::memory_order_relaxed);
      readerReadText();
      return 0;
    case code::TypeText:
      return typeTextStep();
    case code::ReadTag:
      engine().state.piecesRead.fetch_add(1, std::memory_order_relaxed);
      return readerReadTag();
    case code::Background:
    case code::Char:
      runHandler(c);
      return 1;
    case code::BackgroundFade:
    case code::CharFade:
      result = runTransitionStep(c);
      break;
    case code::EndIf:
      engine().state.conditionState = 0;
      engine().state.blockOpenedAt = UINT32_MAX;
      setCommandCode(code::Next);
      return 0;
    case code::Else:
      engine().state.conditionState = ~engine().state.conditionState & 3;
      setCommandCode(code::Next);
      return 0;
    case code::Locate: {
      runHandler(c);
      std::string markup = std::string("<") + engine().state.commandBuffer.data() + ">";
      engine().textWindow->appendPageText(markup.c_str());
      setCommandCode(code::Next);
      return 0;
    }
    case code::Comment:
      readerSkipComment();
      return 0;
    case code::Debug:
      runHandler(c);
      return 0;
    default:
      if (c >= code::ModuleTagFirst && c <= code::ModuleTagLast) return runHandler(c);
      if (c >= code::Test) {
        trace(TraceLevel::Error, "%s", msg::Stopped);
        setPauseRequest(1);
        return 1;
      }
      runHandler(c);
      result = tagEndsStep(c) ? 1 : 0;
      break;
  }
  if (c == code::P) afterPageStep();
  if (c == code::MsgOpen) redrawFrameAndMarkAll();
  if (c == code::BackgroundFade) drawWindowOverTransitionFrame();
  return result;
}
