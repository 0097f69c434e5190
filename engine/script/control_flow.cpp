/*
 * Moves the script's reading position: to a label in the open text at once, or to another file by
 * setting the scenario reference and the code Open, which a later dispatcher step acts on. A call
 * pushes the file and label of the calling tag, and a plain RETURN pops them and jumps back to
 * that place. ON stores the two click targets that checkInterrupts tests before the dispatcher
 * looks at the command code, so a fired interrupt takes the place of that step.
 */
#include "engine/script/control_flow.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/language_texts.h"
#include "engine/script/reader.h"
#include "engine/script/waits.h"
#include "engine/core/report.h"
#include "engine/storage/message_history.h"

namespace {

constexpr size_t kReferenceLimit = 31;  // bytes of the scenario reference

// An empty text would count as armed, which is why tagOn writes a lone quote to disarm.
bool isArmed(const std::array<char, 256>& target) { return target[0] != '"'; }

// A target that names a file must fit the scenario reference; a label target always fits.
bool fitsReference(const std::string& target) { return target[0] == '#' || target.size() <= kReferenceLimit; }

// True means refused, with the error already traced; the caller has only to drop the target.
bool refuseLongTarget(const std::string& target) {
  if (fitsReference(target)) return false;
  trace(TraceLevel::Error, langmsg::TargetTooLong, target.c_str());
  return true;
}

void noteLabel(const std::string& file, const std::string& label) {
  engine().controlFlow.lastLabel = file + "#" + label;
}

// "#LABEL" moves in the current text; anything else opens that file (FILE or FILE#LABEL).
void jump(const std::string& target) {
  // With MAIN.TXT open, "#L1" is noted as MAIN.TXT#L1 and "B.TXT#L1" as it stands. A file target
  // without # leaves the last label unchanged.
  if (size_t hash = target.find('#'); hash != std::string::npos) {
    noteLabel(hash == 0 ? std::string(engine().state.openFileName.data()) : target.substr(0, hash), target.substr(hash + 1));
  }
  if (!target.empty() && target[0] == '#') {
    engine().state.readPos = findLabel(target.substr(1));
    setCommandCode(code::Next);
  } else if (setScenarioRef(target)) {
    setCommandCode(code::Open);
  } else {
    // Never open a name cut short: that could be another file.
    trace(TraceLevel::Error, langmsg::TargetTooLong, target.c_str());
    setCommandCode(code::Stopped);
  }
}

std::string readTarget(const char* value) {
  char target[256];
  readValue(value, target);
  return target;
}

}  // namespace

void interruptJump(const std::string& target) {
  engine().waits.forget();  // a wait in progress is abandoned, so the next WAIT starts afresh
  if (target[0] == '#') {
    trace(TraceLevel::Info, langmsg::InterruptTo, langmsg::LabelWord);
    noteLabel(engine().state.openFileName.data(), target.substr(1));
    engine().state.readPos = findLabel(target.substr(1));
    setCommandCode(code::Next);
  } else {
    trace(TraceLevel::Info, langmsg::InterruptTo, langmsg::FileWord);
    jump(target);
  }
  engine().input.clear();
}

int32_t tagA(Engine& engine, char* t) {
  // Set first as the default: a plain label or a refused call goes on with the next piece, while a
  // jump further down sets its own code over this one.
  setCommandCode(code::Next);
  char label[256] = "";
  if (const char* p = findKey(t, "NAME=")) readValue(p, label);
  if (label[0] != 0) noteLabel(engine.state.openFileName.data(), label);

  // When both keys are present HREF= wins, and no return record is pushed.
  if (const char* href = findKey(t, "HREF=")) {
    std::string target = readTarget(href);
    trace(TraceLevel::Info, "%s%s", langmsg::LinkTo, target.c_str());
    engine.observer->jump(target.c_str());
    jump(target);
  } else if (const char* sub = findKey(t, "SUB=")) {
    if (label[0] == 0) {
      trace(TraceLevel::Error, "%s", langmsg::SubroutineNoLabel);
    } else {
      std::string target = readTarget(sub);
      // The place to come back to, for example MAIN.TXT#L1, 11 bytes. It is checked before the
      // push, so a refused call leaves no record for a later RETURN to pop.
      std::string from = std::string(engine.state.openFileName.data()) + "#" + label;
      if (engine.controlFlow.subroutines.size() >= ControlFlowState::kMaxSubroutineDepth) {
        trace(TraceLevel::Error, langmsg::SubroutinesTooDeep, static_cast<unsigned>(ControlFlowState::kMaxSubroutineDepth));
        // The runaway calls are given up, so that a game started afresh can call again.
        engine.controlFlow.subroutines.clear();
        setCommandCode(code::Stopped);
      } else if (!refuseLongTarget(target) && !refuseLongTarget(from)) {
        // (The return must fit the scenario reference as well as the target.)
        engine.controlFlow.subroutines.push_back({engine.state.openFileName.data(), label});
        trace(TraceLevel::Info, "%s%s", langmsg::Subroutine, target.c_str());
        engine.observer->jump(target.c_str());
        jump(target);
      }
    }
  }
  // Even a plain label ends the IF state, so a jump out of a true branch does not carry that state
  // to its destination.
  engine.state.conditionState = 0;
  return 0;
}

int32_t tagReturn(Engine& engine, char* t) {
  // This form leaves the subroutine stack as it is; the newest record stays for the next plain
  // RETURN.
  if (const char* p = findKey(t, "HREF=")) {
    std::string target = readTarget(p);
    engine.observer->jump(target.c_str());
    jump(target);
  } else if (engine.controlFlow.subroutines.empty()) {
    trace(TraceLevel::Error, "%s", langmsg::ReturnWithoutCall);
    setCommandCode(code::Next);
  } else {
    auto& subroutines = engine.controlFlow.subroutines;
    // Taken out before pop_back destroys the element it lives in.
    ReturnRecord record = std::move(subroutines.back());
    subroutines.pop_back();
    std::string back = record.file + "#" + record.label;
    trace(TraceLevel::Info, "%s", langmsg::SubroutineReturn);
    engine.observer->jump(back.c_str());
    // The calling file is opened again even when it is the current one.
    jump(back);
  }
  engine.state.conditionState = 0;
  return 0;
}

int32_t tagOn(Engine& engine, char* t) {
  struct Key {
    const char* key;
    std::array<char, 256>& target;
  };
  ControlFlowState& flow = engine.controlFlow;
  for (Key k : {Key{"LBUTTONDOWN=", flow.leftTarget}, Key{"RBUTTONDOWN=", flow.rightTarget}}) {
    // A missing key keeps its target, so separate ON tags can arm the two buttons.
    const char* p = findKey(t, k.key);
    if (!p) continue;
    std::string target = readTarget(p);
    // An empty target disarms; so does one that could never be opened.
    if (target.empty() || refuseLongTarget(target)) target = "\"";
    // The text comes from a 256-byte buffer, so with its final zero it fits the array.
    std::memcpy(k.target.data(), target.c_str(), target.size() + 1);
  }
  setCommandCode(code::Next);
  return 0;
}

bool checkInterrupts() {
  InputSnapshot input;
  engine().input.read(input);
  const ControlFlowState& flow = engine().controlFlow;
  // With both inputs pending an armed left target wins; a click with the left one disarmed still
  // lets cancel be tested.
  if (input.click && isArmed(flow.leftTarget)) {
    interruptJump(flow.leftTarget.data());
  } else if (input.cancel && isArmed(flow.rightTarget)) {
    interruptJump(flow.rightTarget.data());
  } else {
    return false;
  }
  return true;
}

void returnToTitle() {
  const std::string& title = engine().controlFlow.titleScenario;
  if (title.empty()) {
    trace(TraceLevel::Warning, "%s", langmsg::NoTitle);
    engine().input.clear();
    return;
  }
  // Tested before sound, window and history are touched, so a title that does not fit leaves them
  // as they were.
  if (!setScenarioRef(title)) {
    trace(TraceLevel::Error, langmsg::TargetTooLong, title.c_str());
    engine().input.clear();
    return;
  }
  trace(TraceLevel::Info, langmsg::MenuTitleReturn, langmsg::FileWord);
  engine().soundControl->stopAllSounds();
  engine().textWindow->resetForTitle();
  clearHistory();
  engine().waits.forget();
  setState(code::Open, mode::Script);
  engine().input.clear();
}
