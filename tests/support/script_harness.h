// Runs the interpreter in-process on a game written by GameFixture, one loop turn at a time on the
// test's own thread, with the engine clock in virtual mode, and records what it traced and typed.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/interface_slot.h"
#include "engine/core/report.h"
#include "engine/script/engine_observer.h"
#include "tests/support/game_fixture.h"

struct TraceLine {
  TraceLevel level;
  std::string text;   // UTF-8
  std::string place;  // the scenario place it came from (FILE:LINE:COL), "" when none
};

class ScriptHarness {
 public:
  // Folder mode unless `packageMode`; installs report sinks, builds the tag table and runs the
  // given registration (may be null) so that a test chooses which handlers exist.
  explicit ScriptHarness(GameFixture& game, void (*registerHandlers)() = nullptr, bool packageMode = false);
  ~ScriptHarness();

  // Resets the interpreter and sets it to open `ref` (FILE or FILE#LABEL) in mode 4.
  void start(const std::string& ref);
  // Runs loop turns until the interpreter parks (a pause it answered) or `maxTurns` have run.
  // Returns true when it parked.
  bool runUntilParked(int maxTurns = 100000);

  bool traced(TraceLevel level, const std::string& utf8Text) const;
  std::vector<std::string> tracesAt(TraceLevel level) const;

  std::vector<TraceLine> traces;
  std::vector<std::pair<int, std::string>> errors;  // code, UTF-8 text
  std::vector<std::string> errorPlaces;             // for each error, the place it came from
  std::vector<std::string> typedRuns;               // UTF-8

 private:
  struct TypedRunRecorder : NullEngineObserver {
    explicit TypedRunRecorder(ScriptHarness& harness) : harness(harness) {}
    void typedRun(const char* run) override;
    ScriptHarness& harness;
  };
  TypedRunRecorder recorder_{*this};
  ScopedInstall<EngineObserver, NullEngineObserver> observing_;
};
