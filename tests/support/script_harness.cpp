/*
 * Drives the script interpreter inside a test and records what it reports. The constructor
 * configures the global engine and routes traces and errors into the harness's vectors; start()
 * then picks a scenario, and runUntilParked() plays turns until it pauses. The recorded text is
 * converted to UTF-8, so tests compare against UTF-8 strings.
 */
#include "tests/support/script_harness.h"

#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "engine/storage/resources.h"
#include "platform/clock.h"
#include "engine/engine.h"

namespace {
// The report sinks capture nothing and find their harness here, so only one harness may live at a
// time.
ScriptHarness* current = nullptr;
}

ScriptHarness::ScriptHarness(GameFixture& game, void (*registerHandlers)(), bool packageMode)
    : observing_(engine().observer, recorder_) {
  current = this;
  platform::setVirtualClock(true);
  engine().config.installFolder = game.dir();
  engine().config.packageMode = packageMode;
  engine().config.screenWidth = 640;
  engine().config.screenHeight = 480;
  ReportSinks sinks;
  sinks.traceLine = [](TraceLevel level, const std::string& text) {
    current->traces.push_back({level, utf8(text), currentReportPlace()});
  };
  sinks.error = [](int code, const std::string& text) {
    current->errors.push_back({code, utf8(text)});
    // Pushed together with the error, so the same index in both vectors means the same error.
    current->errorPlaces.push_back(currentReportPlace());
  };
  setReportSinks(sinks);
  engine().tags.names.clear();
  buildTagTable();
  if (registerHandlers) registerHandlers();
}

ScriptHarness::~ScriptHarness() {
  // The sinks go first because they dereference `current`, which is null by the end.
  setReportSinks({});
  engine().state.prepareNewRun();
  platform::setVirtualClock(false);
  current = nullptr;
}

void ScriptHarness::TypedRunRecorder::typedRun(const char* run) { harness.typedRuns.push_back(utf8(run)); }

void ScriptHarness::start(const std::string& ref) {
  engine().state.prepareNewRun();
  setScenarioRef(sjis(ref));
  setState(code::Open, mode::Script);
}

// False means either that the run ended or that the turns ran out; with maxTurns 0 no turn runs.
bool ScriptHarness::runUntilParked(int maxTurns) {
  for (int i = 0; i < maxTurns; ++i) {
    TurnResult turn = gameThreadTurn();
    if (turn == TurnResult::Paused) return true;
    if (turn == TurnResult::Ended) return false;
  }
  return false;
}

bool ScriptHarness::traced(TraceLevel level, const std::string& utf8Text) const {
  for (const TraceLine& line : traces)
    if (line.level == level && line.text == utf8Text) return true;
  return false;
}

std::vector<std::string> ScriptHarness::tracesAt(TraceLevel level) const {
  std::vector<std::string> out;
  for (const TraceLine& line : traces)
    if (line.level == level) out.push_back(line.text);
  return out;
}
