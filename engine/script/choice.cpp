#include "engine/script/choice.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "engine/storage/message_history.h"
#include "platform/clock.h"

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
  TextWindow& window = *engine().textWindow;
  window.textRect(g.x, g.y, g.w, g.h);
  g.margin = window.margin();
  // choiceStep divides by the line height, so it must not be 0.
  g.line = std::max(window.lineHeight(), 1);
  return g;
}

// A second call on the same row takes the highlight off again. −1 and count, which stand for above
// and below the rows, draw nothing.
void invertRow(int32_t row) {
  const Choice& choice = engine().choice;
  if (row < 0 || row >= choice.count) return;
  RowGeometry g = geometry();
  engine().textWindow->invert(g.x + g.margin, g.y + g.margin + row * g.line, g.w - 2 * g.margin, g.line,
                              choice.highlightMask.load());
}

void markTextRect() {
  RowGeometry g = geometry();
  CornerRect r{g.x, g.y, g.x + g.w, g.y + g.h};
  markDirty(&r);
}

void glideToRow(int32_t row) {
  RowGeometry g = geometry();
  int32_t px = 0, py = 0;
  engine().input.pointerPosition(px, py);
  int32_t low = g.x + 50, high = g.x + g.w - 50;
  int32_t x = std::max(low, std::min(px, high));
  // To the middle of the row: a fixed 18 pixels below the rectangle's top would land in the next
  // row once rows are no higher than that (small fonts, a skin without a margin).
  glidePointer(x, g.y + g.margin + row * g.line + g.line / 2, kGlideSpeed, nullptr, nullptr);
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
    // A key found inside a quoted value (RES= in ALT1="PRES=X") ends at that value's quote: a
    // name never holds one.
    end = p;
    while (*end && *end != ' ' && *end != '>' && *end != '"') ++end;
  }
  return std::string(p, std::min<size_t>(static_cast<size_t>(end - p), 255));
}

int32_t tagSelect(Engine& engine, char* tagText) {
  Choice& choice = engine.choice;
  choice.abandon();
  char key[] = "ALT1=";
  for (char n = '1'; n <= '9'; ++n) {
    key[3] = n;
    const char* p = findKey(tagText, key);
    if (!p) continue;
    char text[256];
    readValue(p, text);
    choice.texts.emplace_back(text);
    engine.textWindow->appendPageText(text);
    engine.textWindow->appendPageText("<BR>");
  }
  if (const char* p = findKey(tagText, "AUTOSELECT=")) {
    choice.autoSelect = readValue(p, nullptr);
    if (const char* s = findKey(tagText, "SPEED=")) choice.autoSelectDelay = readValue(s, nullptr);
  }
  choice.resultName = readVariableName(tagText, "RES=");

  if (choice.texts.empty()) {
    // Nothing to choose from: go on rather than wait for a choice that cannot be made.
    trace(TraceLevel::Warning, "%s", kNoChoices);
    choice.abandon();
    setCommandCode(code::Next);
    return 1;
  }
  RowGeometry g = geometry();
  for (size_t row = 0; row < choice.texts.size(); ++row) {
    engine.textWindow->setTextPosition(0, static_cast<int32_t>(row) * g.line);
    engine.textWindow->drawText(choice.texts[row].c_str());
  }
  markDirty(nullptr);
  setCommandCode(code::Choosing);
  engine.input.clear();
  choice.count = static_cast<int32_t>(choice.texts.size());
  engine.observer->choiceOffered(choice.texts);
  return 1;
}

int32_t choiceStep(Engine& engine, char*) {
  Choice& choice = engine.choice;
  if (choice.count <= 0) {
    setCommandCode(code::Next);
    return 1;
  }
  if (!engine.input.windowActive.load()) {
    // Take the highlight off as well, so that the next one does not leave two rows inverted.
    if (choice.shownRow >= 0) {
      invertRow(choice.shownRow);
      markTextRect();
    }
    choice.shownRow = -1;
    choice.selectedRow = 0;
    engine.input.waitForPlayer(kInactivePollMs);
    return 1;
  }
  InputSnapshot in;
  engine.input.read(in);
  bool click = in.click && choice.shownRow != -1;

  RowGeometry g = geometry();
  if (in.y < g.y + g.margin) {
    choice.selectedRow = -1;
  } else if (in.y >= g.y + g.margin + choice.count * g.line) {
    choice.selectedRow = choice.count;
  } else if (in.x > g.x && in.x < g.x + g.w) {
    choice.selectedRow = (in.y - g.y - g.margin) / g.line;
  }

  if (choice.autoSelect >= 1) {
    choice.selectedRow = std::min(choice.autoSelect, choice.count) - 1;
    glideToRow(choice.selectedRow);
    if (choice.autoSelectDelay != 0) {
      engine.autoClicks.start(choice.autoSelectDelay);
      platform::sleepMs(100);
      choice.autoSelectDelay = 0;
    }
  }

  if (in.up || in.down) {
    int32_t row = choice.selectedRow + (in.up ? -1 : 1);
    choice.selectedRow = std::max(0, std::min(row, choice.count - 1));
    glideToRow(choice.selectedRow);
  }

  if (choice.selectedRow != choice.shownRow) {
    if (choice.interrupted) {
      choice.interrupted = 0;
      choice.shownRow = -1;
    } else {
      invertRow(choice.shownRow);
      invertRow(choice.selectedRow);
      markTextRect();
      choice.shownRow = choice.selectedRow;
    }
  }

  if (engine.history.viewEnabled.load() && in.historyBack) {
    setMode(mode::History);
    engine.input.clear();
    return 1;
  }

  if (!click || choice.selectedRow < 0 || choice.selectedRow >= choice.count) {
    // Clears the input, except that a click that arrived during this step is left for the next
    // one instead of being cleared unseen (an auto-click comes while the step glides the pointer).
    bool seenClick = in.click != 0;
    engine.input.change(
        [](InputFlags& f, void* seen) {
          bool clickNow = f.click || f.space || f.returnKey;
          if (!clickNow || *static_cast<bool*>(seen)) f = InputFlags{};
        },
        &seenClick);
    engine.input.waitForPlayer(kPointerPollMs);
    return 1;
  }

  int32_t n = choice.selectedRow + 1;
  engine.observer->choiceMade(n, choice.texts[static_cast<size_t>(choice.selectedRow)]);
  if (!choice.resultName.empty()) {
    setNumericVariable(choice.resultName.c_str(), n);
    engine.observer->variableChanged(choice.resultName.c_str());
    trace(TraceLevel::Info, kChosen, n);
  } else {
    trace(TraceLevel::Warning, "%s", kNoChoiceVariable);
  }
  choice.abandon();
  engine.textWindow->clearText();
  setCommandCode(code::Next);
  if (engine.input.clear()) glidePointer(engine.config.screenWidth - 1, engine.config.screenHeight - 1, kGlideSpeed, nullptr, nullptr);
  return 1;
}

// Call this only when a redraw has removed the inversion; otherwise it takes the highlight off.
void rehighlightChoice() { invertRow(engine().choice.shownRow); }

// The flag stays set until choiceStep next finds the selected row differing from the shown one, or
// the choice is abandoned.
void markChoiceInterrupted() { engine().choice.interrupted = 1; }

// Draws nothing itself, so a row still inverted on the screen would stay so.
void resetChoiceHighlight() {
  Choice& choice = engine().choice;
  choice.shownRow = -1;
  choice.selectedRow = 0;
}
