// The save and load screens: five pages of ten slots over the dimmed scene. Both are step
// machines on the command code: 5000 starts, 5001 draws the page, 5002 waits for the player.
#include <cstdio>
#include <string>

#include "engine/graphics/blit.h"
#include "module/engine_links.h"
#include "module/screen_graphics.h"
#include "module/screens.h"
#include "module/slot_table.h"
#include "platform/clock.h"

namespace lyre {

namespace {

constexpr int32_t kStart = 5000, kDraw = 5001, kInput = 5002;
constexpr int32_t kScriptMode = 4;
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000;
constexpr int32_t kYes = 6;
constexpr size_t kTitleBytes = 18;

// "セーブ画面モード", "ロード画面モード"
constexpr const char* kSaveTrace = "\x83Z\x81[\x83u\x89\xe6\x96\xca\x83\x82\x81[\x83h";
constexpr const char* kLoadTrace = "\x83\x8d\x81[\x83h\x89\xe6\x96\xca\x83\x82\x81[\x83h";
// "データ無し"
constexpr const char* kNoData = "\x83" "f\x81[\x83^\x96\xb3\x82\xb5";
// "No.%u「%s」をロードしますか？", "ロード確認"
constexpr const char* kLoadQuestion =
    "No.%u\x81u%s\x81v\x82\xf0\x83\x8d\x81[\x83h\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81H";
constexpr const char* kLoadCaption = "\x83\x8d\x81[\x83h\x8am\x94" "F";
// "上書きセーブしますか？", "セーブ確認"
constexpr const char* kOverwriteQuestion =
    "\x8f\xe3\x8f\x91\x82\xab\x83Z\x81[\x83u\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81H";
constexpr const char* kSaveCaption = "\x83Z\x81[\x83u\x8am\x94" "F";

struct Part {
  BlitRect source;
  int32_t x, y;
};
constexpr Part kSaveTitle{{0, 0, 200, 50}, 300, 25};
constexpr Part kLoadTitle{{200, 0, 200, 50}, 300, 25};
constexpr Part kBackButton{{600, 0, 200, 50}, 300, 525};
constexpr BlitRect kSlotFrame{0, 50, 220, 60};

// Held between the screens' calls and between screens, as the module's own state.
SlotTable table;
int cursor = 0;
Picture parts;
// What the pointer is over, lit on the page: 1-10 a slot of the page, 11-15 a page tab, 16 the
// back button, 0 nothing (the keyboard cursor's numbering).
int hovered = 0;
constexpr uint32_t kLitAmount = 64;  // of 256: a quarter of the way to white

void drawPart(const BlitRect& source, int32_t x, int32_t y) {
  if (!parts.valid()) return;
  Picture& screen = *engineLinks().screenPicture;
  blit(screen, BlitRect{x, y, source.w, source.h}, parts, source, blt::Alpha, nullptr);
}

int32_t start(SlotScreenKind kind) {
  const EngineLinks& e = engineLinks();
  e.trace(0, "%s", kind == SlotScreenKind::Save ? kSaveTrace : kLoadTrace);
  startScreenGraphics();
  parts.load("MENUITEM.GRD", 0);
  hovered = 0;
  e.setCommandCode(kDraw);
  readSlotHeaders(e.config->installFolder, table);
  table.page = table.newest >= 0 ? table.newest / kSlotsPerPage : 0;
  return 0;
}

void drawSlot(int i) {
  const int s = kSlotsPerPage * table.page + i;
  const int32_t x0 = 300 * (i / 5), y0 = 64 * (i % 5);
  const SlotHeader& slot = table.slots[static_cast<size_t>(s)];
  char text[64];
  std::snprintf(text, sizeof text, "No.%02d", s + 1);
  drawLabel(text, x0 + 136, y0 + 109, kWhite);
  if (!slot.empty()) {
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", slot.time.month, slot.time.day, slot.time.hour,
                  slot.time.minute);
    drawLabel(text, x0 + 213, y0 + 109, s == table.newest ? kRed : kWhite);
    // The first 18 bytes, even when the 18th is the first half of a two-byte character.
    const std::string title = slot.title.substr(0, kTitleBytes);
    drawLabel(title.c_str(), x0 + 142, y0 + 134, kWhite);
  } else {
    drawLabel(kNoData, x0 + 213, y0 + 109, kWhite);
  }
  drawPart(kSlotFrame, 130 + x0, 103 + y0);
}

// The part under the pointer drawn lighter, so that the pointer and the keys show what a click
// chooses.
void lightHovered() {
  if (hovered == 0 || !parts.valid()) return;
  Picture& screen = *engineLinks().screenPicture;
  if (hovered <= kSlotsPerPage) {
    // The frame is open: its inside lights up with it, under the labels.
    const int i = hovered - 1;
    const BlitRect at{130 + 300 * (i / 5), 103 + 64 * (i % 5), kSlotFrame.w, kSlotFrame.h};
    lightenRect(screen, BlitRect{at.x + 3, at.y + 3, at.w - 6, at.h - 6}, kLitAmount / 2);
    lightenUnderPart(screen, at, parts, kSlotFrame, kLitAmount);
  } else if (hovered <= kSlotsPerPage + kPageCount) {
    const int t = hovered - kSlotsPerPage - 1;
    lightenUnderPart(screen, BlitRect{50 + 148 * t, 450, 108, 36}, parts,
                     BlitRect{108 * t, t == table.page ? 180 : 120, 108, 36}, kLitAmount);
  } else {
    lightenUnderPart(screen, BlitRect{kBackButton.x, kBackButton.y, 200, 50}, parts, kBackButton.source, kLitAmount);
  }
}

int32_t draw(SlotScreenKind kind) {
  const EngineLinks& e = engineLinks();
  Picture& screen = *e.screenPicture;
  screen.fill(nullptr, 0x000000);
  const BlitRect whole{0, 0, e.config->screenWidth, e.config->screenHeight};
  blit(screen, whole, *e.scenePicture, whole, blt::Blend | 0x80, nullptr);
  const Part& title = kind == SlotScreenKind::Save ? kSaveTitle : kLoadTitle;
  drawPart(title.source, title.x, title.y);
  drawPart(kBackButton.source, kBackButton.x, kBackButton.y);
  for (int i = 0; i < kSlotsPerPage; ++i) drawSlot(i);
  for (int t = 0; t < kPageCount; ++t)
    drawPart(BlitRect{108 * t, t == table.page ? 180 : 120, 108, 36}, 50 + 148 * t, 450);
  lightHovered();
  e.markDirty(nullptr);
  e.setCommandCode(kInput);
  return 1;
}

void leave() {
  engineLinks().setMode(kScriptMode);
  engineLinks().clearInput(1);
  parts.release();
}

// The slot under a click on the page, or -1.
int slotAt(int32_t x, int32_t y) {
  int column = x >= 131 && x <= 349 ? 0 : x >= 431 && x <= 649 ? 1 : -1;
  int row = -1;
  for (int r = 0; r < 5; ++r)
    if (y >= 104 + 64 * r && y <= 162 + 64 * r) row = r;
  if (column < 0 || row < 0) return -1;
  return kSlotsPerPage * table.page + 5 * column + row;
}

// The page tab under a click in the tab row, or -1.
int tabAt(int32_t x) {
  for (int t = 0; t < kPageCount; ++t)
    if (x >= 51 + 148 * t && x <= 157 + 148 * t) return t;
  return -1;
}

bool onBackButton(int32_t x, int32_t y) { return x >= 300 && x <= 499 && y >= 525 && y <= 574; }

int hoverAt(int32_t x, int32_t y) {
  if (const int s = slotAt(x, y); s >= 0) return s - kSlotsPerPage * table.page + 1;
  if (y >= 451 && y <= 485)
    if (const int t = tabAt(x); t >= 0) return kSlotsPerPage + 1 + t;
  return onBackButton(x, y) ? kSlotsPerPage + kPageCount + 1 : 0;
}

void clickSlot(SlotScreenKind kind, int s) {
  const EngineLinks& e = engineLinks();
  const SlotHeader& slot = table.slots[static_cast<size_t>(s)];
  if (kind == SlotScreenKind::Load) {
    if (slot.empty()) return;
    char question[320];
    std::snprintf(question, sizeof question, kLoadQuestion, static_cast<unsigned>(s + 1), slot.title.c_str());
    if (e.askYesNo(kLoadCaption, question) != kYes) return;
    e.mainWindow->post(e.loadMessage, static_cast<uintptr_t>(s + 1), 0);
    e.clearInput(1);
    parts.release();
    return;
  }
  if (!slot.empty() && e.askYesNo(kSaveCaption, kOverwriteQuestion) != kYes) return;
  e.saveGame(s + 1);
  readSlotHeaders(e.config->installFolder, table);
  table.newest = s;
  table.page = s / kSlotsPerPage;
  e.setCommandCode(kDraw);
  e.requestRedraw(0);
}

int32_t input(SlotScreenKind kind) {
  const EngineLinks& e = engineLinks();
  InputRecord in{};
  e.readInput(&in);
  if (in.cancel || (in.click && onBackButton(in.x, in.y))) {
    leave();
    return 0;
  }
  if (in.click) {
    e.clearInput(1);
    if (in.y >= 451 && in.y <= 485) {
      const int tab = tabAt(in.x);
      if (tab >= 0) table.page = tab;
      e.setCommandCode(kDraw);
    } else if (int s = slotAt(in.x, in.y); s >= 0) {
      clickSlot(kind, s);
    }
    return 0;
  }
  if (in.down || in.up || in.left || in.right) {
    cursor = moveCursor(cursor, in.down, in.up, in.left, in.right);
    const CursorPoint target = cursorTarget(cursor);
    e.glidePointer(target.x, target.y, 2000, nullptr, nullptr);
    e.clearInput(1);
  }
  const int under = hoverAt(in.x, in.y);
  const bool hoverChanged = under != hovered;
  hovered = under;
  platform::sleepMs(1);
  if (hoverChanged || e.redrawRequested()) {
    e.setCommandCode(kDraw);
    e.requestRedraw(0);
    if (!hoverChanged) platform::sleepMs(10);
  }
  return 0;
}

}  // namespace

int32_t slotScreen(SlotScreenKind kind) {
  switch (engineLinks().getCommandCode()) {
    case kStart: return start(kind);
    case kDraw: return draw(kind);
    case kInput: return input(kind);
    default:
      platform::sleepMs(10);
      return 0;
  }
}

}  // namespace lyre
