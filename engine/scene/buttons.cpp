// BUTTON, the button poll and the buttons' links.
#include "engine/scene/buttons.h"

#include <string>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/control_flow.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"

namespace {

// Texts the buttons trace, in CP932.
// "ﾎﾞﾀﾝ%3u:位置(%3u,%3u-%3u,%3u)/Normal(%3u,%3u)/Over(%3u,%3u)/Click(%3u,%3u)"
constexpr const char* kAddedTrace =
    "\xce\xde\xc0\xdd%3u:\x88\xca\x92u(%3u,%3u-%3u,%3u)/Normal(%3u,%3u)/Over(%3u,%3u)/Click(%3u,%3u)";
// "ﾎﾞﾀﾝ%s" with "ｸﾘｱ"
constexpr const char* kButtonTrace = "\xce\xde\xc0\xdd%s";
constexpr const char* kClearedWord = "\xb8\xd8\xb1";
// "ﾎﾞﾀﾝは%u個までです。これ以上は置けません"
constexpr const char* kTableFull =
    "\xce\xde\xc0\xdd\x82\xcd%u\x8c\xc2\x82\xdc\x82\xc5\x82\xc5\x82\xb7\x81" "B\x82\xb1\x82\xea\x88\xc8\x8f\xe3\x82\xcd"
    "\x92u\x82\xaf\x82\xdc\x82\xb9\x82\xf1";

// The mode of an over or click look: 3 stands for the screen-keyed blend (0xF100 + the step).
uint32_t lookMode(const char* tagText, const char* fadeKey, const char* stepKey) {
  // Without the fade attribute the mode is 256, and a value other than 3 is passed on unchanged.
  // OVERFADE=3 alone gives 0xF100 + 128 = 0xF180; with OVERSTEP=64 it gives 0xF140.
  int32_t fade = readNumberOr(tagText, fadeKey, 256);
  if (fade == 3) return 0xF100u + static_cast<uint32_t>(readNumberOr(tagText, stepKey, 128));
  return static_cast<uint32_t>(fade);
}

// NORMAL=n,x,y and the like; `fallback` when the tag has no such attribute.
ButtonLook readLook(const char* tagText, const char* key, const ButtonLook& fallback) {
  const char* p = findKey(tagText, key);
  if (p == nullptr) return fallback;
  // Numbers the list leaves out stay 0, so OVER=2,40 means buffer 2, x 40, y 0.
  int32_t v[3] = {0, 0, 0};
  readNumberList(p, v, 3);
  return {v[0], v[1], v[2]};
}

// The looks are read in this order because each falls back on the one before: with NORMAL= alone
// all three are the same, and with NORMAL= and OVER= a click shows the over look.
ButtonRecord readButton(const char* tagText, const int32_t draw[4]) {
  ButtonRecord b;
  b.draw = {draw[0], draw[1], draw[2], draw[3]};
  b.normal = readLook(tagText, "NORMAL=", ButtonLook{});
  b.over = readLook(tagText, "OVER=", b.normal);
  b.click = readLook(tagText, "CLICK=", b.over);
  b.overMode = lookMode(tagText, "OVERFADE=", "OVERSTEP=");
  b.clickMode = lookMode(tagText, "CLICKFADE=", "CLICKSTEP=");
  if (const char* p = findKey(tagText, "HREF=")) readValue(p, b.link.data());
  return b;
}

void traceAdded(int32_t index, const ButtonRecord& b) {
  auto u = [](int32_t v) { return static_cast<unsigned>(v); };
  trace(TraceLevel::Info, kAddedTrace, u(index), u(b.draw.x), u(b.draw.y), u(b.draw.w), u(b.draw.h), u(b.normal.x),
        u(b.normal.y), u(b.over.x), u(b.over.y), u(b.click.x), u(b.click.y));
}

// Draws a look at the button's place on the screen. A look from a missing or empty buffer, or
// a keyed look without an underlay, draws nothing.
void drawLook(const ButtonRecord& b, const ButtonLook& look, uint32_t mode, const Picture* underlay) {
  const Picture* source = externalBuffer(look.buffer);
  if (source == nullptr || source->pixels() == nullptr) return;
  Picture& screen = engine().pictures.ScreenPicture;
  blit(screen, b.draw, *source, BlitRect{look.x, look.y, b.draw.w, b.draw.h}, mode, underlay);
  markBox(b.draw.x, b.draw.y, b.draw.w, b.draw.h);
}

// The far edges in 64 bits: a scenario's position plus size may pass the 32-bit range.
bool contains(const BlitRect& r, int32_t x, int32_t y) {
  // The far edges are exclusive: a button at x 10 with width 20 takes x 10 to 29.
  return x >= r.x && y >= r.y && x < int64_t{r.x} + r.w && y < int64_t{r.y} + r.h;
}

}  // namespace

// DRAW= is handled before CLEAR, so a tag with both adds its button and then empties the table,
// the new button included.
int32_t tagButton(Engine& engine, char* tagText) {
  ButtonTable& table = engine.buttons;
  int32_t draw[4] = {0, 0, 0, 0};
  if (const char* p = findKey(tagText, "DRAW=")) {
    readNumberList(p, draw, 4);
    ButtonRecord b = readButton(tagText, draw);
    if (table.count < ButtonTable::kCapacity) {
      traceAdded(table.count, b);
      // The record goes in at the old count, so indices run from 0 to 128. A full table drops the
      // button with a warning and the scenario goes on.
      table.records[static_cast<size_t>(table.count++)] = b;
    } else {
      trace(TraceLevel::Warning, kTableFull, static_cast<unsigned>(ButtonTable::kCapacity));
    }
  }
  if (findKey(tagText, "CLEAR")) {
    clearButtons(engine);
    trace(TraceLevel::Info, kButtonTrace, kClearedWord);
  }
  setCommandCode(code::Next);
  return 1;
}

int32_t pollButtons(Engine& engine, std::optional<bool> clicked) {
  ButtonTable& table = engine.buttons;
  if (table.count == 0) return 0;
  InputSnapshot in;
  engine.input.read(in);
  // A caller that passes false suppresses a click pending in the input.
  const bool click = clicked.value_or(in.click != 0);
  const bool moved = in.x != table.lastX || in.y != table.lastY;
  table.lastX = in.x;
  table.lastY = in.y;
  // A resting pointer needs no redraw while an over or click look is recorded. With neither, the
  // loop still runs, so a button added under a resting pointer gets its over look.
  if (!moved && !click && (table.hover >= 0 || table.clickShown >= 0)) return 0;

  Picture& screen = engine.pictures.ScreenPicture;
  for (int32_t i = 0; i < table.count; ++i) {
    ButtonRecord& b = table.records[static_cast<size_t>(i)];
    const Picture* underlay = externalBuffer(b.normal.buffer);
    if (contains(b.draw, in.x, in.y)) {
      b.highlighted = true;
      if (click) {
        drawLook(b, b.click, b.clickMode, underlay);
        table.hover = -1;
        table.clickShown = i;
        // The first button in table order that contains the pointer takes the click. Later ones
        // are not visited in this poll, but their highlighted flag lets a following poll restore
        // them.
        return i + 1;
      }
      // Testing clickShown too keeps the click look while the pointer moves inside the button.
      if (table.hover != i && table.clickShown != i) {
        drawLook(b, b.over, b.overMode, underlay);
        table.hover = i;
      }
    } else if (table.hover == i || b.highlighted) {
      // A click sets hover to -1, so this flag is what tells that a clicked button still needs its
      // normal look back.
      b.highlighted = false;
      drawLook(b, b.normal, blt::Copy, &screen);
      if (table.hover == i) table.hover = -1;
      if (table.clickShown == i) table.clickShown = -1;
    }
  }
  return 0;
}

// The index counts from 0 while pollButtons answers index + 1, so a caller must subtract one; an
// answer of 0 then becomes -1 and is refused.
bool followButtonLink(Engine& engine, int32_t index) {
  if (index < 0 || index >= engine.buttons.count) return false;
  std::string link(engine.buttons.records[static_cast<size_t>(index)].link.data());
  if (link.empty()) return false;
  interruptJump(link);
  engine.pageWait.forget();
  return true;
}

// Resets the hover, click and pointer state with the records but redraws nothing: looks already
// drawn stay on the screen.
void clearButtons(Engine& engine) { engine.buttons.clear(); }
