#include "engine/script/choice.h"

#include <algorithm>
#include <cstdio>

#include "engine/script/hooks.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "engine/storage/message_history.h"
#include "platform/clock.h"

MessageWindowAccess gWindowAccess;
std::atomic<int32_t> gWindowActive{1};
std::atomic<uint32_t> gChoiceHighlightMask{7};
ChoiceState gChoice;

namespace {

// "選択肢→%d"
constexpr const char* kChosen = "\x91\x49\x91\xf0\x8e\x88\x81\xa8%d";
// "代入変数が指定されていません"
constexpr const char* kNoChoiceVariable =
    "\x91\xe3\x93\xfc\x95\xcf\x90\x94\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
// "選択肢がありません"
constexpr const char* kNoChoices = "\x91\x49\x91\xf0\x8e\x88\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

// The pointer is polled for the highlight this often while nothing else arrives; pointer motion
// raises no input flag, so the wait cannot sleep until the next event alone.
constexpr uint32_t kPointerPollMs = 25;
constexpr uint32_t kInactivePollMs = 100;
constexpr int32_t kGlideSpeed = 2000;

struct RowGeometry {
  int32_t x = 0, y = 0, w = 0, h = 0, margin = 0, line = 1;
};

RowGeometry geometry() {
  RowGeometry g;
  if (gWindowAccess.textRect) gWindowAccess.textRect(g.x, g.y, g.w, g.h);
  if (gWindowAccess.margin) g.margin = gWindowAccess.margin();
  if (gWindowAccess.lineHeight) g.line = std::max(gWindowAccess.lineHeight(), 1);
  return g;
}

void invertRow(int32_t row) {
  if (row < 0 || row >= gChoice.count || !gWindowAccess.invert) return;
  RowGeometry g = geometry();
  gWindowAccess.invert(g.x + g.margin, g.y + g.margin + row * g.line, g.w - 2 * g.margin, g.line,
                       gChoiceHighlightMask.load());
}

void markTextRect() {
  RowGeometry g = geometry();
  CornerRect r{g.x, g.y, g.x + g.w, g.y + g.h};
  markDirty(&r);
}

void glideToRow(int32_t row) {
  RowGeometry g = geometry();
  int32_t px = 0, py = 0;
  pointerPosition(px, py);
  int32_t low = g.x + 50, high = g.x + g.w - 50;
  int32_t x = std::max(low, std::min(px, high));
  glidePointer(x, g.y + row * g.line + 18, kGlideSpeed, nullptr, nullptr);
}

}  // namespace

std::string readVariableName(const char* tagText, const char* key) {
  const char* p = findKey(tagText, key);
  if (!p) return {};
  const char* end;
  if (*p == '"') {
    ++p;
    end = p;
    while (*end && *end != '"' && *end != ' ') ++end;
  } else {
    end = p;
    while (*end && *end != ' ' && *end != '>') ++end;
  }
  return std::string(p, std::min<size_t>(static_cast<size_t>(end - p), 255));
}

int32_t tagSelect(char* tagText) {
  resetChoice();
  char key[] = "ALT1=";
  for (char n = '1'; n <= '9'; ++n) {
    key[3] = n;
    const char* p = findKey(tagText, key);
    if (!p) continue;
    char text[256];
    readValue(p, text);
    gChoice.texts.emplace_back(text);
    if (gHooks.appendPageText) {
      gHooks.appendPageText(text);
      gHooks.appendPageText("<BR>");
    }
  }
  if (const char* p = findKey(tagText, "AUTOSELECT=")) {
    gChoice.autoSelect = readValue(p, nullptr);
    if (const char* s = findKey(tagText, "SPEED=")) gSelectClickDelay = readValue(s, nullptr);
  }
  gChoice.resultName = readVariableName(tagText, "RES=");

  if (gChoice.texts.empty()) {
    // Nothing to choose from: go on rather than wait for a choice that cannot be made.
    trace(1, "%s", kNoChoices);
    resetChoice();
    setCommandCode(code::Next);
    return 1;
  }
  RowGeometry g = geometry();
  for (size_t row = 0; row < gChoice.texts.size(); ++row) {
    if (gWindowAccess.setTextPosition) gWindowAccess.setTextPosition(0, static_cast<int32_t>(row) * g.line);
    if (gWindowAccess.drawText) gWindowAccess.drawText(gChoice.texts[row].c_str());
  }
  markDirty(nullptr);
  setCommandCode(code::Choosing);
  clearInput();
  gChoice.count = static_cast<int32_t>(gChoice.texts.size());
  return 1;
}

int32_t choiceStep(char*) {
  if (gChoice.count <= 0) {
    setCommandCode(code::Next);
    return 1;
  }
  if (!gWindowActive.load()) {
    // Take the highlight off as well, so that the next one does not leave two rows inverted.
    if (gChoice.shownRow >= 0) {
      invertRow(gChoice.shownRow);
      markTextRect();
    }
    gChoice.shownRow = -1;
    gChoice.selectedRow = 0;
    waitForPlayer(kInactivePollMs);
    return 1;
  }
  InputSnapshot in;
  readInput(in);
  bool click = in.click && gChoice.shownRow != -1;

  RowGeometry g = geometry();
  if (in.y < g.y + g.margin) {
    gChoice.selectedRow = -1;
  } else if (in.y >= g.y + g.margin + gChoice.count * g.line) {
    gChoice.selectedRow = gChoice.count;
  } else if (in.x > g.x && in.x < g.x + g.w) {
    gChoice.selectedRow = (in.y - g.y - g.margin) / g.line;
  }

  if (gChoice.autoSelect >= 1) {
    gChoice.selectedRow = std::min(gChoice.autoSelect, gChoice.count) - 1;
    glideToRow(gChoice.selectedRow);
    if (gSelectClickDelay != 0) {
      startAutoClick(gSelectClickDelay);
      platform::sleepMs(100);
      gSelectClickDelay = 0;
    }
  }

  if (in.up || in.down) {
    int32_t row = gChoice.selectedRow + (in.up ? -1 : 1);
    gChoice.selectedRow = std::max(0, std::min(row, gChoice.count - 1));
    glideToRow(gChoice.selectedRow);
  }

  if (gChoice.selectedRow != gChoice.shownRow) {
    if (gChoice.interrupted) {
      gChoice.interrupted = 0;
      gChoice.shownRow = -1;
    } else {
      invertRow(gChoice.shownRow);
      invertRow(gChoice.selectedRow);
      markTextRect();
      gChoice.shownRow = gChoice.selectedRow;
    }
  }

  if (engine().history.viewEnabled.load() && in.historyBack) {
    setMode(mode::History);
    clearInput();
    return 1;
  }

  if (!click || gChoice.selectedRow < 0 || gChoice.selectedRow >= gChoice.count) {
    // Clears the input, except that a click that arrived during this step is left for the next
    // one instead of being cleared unseen (an auto-click comes while the step glides the pointer).
    bool seenClick = in.click != 0;
    changeInput(
        [](InputFlags& f, void* seen) {
          bool clickNow = f.click || f.space || f.returnKey;
          if (!clickNow || *static_cast<bool*>(seen)) f = InputFlags{};
        },
        &seenClick);
    waitForPlayer(kPointerPollMs);
    return 1;
  }

  int32_t n = gChoice.selectedRow + 1;
  if (!gChoice.resultName.empty()) {
    setNumericVariable(gChoice.resultName.c_str(), n);
    if (gVariableView.nameChanged) gVariableView.nameChanged(gChoice.resultName.c_str());
    trace(0, kChosen, n);
  } else {
    trace(1, "%s", kNoChoiceVariable);
  }
  resetChoice();
  if (gWindowAccess.clearText) gWindowAccess.clearText();
  setCommandCode(code::Next);
  if (clearInput()) glidePointer(gConfig.screenWidth - 1, gConfig.screenHeight - 1, kGlideSpeed, nullptr, nullptr);
  return 1;
}

void rehighlightChoice() { invertRow(gChoice.shownRow); }

void markChoiceInterrupted() { gChoice.interrupted = 1; }

void resetChoiceHighlight() {
  gChoice.shownRow = -1;
  gChoice.selectedRow = 0;
}

void resetChoice() {
  gChoice = ChoiceState{};
  gSelectClickDelay = 0;
}
