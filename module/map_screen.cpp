// The map screen (modes 11-20): the map picture with the character icons that SETCHAR placed and
// the calendar plate; the point's label shows under an icon the pointer rests on, and a click on
// an icon makes its target the next scenario file. A step machine on the command code: 6000
// starts, 6001 draws, 6002 waits for the player.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/graphics/blit.h"
#include "module/calendar_plate.h"
#include "module/engine_links.h"
#include "module/game_tags.h"
#include "module/screen_graphics.h"
#include "module/screens.h"
#include "platform/clock.h"

namespace lyre {

namespace {

constexpr int32_t kStart = 6000, kDraw = 6001, kInput = 6002;
constexpr int32_t kScriptMode = 4, kOpenScenario = 0;
constexpr int32_t kIcon = 32, kLabelWidth = 160, kLabelHeight = 36;
// The engine's buffer for the next scenario file name holds 31 bytes and the end.
constexpr size_t kScenarioNameBytes = 32;
// "移動画面モード"
constexpr const char* kTrace = "\x88\xda\x93\xae\x89\xe6\x96\xca\x83\x82\x81\x5b\x83\x68";

// Held between the screen's calls, as the module's own state.
Picture parts, tips, map;
std::multimap<uint16_t, MapEntry>::iterator cursor;
int32_t lastX = -1, lastY = -1;
int lastFound = 0;

bool under(const MapEntry& entry, int32_t x, int32_t y) {
  return x >= entry.x && x < entry.x + kIcon && y >= entry.y && y < entry.y + kIcon;
}

int32_t numericVariable(const char* name) {
  char text[256] = {};
  return engineLinks().getVariable(name, text);
}

BlitRect whole() { return BlitRect{0, 0, engineLinks().config->screenWidth, engineLinks().config->screenHeight}; }

void releasePictures() {
  parts.release();
  tips.release();
  map.release();
}

int32_t start() {
  const EngineLinks& e = engineLinks();
  e.trace(0, "%s", kTrace);
  startScreenGraphics();
  parts.load("MENUITEM.GRD", 0);
  tips.load("maptip.GRD", 0);
  if (!map.load(mapImageName().c_str(), 0)) e.trace(1, "the map picture %s is missing", mapImageName().c_str());
  if (map.valid()) blit(*e.snapshotPicture, whole(), map, whole(), blt::Copy, nullptr);
  cursor = mapEntries().begin();
  lastX = lastY = -1;
  lastFound = 0;
  e.setCommandCode(kDraw);
  return 0;
}

int32_t draw() {
  const EngineLinks& e = engineLinks();
  Picture& screen = *e.screenPicture;
  if (map.valid())
    blit(screen, whole(), map, whole(), blt::Copy, nullptr);
  else
    screen.fill(nullptr, 0x000000);
  if (parts.valid())
    for (const PlatePart& p : calendarParts(numericVariable("MON"), numericVariable("DAY")))
      blit(screen, BlitRect{p.dx, p.dy, p.dw, p.dh}, parts, BlitRect{p.sx, p.sy, p.sw, p.sh}, blt::Alpha, nullptr);
  if (tips.valid())
    for (const auto& [point, entry] : mapEntries())
      blit(screen, BlitRect{entry.x, entry.y, kIcon, kIcon}, tips, BlitRect{kIcon * entry.character, 0, kIcon, kIcon},
           blt::Alpha, nullptr);
  e.markDirty(nullptr);
  e.setCommandCode(kInput);
  return 1;
}

// The click's icon target becomes the name the interpreter opens next, and the map is done.
int32_t openTarget(const MapEntry& entry) {
  const EngineLinks& e = engineLinks();
  if (entry.target.size() >= kScenarioNameBytes)
    e.trace(1, "the map target %s is longer than a scenario name; it is cut", entry.target.c_str());
  std::snprintf(e.scenarioName, kScenarioNameBytes, "%s", entry.target.c_str());
  releasePictures();
  mapEntries().clear();
  cursor = mapEntries().end();
  e.setMode(kScriptMode);
  e.setCommandCode(kOpenScenario);
  return 1;
}

void moveCursor(const InputRecord& in) {
  const EngineLinks& e = engineLinks();
  if (mapEntries().empty()) return;
  if ((in.up || in.left) && cursor != mapEntries().begin()) --cursor;
  if ((in.down || in.right) && std::next(cursor) != mapEntries().end()) ++cursor;
  e.glidePointer(cursor->second.x + kIcon / 2, cursor->second.y + kIcon / 2, 2000, nullptr, nullptr);
  e.clearInput(1);
}

int32_t input() {
  const EngineLinks& e = engineLinks();
  InputRecord in{};
  e.readInput(&in);
  if (in.click) {
    e.clearInput(1);
    // The icon under the click itself: a click may come before the screen saw the pointer rest.
    for (const auto& [point, entry] : mapEntries())
      if (under(entry, in.x, in.y)) return openTarget(entry);
    platform::sleepMs(10);
    return 0;
  }
  if (in.up || in.left || in.down || in.right) moveCursor(in);
  if (in.x == lastX && in.y == lastY) {
    // Only what was read is cleared: an empty read waited for the player.
    if (in.advance || in.cancel) e.clearInput(1);
    platform::sleepMs(1);
    e.requestRedraw(0);
    return 0;
  }
  lastX = in.x;
  lastY = in.y;
  int found = 0;
  for (const auto& [point, entry] : mapEntries()) {
    if (!under(entry, in.x, in.y)) continue;
    ++found;
    if (!tips.valid()) continue;
    const BlitRect label{kLabelWidth * (point % 5), 32 + 48 * (point / 5), kLabelWidth, kLabelHeight};
    const int32_t labelX = entry.x - 64 < 0 ? 0 : entry.x - 64;
    blit(*e.screenPicture, BlitRect{labelX, entry.y + kIcon, kLabelWidth, kLabelHeight}, tips, label, blt::Alpha,
         nullptr);
  }
  const bool redrawAsked = e.redrawRequested() != 0;
  if ((found > 0 || found == lastFound) && !redrawAsked) {
    if (found > 0) e.markDirty(nullptr);
    lastFound = found;
    platform::sleepMs(1);
    e.requestRedraw(0);
    return 1;
  }
  // Labels went away (or the engine asked): the whole map again, without stale labels.
  lastFound = found;
  e.setCommandCode(kDraw);
  platform::sleepMs(10);
  return 0;
}

}  // namespace

int32_t mapScreen() {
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
