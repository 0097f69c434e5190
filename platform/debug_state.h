// What the debug tools window shows and what its user asked for, as plain data. The shell fills
// the shown part from the engine and carries out the requests; the window draws it and writes the
// fields and requests back. Texts are CP932 (the window converts what it draws). UI thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A pane's place inside the tools window and whether it is shown.
struct DebugPanePlacement {
  int left = 0, top = 0, width = 0, height = 0;  // width 0: the default place
  bool shown = true;
};

enum DebugPane { ControlPane, StatusPane, TracePane, CharacterPane, DebugPaneCount };

struct DebugWindowState {
  struct TraceRow {
    int level = 0;  // 0 information, 1 warning, 2 error
    std::string text;
  };
  struct VariableRow {
    std::string name;
    bool isString = false;
    std::string content;
  };
  struct CharacterRow {
    int32_t x = 0;
    std::string alias, imageName;
  };

  // Shown.
  std::vector<TraceRow> traceLines;
  std::string scenarioFile, scenarioText;
  size_t spanStart = 0, spanLength = 0;
  std::vector<std::string> callStack;  // the top entry first
  std::vector<VariableRow> variables;
  std::vector<CharacterRow> characters;
  std::vector<std::string> scenarioFiles;  // the files of the scenario folder, for "ファイル参照"
  bool scenarioChanged = false;            // the open scenario was written: the restart is offered

  // The control pane's fields, edited by the user.
  std::string fileField, nameField, valueField;
  bool stringKind = false, numberKind = false;
  bool paused = false;  // the pause toggle; the fields can be edited only while it is on

  // Requests, set by the window and cleared by the shell once carried out.
  bool pauseChanged = false, startRequested = false, assignRequested = false, quitRequested = false,
       saveRequested = false;
  bool restartRequested = false, restartAtLabel = false;  // from the start, or the last label passed

  DebugPanePlacement panes[DebugPaneCount];
};

}  // namespace platform
