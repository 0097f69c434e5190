/*
 * Collects what the debug panes show and carries out the changes they ask of the running game.
 * DebugTools keeps one view behind lock_; its methods replace parts of that view, and snapshot
 * hands out a copy of the whole. The refresh methods read the engine's own data before they take
 * the lock, which does not protect that data, so the game must not be changing it meanwhile. The
 * functions that assign variables or open a scenario write straight into the engine without that
 * lock, and need the same stillness.
 */
#include "engine/shell/debug_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/control_flow.h"
#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "engine/storage/resources.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// Cuts to at most `limit` bytes without leaving half a two-byte character.
std::string cutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  // The walk starts at the beginning because the second byte of a character can look like a first
  // one, so the cut point alone tells nothing. With a limit of 5 and three two-byte characters,
  // end goes 0, 2, 4 and stops, and 4 bytes are kept.
  while (end < limit) {
    size_t step = platform::isLeadByte(static_cast<uint8_t>(text[end])) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return text.substr(0, end);
}

}  // namespace

void DebugTools::addTraceLine(TraceLevel level, const std::string& text) {
  std::lock_guard guard(lock_);
  // The oldest line makes room for the new one.
  if (view_.traceLines.size() >= DebugToolsView::kMaxTraceLines) view_.traceLines.pop_front();
  view_.traceLines.push_back({level, cutText(text, DebugToolsView::kMaxTraceText)});
}

DebugToolsView DebugTools::snapshot() const {
  std::lock_guard guard(lock_);
  return view_;
}

void DebugTools::openedScenario(const char* fileName, const char* text) {
  std::lock_guard guard(lock_);
  view_.scenarioFile = fileName ? fileName : "";
  view_.scenarioText = text ? text : "";
  // The span counts offsets in the previous text and would mark a wrong place in the new one.
  view_.spanStart = view_.spanLength = 0;
  view_.scenarioChanged = false;
  // Only a scenario with a loose file can be watched; otherwise watchedFile_ is empty and
  // pollScenarioFile reports nothing.
  watchedFile_ = fileName ? looseResourcePath(fileName, resourceKind::Scenario) : std::nullopt;
  watchedTime_ = watchedFile_ ? platform::lastWriteSeconds(*watchedFile_) : std::nullopt;
}

bool DebugTools::pollScenarioFile() {
  std::lock_guard guard(lock_);
  if (!watchedFile_) return false;
  std::optional<int64_t> time = platform::lastWriteSeconds(*watchedFile_);
  // A time that cannot be read, as when the file is briefly gone, is not a change. The old time is
  // kept, so a later call still finds the difference.
  if (!time || time == watchedTime_) return false;
  // The new time is remembered, so one change is reported once.
  watchedTime_ = time;
  view_.scenarioChanged = true;
  return true;
}

void DebugTools::span(uint32_t offset, uint32_t length) {
  std::lock_guard guard(lock_);
  view_.spanStart = offset;
  view_.spanLength = length;
}

void DebugTools::refreshCallStack() {
  std::vector<std::string> entries;
  const std::vector<ReturnRecord>& calls = engine().controlFlow.subroutines;
  // Counts down so that the newest call comes first: three calls are listed as 3, 2, 1, where 1 is
  // the oldest. An entry too long for the buffer is cut.
  for (size_t i = calls.size(); i-- > 0;) {
    char line[320];
    std::snprintf(line, sizeof line, "%2zu:%s#%s", i + 1, calls[i].file.c_str(), calls[i].label.c_str());
    entries.push_back(line);
  }
  // The list is built before the lock is taken, so other threads that add trace lines wait only
  // for the move.
  std::lock_guard guard(lock_);
  view_.callStack = std::move(entries);
}

void DebugTools::refreshVariables() {
  std::vector<DebugVariableRow> rows;
  const std::set<std::string>& constants = engine().variables.constants;
  forEachVariable([&](const std::string& name, bool isString, int32_t number, const std::string& text) {
    // Constants are left out of the list.
    if (constants.count(name)) return;
    rows.push_back({name, isString, isString ? text : std::to_string(number)});
  });
  std::lock_guard guard(lock_);
  view_.variables = std::move(rows);
}

void DebugTools::refreshCharacters() {
  std::vector<CharacterEntry> characters = engine().sprites.characters();
  std::lock_guard guard(lock_);
  view_.characters = std::move(characters);
}

bool DebugTools::writeStatusReport(const std::filesystem::path& file, const std::string& timeText) const {
  std::string text = "----- " + timeText + " -----\r\n" + platform::utf8ToSjis("\r\nここまでの状況ｳｨﾝﾄﾞｳ内容\r\n");
  {
    // The lock covers only the reading of the trace lines and is released before the file is
    // written, so tracing does not wait for the disk.
    std::lock_guard guard(lock_);
    for (const DebugTraceLine& line : view_.traceLines) text += line.text + "\r\n";
  }
  return platform::writeFileSafely(file, text.data(), text.size(), "NVQInfoReport.tmp");
}

// A loaded game opens its scenario after its variables and calls are in place: all are read again.
void DebugToolsObserver::openedScenario(const char* fileName, const char* text) {
  tools_.openedScenario(fileName, text);
  tools_.refreshCallStack();
  tools_.refreshVariables();
}

bool assignDebugVariable(const std::string& name, VariableKind kind, const std::string& value) {
  // An empty value is refused for both kinds, so a string variable cannot be emptied this way.
  if (name.empty() || value.empty()) return false;
  if (kind == VariableKind::String) {
    // The name is removed from the other map first, so it never stands for a number and a string
    // at once; an assignment may thus change a variable's kind.
    engine().variables.numbers.erase(name);
    engine().variables.strings[name] = value;
    return true;
  }
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  long number = std::strtol(value.c_str(), &end, 10);
  // "12a" fails at the a. 2147483648 fails as ERANGE where long has 32 bits and by the comparison
  // where it has 64. Both happen before the maps are touched, so a refused value leaves the
  // variable as it was.
  if (*end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
  engine().variables.strings.erase(name);
  engine().variables.numbers[name] = static_cast<int32_t>(number);
  return true;
}

namespace {

bool openDebugScenario(const std::string& ref) {
  // Tried first, so that a refused reference leaves the message window, the waits and the pictures
  // alone.
  if (!setScenarioRef(ref)) return false;
  // The message window closes and takes the message font; the screen starts black.
  Engine& owner = engine();
  owner.textWindow->resetForTitle();
  owner.waits.forget();
  ScreenPictures& pictures = owner.pictures;
  for (Picture* picture : {&pictures.ScreenPicture, &pictures.BackLayer, &pictures.ScenePicture, &pictures.SnapshotPicture})
    picture->clear();
  markAll();
  setState(code::Open, mode::Script);
  return true;
}

}  // namespace

bool startDebugScenario(const std::string& fileName) {
  // A # would separate a file from a label; this start takes only a file, from its beginning.
  return !fileName.empty() && fileName.find('#') == std::string::npos && openDebugScenario(fileName);
}

bool restartDebugScenario(bool atLastLabel) {
  std::string file = engine().state.openFileName.data();
  if (file.empty()) return false;
  const std::string& label = engine().controlFlow.lastLabel;
  // For the file A.TXT the label "A.TXT#top" qualifies. "B.TXT#top" belongs to another file and
  // "A.TXT#" names no label, so both restart A.TXT from its beginning.
  bool inThisFile = label.size() > file.size() + 1 && label.compare(0, file.size() + 1, file + "#") == 0;
  return openDebugScenario(atLastLabel && inThisFile ? label : file);
}
