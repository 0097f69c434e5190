/*
 * Carries data both ways between the debug tools and their window. showDebugView copies a snapshot
 * of the tools into the window state, and serveDebugRequests reads the request flags set in that
 * state, clears them and acts on them. Assignments, starts and restarts go ahead only while the
 * game thread is parked, which a pause request value of 2 shows. The pane placements and the
 * length of the last crash report seen are kept in the settings store between runs.
 */
#include "engine/shell/debug_panes.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/shell/window_procedure.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"

namespace {

// Indexed by pane number, so the order must match the platform's pane numbering. The prefixes are
// part of the stored key names; changing one loses the placements saved under it.
const char* const kPrefixes[platform::DebugPaneCount] = {"ctrl_", "info_", "trace_", "char_"};

std::string localTimeText() {
  platform::LocalTime now = platform::localNow();
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour, now.minute,
                now.second);
  return text;
}

void setPaused(bool on) {
  if (on) {
    // The result is dropped here; serveDebugRequests asks getPauseRequest afterwards whether the
    // thread has really parked.
    pauseGameThread(1000);
  } else {
    setPauseRequest(0);
  }
}

// A started scenario runs at once; the end of the previous run is traced.
void goOnAfterStart(platform::DebugWindowState& state) {
  // The toggle is cleared together with the request, so that the window does not show a pause
  // while the game runs.
  state.paused = false;
  setPaused(false);
  trace(TraceLevel::Error, "%s", platform::utf8ToSjis("ｹﾞｰﾑｽﾚｯﾄﾞ終了").c_str());
  trace(TraceLevel::Error, "%s", std::string(30, '-').c_str());
}

}  // namespace

void showDebugView(const DebugToolsView& view, platform::DebugWindowState& state) {
  // Each list is emptied before it is filled, so the state mirrors this view and keeps nothing of
  // an earlier one.
  state.traceLines.clear();
  for (const DebugTraceLine& line : view.traceLines) state.traceLines.push_back({static_cast<int>(line.level), line.text});
  state.scenarioFile = view.scenarioFile;
  // The text is assigned only when it differs, which spares the copy of a whole scenario when the
  // file is the same.
  if (state.scenarioText != view.scenarioText) state.scenarioText = view.scenarioText;
  state.spanStart = view.spanStart;
  state.spanLength = view.spanLength;
  state.callStack = view.callStack;
  state.variables.clear();
  for (const DebugVariableRow& row : view.variables) state.variables.push_back({row.name, row.isString, row.content});
  state.characters.clear();
  for (const CharacterEntry& entry : view.characters) state.characters.push_back({entry.x, entry.alias, entry.imageName});
  state.scenarioChanged = view.scenarioChanged;
}

std::vector<std::string> scenarioFileNames(const std::filesystem::path& installFolder) {
  std::vector<std::string> names;
  std::optional<std::filesystem::path> folder = platform::resolveGamePath(installFolder, "MES");
  // Without a MES folder the list is simply empty, and so it is when the folder cannot be opened,
  // as the iterator then starts at its end.
  if (!folder) return names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(*folder, error))
    if (entry.is_regular_file(error)) names.push_back(platform::utf8ToSjis(entry.path().filename().string()));
  std::sort(names.begin(), names.end());
  return names;
}

void serveDebugRequests(DebugTools& tools, platform::DebugWindowState& state, const std::filesystem::path& reportFolder) {
  // The toggle is handled first, so the parked check below already reflects a pause or release
  // asked for in the same call.
  if (state.pauseChanged) {
    state.pauseChanged = false;
    setPaused(state.paused);
  }
  // The engine's state changes only while the game thread is parked.
  bool parked = state.paused && getPauseRequest() == 2;
  if (state.assignRequested) {
    // The flag is cleared before the outcome is known: a refused request is dropped and not tried
    // again at the next call.
    state.assignRequested = false;
    // Exactly one of the two kinds must be chosen; with both or neither set, nothing is assigned.
    if (parked && state.stringKind != state.numberKind &&
        assignDebugVariable(state.nameField, state.stringKind ? VariableKind::String : VariableKind::Number,
                            state.valueField))
      tools.refreshVariables();
  }
  if (state.startRequested) {
    state.startRequested = false;
    // Only a successful start releases the game; after a refused file name it stays parked.
    if (parked && startDebugScenario(state.fileField)) goOnAfterStart(state);
  }
  if (tools.pollScenarioFile()) {
    std::string name = tools.snapshot().scenarioFile;
    trace(TraceLevel::Warning, "%s",
          (platform::utf8ToSjis("シナリオファイル[") + name + platform::utf8ToSjis("]が変更されました")).c_str());
    // Set here as well as in the tools' view, so the window has it without waiting for the next
    // showDebugView.
    state.scenarioChanged = true;
  }
  if (state.restartRequested) {
    state.restartRequested = false;
    // The restart is offered without the pause toggle: the game is parked for it here.
    if (!parked) parked = pauseGameThread(1000) && getPauseRequest() == 2;
    if (parked && restartDebugScenario(state.restartAtLabel)) {
      goOnAfterStart(state);
    } else if (!state.paused) {
      // The restart did not happen, so the pause requested just above is withdrawn. A game that
      // was paused by the toggle stays paused.
      setPaused(false);
    }
  }
  if (state.quitRequested) {
    state.quitRequested = false;
    // Quitting needs no parked game thread: it is only a message for the main window's queue.
    engine().mainWindowQueue.post({wm::EndRequest, 0, 0});
  }
  if (state.saveRequested) {
    state.saveRequested = false;
    // A report that cannot be written is left out.
    tools.writeStatusReport(reportFolder / "NVQInfoReport.txt", localTimeText());
  }
}

std::optional<std::string> newCrashReportLine(const std::string& settingsKey, const std::filesystem::path& reportFile,
                                              std::optional<std::filesystem::path> root) {
  std::vector<uint8_t> bytes;
  if (!platform::readWholeFile(reportFile, bytes) || bytes.empty()) return std::nullopt;
  platform::SettingsStore store(settingsKey + "\\debug", std::move(root));
  // The store keeps 32-bit numbers, so a longer file is recorded as UINT32_MAX.
  auto length = static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX));
  // Any other length counts as new, a smaller one too: with 900 stored, a file of 400 bytes is
  // reported.
  if (store.getNumber("report_seen") == length) return std::nullopt;
  // Stored before the text is examined, so a file without a usable heading is not looked at again
  // until its length changes.
  store.setNumber("report_seen", length);
  store.save();
  // The newest report: "----- TIME -----", the module's line, "ﾃﾞｰﾀ" and the signal.
  std::string text(bytes.begin(), bytes.end());
  // The dashes that close a heading are followed by the line end and not by a space, so the last
  // match is the opening of the newest heading.
  size_t heading = text.rfind("----- ");
  if (heading == std::string::npos) return std::nullopt;
  std::vector<std::string> lines;
  for (size_t at = heading; at < text.size() && lines.size() < 4;) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // 6 is the length of "----- ", which the search above guarantees at the start of this line. In
  // "----- TIME -----" the closing part is found at 10, and 10 - 6 = 4 characters give "TIME".
  size_t close = lines[0].find(" -----", 6);
  std::string time = lines[0].substr(6, close == std::string::npos ? std::string::npos : close - 6);
  std::string line = platform::utf8ToSjis("前回の実行で: ") + (lines.size() > 1 ? lines[1] : std::string());
  // A report cut short before its fourth line is named without signal and time.
  if (lines.size() > 3) line += " (" + lines[3] + ", " + time + ")";
  return line + platform::utf8ToSjis("。報告は") + platform::utf8ToSjis(reportFile.filename().string()) +
         platform::utf8ToSjis("にあります");
}

void loadDebugPlacements(const std::string& settingsKey, platform::DebugWindowState& state,
                         std::optional<std::filesystem::path> root) {
  platform::SettingsStore store(settingsKey + "\\debug", std::move(root));
  for (int pane = 0; pane < platform::DebugPaneCount; ++pane) {
    std::string prefix = kPrefixes[pane];
    auto left = store.getNumber(prefix + "left"), top = store.getNumber(prefix + "top");
    auto width = store.getNumber(prefix + "width"), height = store.getNumber(prefix + "height");
    auto show = store.getNumber(prefix + "show");
    // A partly stored placement is ignored as a whole, while a missing "show" alone counts as
    // shown.
    if (!left || !top || !width || !height) continue;
    state.panes[pane] = {static_cast<int32_t>(*left), static_cast<int32_t>(*top), static_cast<int32_t>(*width),
                         static_cast<int32_t>(*height), show.value_or(1) != 0};
  }
}

void saveDebugPlacements(const std::string& settingsKey, const platform::DebugWindowState& state,
                         std::optional<std::filesystem::path> root) {
  platform::SettingsStore store(settingsKey + "\\debug", std::move(root));
  for (int pane = 0; pane < platform::DebugPaneCount; ++pane) {
    const platform::DebugPanePlacement& place = state.panes[pane];
    // A pane without a real size is not written, so its stored placement is left as it was.
    if (place.width <= 0 || place.height <= 0) continue;
    std::string prefix = kPrefixes[pane];
    // Positions can be negative, left of or above the main screen: -8 is stored as 4294967288, and
    // the cast in loadDebugPlacements turns it back into -8.
    store.setNumber(prefix + "left", static_cast<uint32_t>(place.left));
    store.setNumber(prefix + "top", static_cast<uint32_t>(place.top));
    store.setNumber(prefix + "width", static_cast<uint32_t>(place.width));
    store.setNumber(prefix + "height", static_cast<uint32_t>(place.height));
    store.setNumber(prefix + "show", place.shown ? 1 : 0);
  }
  store.save();
}
