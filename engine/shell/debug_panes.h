// Between the debug tools' data and their window: what the panes show, the requests of the
// control and status panes carried out on the UI thread, and the panes' placements in the
// settings store under the game's key followed by "\debug".
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/shell/debug_tools.h"
#include "platform/debug_state.h"

// Copies what the panes show from the tools' data.
void showDebugView(const DebugToolsView& view, platform::DebugWindowState& state);

// The file names (CP932, sorted) in the game's scenario folder "MES", for the file chooser.
std::vector<std::string> scenarioFileNames(const std::filesystem::path& installFolder);

// Carries out and clears the window's requests: the pause toggle (the game thread parks at its
// next turn), the start of the file field's scenario, the assignment, the forced quit and the
// status report, written as "NVQInfoReport.txt" into `reportFolder`.
void serveDebugRequests(DebugTools& tools, platform::DebugWindowState& state, const std::filesystem::path& reportFolder);

// A crash cannot show itself in the status pane: the next debug start does. When the report file
// has grown since the last start (its length is kept under the game's debug key as
// "report_seen"), the line for the status pane that names its newest report: the module, the
// signal and the time. Nothing when there is no new report.
std::optional<std::string> newCrashReportLine(const std::string& settingsKey, const std::filesystem::path& reportFile,
                                              std::optional<std::filesystem::path> root = std::nullopt);

// The placements: ctrl_, info_, trace_ and char_ followed by left, top, width, height and show. A
// pane without all four numbers keeps its default place. `root` overrides the store's folder
// (tests).
void loadDebugPlacements(const std::string& settingsKey, platform::DebugWindowState& state,
                         std::optional<std::filesystem::path> root = std::nullopt);
void saveDebugPlacements(const std::string& settingsKey, const platform::DebugWindowState& state,
                         std::optional<std::filesystem::path> root = std::nullopt);
