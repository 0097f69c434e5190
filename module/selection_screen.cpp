// The selection screen, the in-game menu: save, load, settings and back over the dimmed scene,
// with the story date on the calendar plate. A step machine on the command code: 5000 starts,
// 3001 draws, 3002 waits for the player.
#include <cstring>

#include "engine/graphics/blit.h"
#include "module/calendar_plate.h"
#include "module/engine_links.h"
#include "module/screen_graphics.h"
#include "module/screens.h"
#include "platform/clock.h"

namespace lyre {

namespace {

constexpr int32_t kStart = 5000, kDraw = 3001, kInput = 3002;
constexpr int32_t kScriptMode = 4, kSettingsMode = 3, kLoadMode = 9, kSaveMode = 10;
constexpr int kSave = 1, kLoad = 2, kSettings = 3, kBack = 4;
constexpr uint32_t kLitAmount = 64;  // of 256: a quarter of the way to white
// "選択画面"
constexpr const char* kTrace = "\x91I\x91\xf0\x89\xe6\x96\xca";

struct SavedFont {
  char face[256];
  int32_t height, weight;
};

// Held between the screen's calls, as the module's own state.
Picture parts;
SavedFont savedFont{};
int current = 0;

void restoreFont() { engineLinks().giveWindowFont(savedFont.face, savedFont.height, savedFont.weight); }

int32_t start() {
  const EngineLinks& e = engineLinks();
  e.trace(0, "%s", kTrace);
  e.getMessageFont(savedFont.face, &savedFont.height, &savedFont.weight);
  startScreenGraphics();
  parts.load("MENUITEM.GRD", 0);
  e.setCommandCode(kDraw);
  return 0;
}

int32_t numericVariable(const char* name) {
  char text[256] = {};
  return engineLinks().getVariable(name, text);
}

int32_t draw() {
  const EngineLinks& e = engineLinks();
  Picture& screen = *e.screenPicture;
  screen.fill(nullptr, 0x000000);
  const BlitRect whole{0, 0, e.config->screenWidth, e.config->screenHeight};
  blit(screen, whole, *e.scenePicture, whole, blt::Blend | 0x80, nullptr);
  if (parts.valid()) {
    for (int32_t i = 0; i < 4; ++i)
      blit(screen, BlitRect{300, 170 + 70 * i, 200, 50}, parts, BlitRect{200 * i, 0, 200, 50}, blt::Alpha, nullptr);
    // The plate of the current item lights up, so that the pointer and the keys show what a
    // click chooses.
    if (current >= kSave && current <= kBack)
      lightenUnderPart(screen, BlitRect{300, 170 + 70 * (current - 1), 200, 50}, parts,
                       BlitRect{200 * (current - 1), 0, 200, 50}, kLitAmount);
    const int32_t month = numericVariable("MON");
    if (month != 0)
      for (const PlatePart& p : calendarParts(month, numericVariable("DAY")))
        blit(screen, BlitRect{p.dx, p.dy, p.dw, p.dh}, parts, BlitRect{p.sx, p.sy, p.sw, p.sh}, blt::Alpha, nullptr);
  }
  e.markDirty(nullptr);
  e.setCommandCode(kInput);
  return 1;
}

int itemAt(int32_t x, int32_t y) {
  if (x < 300 || x > 500) return 0;
  for (int item = 1; item <= 4; ++item)
    if (y >= 171 + 70 * (item - 1) && y <= 219 + 70 * (item - 1)) return item;
  return 0;
}

int32_t input() {
  const EngineLinks& e = engineLinks();
  InputRecord in{};
  e.readInput(&in);
  if (in.cancel) {
    e.clearInput(1);
    e.setMode(kScriptMode);
    restoreFont();
    parts.release();
    return 0;
  }
  if (in.click) {
    e.clearInput(1);
    // The item under the click itself: a click may come before the screen saw the pointer rest.
    if (const int under = itemAt(in.x, in.y); under != 0) current = under;
    if (current == kSave || current == kLoad) {
      // The new screen starts from the code the mode change gave it; this screen's redraw code
      // must not overwrite it.
      e.setMode(current == kSave ? kSaveMode : kLoadMode);
      parts.release();
      return 0;
    }
    if (current == kSettings || current == kBack) {
      restoreFont();
      e.setMode(current == kSettings ? kSettingsMode : kScriptMode);
      parts.release();
      return 1;
    }
  }
  int candidate = itemAt(in.x, in.y);
  if (in.down || in.up) {
    candidate = current + (in.down ? 1 : -1);
    candidate = candidate < 1 ? 1 : candidate > 4 ? 4 : candidate;
    constexpr int32_t kItemY[] = {210, 280, 350, 420};
    e.glidePointer(480, kItemY[candidate - 1], 2000, nullptr, nullptr);
  }
  // Only what was read is cleared: an empty read waited for the player, and what came meanwhile
  // is the next call's.
  if (in.down || in.up || in.left || in.right || in.advance) e.clearInput(1);
  const bool changed = candidate != current;
  if (changed) current = candidate;
  platform::sleepMs(1);
  if (changed || e.redrawRequested()) {
    e.setCommandCode(kDraw);
    e.requestRedraw(0);
  }
  return 0;
}

}  // namespace

int32_t selectionScreen() {
  switch (engineLinks().getCommandCode()) {
    case kStart: return start();
    case kDraw: return draw();
    case kInput: return input();
    default:
      platform::sleepMs(10);
      return 0;
  }
}

}  // namespace lyre
