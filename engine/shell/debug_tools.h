// The debug tools as data, for scenario writers in debug mode: the control pane (the scenario to
// run, the pause toggle, the variable list and the assignment fields, the forced quit), the status
// list of trace lines, the trace pane (the scenario text, the span being executed, the call stack)
// and the character list. The game thread feeds it through DebugToolsObserver and the trace sink;
// the tools window draws a copy (snapshot) on the UI thread and acts through the operations below.
// Texts are CP932.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/report.h"
#include "engine/scene/sprites.h"
#include "engine/script/engine_observer.h"

struct DebugTraceLine {
  TraceLevel level = TraceLevel::Info;
  std::string text;
};

struct DebugVariableRow {
  std::string name;
  bool isString = false;
  std::string content;  // the number in decimal, or the text
};

// What the panes show; copied whole for drawing.
struct DebugToolsView {
  static constexpr size_t kMaxTraceLines = 1024;
  static constexpr size_t kMaxTraceText = 1023;
  std::deque<DebugTraceLine> traceLines;
  std::string scenarioFile;
  std::string scenarioText;
  uint32_t spanStart = 0, spanLength = 0;
  std::vector<std::string> callStack;  // the top entry first
  std::vector<DebugVariableRow> variables;
  std::vector<CharacterEntry> characters;
  bool scenarioChanged = false;  // the open scenario's file was written since it was opened
};

class DebugTools {
 public:
  // Any thread: appends a trace line (cut to 1023 bytes); the oldest goes beyond 1024 lines.
  void addTraceLine(TraceLevel level, const std::string& text);
  DebugToolsView snapshot() const;

  // Game thread (or the UI thread while the game thread is paused): reads the engine's state.
  void openedScenario(const char* fileName, const char* text);
  void span(uint32_t offset, uint32_t length);
  void refreshCallStack();
  void refreshVariables();
  void refreshCharacters();

  // UI thread: looks at the open scenario's last-write time (one file status, cheap enough for
  // every turn of the loop). True once per change; a packed scenario is never seen to change.
  bool pollScenarioFile();

  // Writes the status list as the report file: a dated heading, then every line. False when the
  // file cannot be written.
  bool writeStatusReport(const std::filesystem::path& file, const std::string& timeText) const;

 private:
  mutable std::mutex lock_;
  DebugToolsView view_;
  std::optional<std::filesystem::path> watchedFile_;
  std::optional<int64_t> watchedTime_;
};

// The engine's notifications for the tools.
class DebugToolsObserver : public NullEngineObserver {
 public:
  explicit DebugToolsObserver(DebugTools& tools) : tools_(tools) {}
  void openedScenario(const char* fileName, const char* text) override;
  void span(uint32_t offset, uint32_t length) override { tools_.span(offset, length); }
  void jump(const char*) override { tools_.refreshCallStack(); }
  void variableChanged(const char*) override { tools_.refreshVariables(); }
  void variablesRefreshed() override { tools_.refreshVariables(); }
  void characterListChanged() override { tools_.refreshCharacters(); }

 private:
  DebugTools& tools_;
};

// The assignment of the control pane, with the game thread paused: a string variable drops a
// number of the same name and a number drops a string; a numeric value is read as a decimal
// number. False (nothing changed) for an empty name or value or a number that is not one.
enum class VariableKind { String, Number };
bool assignDebugVariable(const std::string& name, VariableKind kind, const std::string& value);

// The control pane's start, with the game thread parked: the message window closes, the screen
// pictures are cleared and the interpreter opens `fileName` (at most 31 bytes) from its start with
// the variables kept. False when the name is empty or too long.
bool startDebugScenario(const std::string& fileName);

// The control pane's restart after the open scenario changed on disk, with the game thread
// parked: the scenario is read again from its start, or from the last label passed in it when
// `atLastLabel` is set and there is one, with the variables kept, as the start above does.
bool restartDebugScenario(bool atLastLabel);
