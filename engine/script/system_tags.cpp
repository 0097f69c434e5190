// SYSTEM, CHGMODE, FILECHK, SETTIMER, GETTIMER and DEBUG.
#include "engine/script/system_tags.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/language_texts.h"
#include "engine/script/reader.h"
#include "engine/storage/message_history.h"
#include "engine/storage/resources.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sjis.h"

namespace {

// Window messages the UI thread serves (the window procedure's numbers).
constexpr uint32_t kMsgOpenSystemMenu = 32771, kMsgWindowModeEntered = 32776;

WindowHost& host() { return *engine().windowHost; }

// The decimal digits at `p` (none: 0).
int32_t decimalAt(const char* p) { return static_cast<int32_t>(std::strtol(p, nullptr, 10)); }

// The raw text at `p` up to the next space, '>' or double quote: a variable name.
std::string rawWord(const char* p) {
  std::string word;
  // (A key found inside a quoted value, RES= in FILE="PRES=X", ends at that value's quote.)
  while (*p && *p != ' ' && *p != '>' && *p != '"') word += *p++;
  return word;
}

// The value is stored before the observer is told, so an observer that looks the variable up finds
// the new value.
void setResultVariable(const std::string& name, int32_t value) {
  setNumericVariable(name.c_str(), value);
  engine().observer->variableChanged(name.c_str());
}

// The menu items of MENUMODE=: save and load enabled in mode 1 and greyed in mode 2 (mode 0
// leaves them); the screen switch, capture, version and help greyed in mode 0 and enabled in
// modes 1 and 2. Other modes change nothing.
void applyMenuMode(int32_t mode) {
  if (host().fullScreen() || mode < 0 || mode > 2) return;
  if (mode != 0) host().setMenuItemsEnabled(mode == 1);
  host().setSystemItemsEnabled(mode != 0);
}

// "l,t,r,b": the numbers are separated by ","; the last one may end at a space.
bool readRect(const char* p, CornerRect& rect) {
  // The numbers are gathered here first, so `rect` keeps its old value when the text turns out to
  // be malformed.
  int32_t values[4];
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    // strtol leaves `end` at `p` when it finds no number. "10,,5,7" therefore fails at the second
    // value instead of reading it as 0.
    if (end == p) return false;
    values[i] = static_cast<int32_t>(v);
    p = end;
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  rect = CornerRect{values[0], values[1], values[2], values[3]};
  return true;
}

// The program named by the first argument: one that resolves inside the install folder starts
// from there, any other is looked up on the search path.
void startCommand(const std::string& line) {
  std::vector<std::string> argv = splitCommandLine(line);
  if (argv.empty()) return;
  const std::filesystem::path& install = engine().config.installFolder;
  std::filesystem::path folder;
  // Without an install folder nothing can count as inside it, and the name goes to the search path
  // unchanged.
  std::optional<std::filesystem::path> inside = install.empty() ? std::nullopt : platform::resolveGamePath(install, argv[0]);
  std::error_code error;
  // The overload with an error code reports a failed file check as false instead of throwing.
  // `folder` stays empty unless this test succeeds.
  if (inside && std::filesystem::is_regular_file(*inside, error)) {
    argv[0] = inside->string();
    folder = install;
  }
  // A program that does not start only leaves a warning; the script carries on.
  if (!platform::startProcess(argv, folder)) trace(TraceLevel::Warning, "CMD: %s", line.c_str());
}

}  // namespace

void SystemSettings::setSceneTitle(const std::string& title) {
  std::lock_guard<std::mutex> hold(lock_);
  sceneTitle_ = title;
}

std::string SystemSettings::sceneTitle() const {
  std::lock_guard<std::mutex> hold(lock_);
  // The copy is made while the lock is held, so the caller's string is not affected by a later
  // title change.
  return sceneTitle_;
}

std::string SystemSettings::caption(const std::string& gameTitle) const {
  // sceneTitle() takes the lock itself. Taking `lock_` here as well would lock a non-recursive
  // mutex twice on the same thread.
  return gameTitle + "\x81\x40" + sceneTitle();
}

// The line `a "b ""c"" d"` gives two arguments: `a` and `b "c" d`. Outside quotes, runs of spaces
// and tabs act as one separator.
std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // This must be tested before the single quote below, or the first quote of a pair would end
      // the quoted part.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        current += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      // Setting `inWord` at the opening quote makes an empty pair of quotes count as an empty
      // argument.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) args.push_back(current);
      current.clear();
      inWord = false;
    } else {
      current += c;
      inWord = true;
    }
  }
  // The last word has no separator after it and is added here. A quote left open runs to the end
  // of the line.
  if (inWord) args.push_back(current);
  return args;
}

// The keys are independent: one tag may carry several, and they take effect in the order of the
// tests below, not in the order written in the tag.
int32_t tagSystem(Engine& engine, char* t) {
  SystemSettings& system = engine.system;
  char text[256];
  if (const char* p = findKey(t, "VIEWRECT=")) {
    CornerRect rect;
    if (readRect(p, rect)) engine.state.screenRegion = rect;
  }
  if (const char* p = findKey(t, "TITLE=")) {
    // The buffer starts out as an empty string, so it is terminated before readValue gets it.
    text[0] = 0;
    readValue(p, text);
    // The title has to be stored before captionChanged, because the caption is built from the
    // stored title.
    system.setSceneTitle(text);
    host().captionChanged();
  }
  if (findKey(t, "SYSMENU")) {
    // The request is counted before the message is posted, so whoever handles the message already
    // finds it in the count.
    ++system.systemMenuRequests;
    host().post(kMsgOpenSystemMenu, 0, 0);
  }
  if (findKey(t, "LOADMENU")) setMode(mode::LoadScreen);
  if (findKey(t, "FULLSCREENMODE") && !host().fullScreen()) host().setFullScreen(true);
  if (findKey(t, "WINDOWMODE") && host().fullScreen()) {
    host().setFullScreen(false);
    platform::sleepMs(500);  // the desktop settles before the window procedure lays the window out
    host().post(kMsgWindowModeEntered, 0, 0);
  }
  if (const char* p = findKey(t, "MENUMODE=")) {
    // The mode is read as plain digits by decimalAt, not through readValue; text without digits
    // gives 0.
    system.menuMode = decimalAt(p);
    host().setMenuMode(system.menuMode);
    applyMenuMode(system.menuMode);
  }
  if (const char* p = findKey(t, "GRDCHGMODE=")) {
    engine.transitions.settings.scenario = decimalAt(p);
    host().setMenuItemsEnabled(system.menuMode != 0);
  }
  if (const char* p = findKey(t, "GMPH=")) {
    int32_t m = readValue(p, nullptr);
    // Modes above 31 have no meaning; the script goes on.
    if (m >= 0 && m <= 31) setMode(static_cast<uint16_t>(m));
  }
  if (const char* p = findKey(t, "GMPL=")) setCommandCode(static_cast<uint16_t>(readValue(p, nullptr)));
  // Only the low 8 bits are kept: a value of 300 becomes 44.
  if (const char* p = findKey(t, "SELECTBARCOLOR=")) engine.choice.highlightMask = static_cast<uint32_t>(readValue(p, nullptr)) & 0xFF;
  if (const char* p = findKey(t, "SHOWMOUSE=")) {
    bool shown = readValue(p, nullptr) != 0;
    // The host is called only on a real change, so repeating the same setting neither toggles the
    // cursor again nor moves the pointer.
    if (shown != system.cursorShown) {
      system.cursorShown = shown;
      host().showCursor(shown);
      int32_t x, y;
      // The pointer is warped to the position the input side reports, so the two agree after the
      // switch.
      engine.input.pointerPosition(x, y);
      host().warpPointer(x, y);
    }
  }
  if (const char* p = findKey(t, "HISTMSGMODE=")) engine.history.viewEnabled = readValue(p, nullptr) != 0 ? 1 : 0;
  if (findKey(t, "HISTMSGCLEAR")) clearHistory();
  if (const char* p = findKey(t, "CMD=")) {
    text[0] = 0;
    readValue(p, text);
    startCommand(text);
  }
  // In script mode the step ends with Next, which also replaces a code set by GMPL above. If
  // LOADMENU or GMPH has switched to another mode, the command code is left alone.
  if (getMode() == mode::Script) setCommandCode(code::Next);
  return 0;
}

// A missing NO, or a number outside 0 to 31, keeps the current mode and lets the script go on.
int32_t tagChgMode(Engine&, char* t) {
  const char* p = findKey(t, "NO=");
  if (!p) {
    setCommandCode(code::Next);
    return 0;
  }
  int32_t m = readValue(p, nullptr);
  if (m < 0 || m > 31) {
    setCommandCode(code::Next);
    return 0;
  }
  setMode(static_cast<uint16_t>(m));
  // Only a switch to script mode asks for the next piece; for other modes the command code stays
  // as it was.
  if (m == mode::Script) setCommandCode(code::Next);
  return 0;
}

int32_t tagFileChk(Engine&, char* t) {
  const char* file = findKey(t, "FILE=");
  const char* res = findKey(t, "RES=");
  // Both keys are needed; with either one missing no variable is written, and the script still
  // goes on.
  if (file && res) {
    char value[256] = {};
    readValue(file, value);
    // The lookup and the trace both use the upper-case name, so the case written in the script
    // makes no difference.
    std::string name = platform::upperSjis(value);
    bool seen = wasResourceRead(name);
    setResultVariable(rawWord(res), seen ? 1 : 0);
    trace(TraceLevel::Info, langmsg::FileCheck, name.c_str(), seen ? "O" : "X");
  }
  setCommandCode(code::Next);
  return 0;
}

// A key that is left out keeps its earlier setting, but the start time is renewed by every
// SETTIMER.
int32_t tagSetTimer(Engine& engine, char* t) {
  Stopwatch& watch = engine.system.stopwatch;
  if (const char* p = findKey(t, "SPEED=")) {
    uint32_t period = static_cast<uint32_t>(readValue(p, nullptr));
    // The floor of 50 ms also keeps the period from being 0, which tagGetTimer takes to mean that
    // no timer was set. SPEED=10 gives 50.
    watch.period = period < 50 ? 50 : period;
  }
  if (const char* p = findKey(t, "MAXCOUNT=")) watch.scale = static_cast<uint32_t>(readValue(p, nullptr));
  watch.start = platform::nowMs();
  setCommandCode(code::Next);
  return 0;
}

int32_t tagGetTimer(Engine& engine, char* t) {
  if (const char* res = findKey(t, "RES=")) {
    const Stopwatch& watch = engine.system.stopwatch;
    // Unsigned subtraction gives the right span even when the 32-bit clock wraps between the two
    // readings. With period 100 and scale 10, 250 ms give 2500 / 100 = 25.
    uint32_t elapsed = platform::nowMs() - watch.start;
    // Before any SETTIMER there is no period: the count stays 0.
    uint32_t count = watch.period == 0 ? 0 : (elapsed * watch.scale) / watch.period;
    setResultVariable(rawWord(res), static_cast<int32_t>(count));
  }
  setCommandCode(code::Next);
  return 0;
}

int32_t tagDebug(Engine& engine, char* t) {
  // Outside debug mode the text is not even evaluated; the tag only moves on to the next piece.
  if (engine.config.debugMode.load()) {
    if (const char* p = findKey(t, "STR=")) {
      char text[256] = {};
      readValue(p, text);
      platform::appendToFile(engine.config.installFolder / "Script_DebugReport.txt", std::string(text) + "\r\n");
    }
  }
  setCommandCode(code::Next);
  return 0;
}
