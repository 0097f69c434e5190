// Helpers of the scenario-language tests: a clean language state per test, variable lookups, the
// trace lines as UTF-8, and running a scenario until the engine waits for the player.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/variables.h"
#include "engine/core/report.h"
#include "engine/storage/read_text_registry.h"
#include "tests/support/script_harness.h"
#include "engine/engine.h"

// Captures trace lines and errors while it lives (for tests that call handlers directly).
class TraceCapture {
 public:
  TraceCapture() {
    active() = this;
    ReportSinks sinks;
    sinks.traceLine = [](TraceLevel level, const std::string& text) { active()->lines.push_back({level, utf8(text), currentReportPlace()}); };
    sinks.error = [](int code, const std::string& text) { active()->errors.push_back({code, utf8(text)}); };
    setReportSinks(sinks);
  }
  ~TraceCapture() {
    setReportSinks({});
    active() = nullptr;
  }
  int count(TraceLevel level, const std::string& text) const {
    int n = 0;
    for (const TraceLine& line : lines) n += (line.level == level && line.text == text) ? 1 : 0;
    return n;
  }
  std::vector<TraceLine> lines;
  std::vector<std::pair<int, std::string>> errors;

 private:
  static TraceCapture*& active() {
    static TraceCapture* instance = nullptr;
    return instance;
  }
};

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { engine().readTexts.clear(); }
};

inline bool hasNumber(const std::string& name) { return engine().variables.numbers.count(sjis(name)) != 0; }
inline int32_t number(const std::string& name) {
  auto found = engine().variables.numbers.find(sjis(name));
  return found == engine().variables.numbers.end() ? INT32_MIN : found->second;
}
inline std::string text(const std::string& name) {
  auto found = engine().variables.strings.find(sjis(name));
  return found == engine().variables.strings.end() ? "<missing>" : utf8(found->second);
}

// Runs loop turns until the script waits for the player or parks; true when it waits.
inline bool runUntilWaiting(ScriptHarness& script, int maxTurns = 10000) {
  for (int i = 0; i < maxTurns; ++i) {
    if (engine().input.playerIsWaiting()) return true;
    TurnResult turn = gameThreadTurn();
    if (turn != TurnResult::Continue) return false;
  }
  (void)script;
  return engine().input.playerIsWaiting();
}

inline void giveClick() {
  engine().input.change([](InputFlags& f, void*) { f.click = 1; }, nullptr);
}
inline void giveCancel() {
  engine().input.change([](InputFlags& f, void*) { f.cancel = 1; }, nullptr);
}
