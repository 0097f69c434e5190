// The settings screen: message speed, transition setting, music, voices and effects on or off,
// message skip, and the message font from a list of the installed faces. Every change goes to the
// engine at once through its setter links, which keep it in the user settings. A step machine on
// the command code: 5000 starts, 5001 draws, 5002 waits for the player.
#include <string>
#include <vector>

#include "engine/graphics/blit.h"
#include "module/engine_links.h"
#include "module/screen_graphics.h"
#include "module/screens.h"
#include "module/settings_table.h"
#include "platform/clock.h"
#include "platform/font.h"

namespace lyre {

namespace {

constexpr int32_t kStart = 5000, kDraw = 5001, kInput = 5002;
constexpr int32_t kScriptMode = 4;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kHeading = 0xF8E4A8;  // the panel's pale gold, set off from the white face name
// "環境設定"
constexpr const char* kTrace = "\x8a\xc2\x8b\xab\x90\xdd\x92\xe8";

enum class Hover { None, FontName, Back };

// Held between the screen's calls, as the module's own state.
Picture parts, panel, selected;
std::vector<std::string> faces;
size_t scroll = 0;
bool listOpen = false;
Hover hovered = Hover::None;
int cursor = 0;

void drawFrom(const Picture& from, const BlitRect& source, int32_t x, int32_t y) {
  if (!from.valid()) return;
  blit(*engineLinks().screenPicture, BlitRect{x, y, source.w, source.h}, from, source, blt::Alpha, nullptr);
}

int32_t currentValue(SettingGroup group) {
  const EngineLinks& e = engineLinks();
  switch (group) {
    case SettingGroup::MessageSpeed: return e.getMessageSpeed();
    case SettingGroup::Transition: return e.getTransitionSetting();
    case SettingGroup::Music: return e.getMusicVolume();
    case SettingGroup::Voices: return e.getVoiceVolume();
    case SettingGroup::Effects: return e.getEffectVolume();
    case SettingGroup::MessageSkip: return e.getMessageSkip();
  }
  return 0;
}

void setValue(SettingGroup group, int32_t value) {
  const EngineLinks& e = engineLinks();
  switch (group) {
    case SettingGroup::MessageSpeed: e.setMessageSpeed(value); break;
    case SettingGroup::Transition: e.setTransitionSetting(value); break;
    case SettingGroup::Music: e.setMusicVolume(value); break;
    case SettingGroup::Voices: e.setVoiceVolume(value); break;
    case SettingGroup::Effects: e.setEffectVolume(value); break;
    case SettingGroup::MessageSkip: e.setMessageSkip(value); break;
  }
}

std::string currentFace() {
  char face[256] = {};
  engineLinks().getMessageFont(face, nullptr, nullptr);
  return face;
}

void releaseImages() {
  parts.release();
  panel.release();
  selected.release();
}

void leave() {
  engineLinks().setMode(kScriptMode);
  listOpen = false;
  hovered = Hover::None;
  engineLinks().clearInput(1);
  releaseImages();
}

int32_t start() {
  const EngineLinks& e = engineLinks();
  e.trace(0, "%s", kTrace);
  startScreenGraphics();
  listOpen = false;
  parts.load("MENUITEM.GRD", 0);
  panel.load("ENVITEMF.GRD", 0);
  selected.load("ENVITEMT.GRD", 0);
  e.setCommandCode(kDraw);
  return 0;
}

// A box with a light upper-left and a dark lower-right edge; corners inclusive-exclusive.
void raisedEdge(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t face) {
  Picture& screen = *engineLinks().screenPicture;
  const BlitRect whole{left, top, right - left, bottom - top};
  screen.fill(&whole, 0x404040);
  const BlitRect inner{left + 1, top + 1, right - left - 2, bottom - top - 2};
  screen.fill(&inner, 0xE0E0E0);
  const BlitRect body{left + 1, top + 1, right - left - 3, bottom - top - 3};
  screen.fill(&body, face);
}

// A scroll button: its frame and an arrow, grey when it cannot be pressed.
void scrollButton(int32_t left, int32_t top, int32_t right, int32_t bottom, bool upward, bool active) {
  raisedEdge(left, top, right, bottom, 0xC0C0C0);
  Picture& screen = *engineLinks().screenPicture;
  const int32_t cx = (left + right) / 2, cy = (top + bottom) / 2;
  for (int32_t row = 0; row < 5; ++row) {
    const int32_t y = upward ? cy - 2 + row : cy + 2 - row;
    const BlitRect line{cx - row, y, 2 * row + 1, 1};
    screen.fill(&line, active ? 0x000000 : 0x808080);
  }
}

void drawFontList() {
  raisedEdge(444, 428, 748, 532, 0x303850);
  scrollButton(723, 428, 748, 482, true, scroll > 0);
  scrollButton(723, 482, 748, 532, false, canScrollDown(scroll, faces.size()));
  for (int row = 0; row < kFontRows && scroll + static_cast<size_t>(row) < faces.size(); ++row)
    drawLabel(rowText(faces[scroll + static_cast<size_t>(row)]).c_str(), 450, 430 + 25 * row, kWhite);
}

int32_t draw() {
  const EngineLinks& e = engineLinks();
  hovered = Hover::None;
  e.clearInput(1);
  Picture& screen = *e.screenPicture;
  screen.fill(nullptr, 0x000000);
  const BlitRect whole{0, 0, e.config->screenWidth, e.config->screenHeight};
  blit(screen, whole, *e.scenePicture, whole, blt::Blend | 0x80, nullptr);
  drawFrom(parts, BlitRect{400, 0, 200, 50}, 300, 25);
  drawFrom(parts, BlitRect{600, 0, 200, 50}, 300, 525);
  drawFrom(panel, BlitRect{32, 96, 704, 384}, 32, 96);
  for (SettingGroup group : {SettingGroup::MessageSpeed, SettingGroup::Transition, SettingGroup::Music,
                             SettingGroup::Voices, SettingGroup::Effects, SettingGroup::MessageSkip}) {
    const SettingButton& b = shownButton(group, currentValue(group));
    drawFrom(selected, BlitRect{b.x, b.y, b.w, b.h}, b.x, b.y);
  }
  for (const SettingLabel& label : settingLabels()) drawLabel(label.text, label.x, label.y, kHeading);
  faces = listedFaces(platform::japaneseFixedPitchFaces());
  if (scroll >= faces.size()) scroll = 0;
  drawLabel(currentFace().c_str(), 495, 400, kWhite);
  if (listOpen) drawFontList();
  e.markDirty(nullptr);
  e.setCommandCode(kInput);
  return 1;
}

void chooseFace(const std::string& face) {
  const EngineLinks& e = engineLinks();
  char current[256] = {};
  int32_t height = 0, weight = 0;
  e.getMessageFont(current, &height, &weight);
  e.setMessageFont(face.c_str(), height, weight);
}

// A click on the list while it is open; true when it scrolled or chose a face.
bool clickList(int32_t x, int32_t y) {
  if (x >= 723 && x <= 747 && y >= 430 && y <= 481) {
    if (scroll == 0) return false;
    --scroll;
    return true;
  }
  if (x >= 723 && x <= 747 && y >= 482 && y <= 531) {
    if (!canScrollDown(scroll, faces.size())) return false;
    ++scroll;
    return true;
  }
  const int row = fontRowAt(x, y);
  if (row < 0 || scroll + static_cast<size_t>(row) >= faces.size()) return false;
  chooseFace(faces[scroll + static_cast<size_t>(row)]);
  listOpen = false;
  return true;
}

Hover hoverAt(int32_t x, int32_t y) {
  const int32_t nameEnd = 495 + 25 * static_cast<int32_t>(currentFace().size() / 2);
  if (x >= 496 && x < nameEnd && y > 400 && y < 429) return Hover::FontName;
  if (x > 300 && x < 500 && y > 525 && y < 575) return Hover::Back;
  return Hover::None;
}

int32_t input() {
  const EngineLinks& e = engineLinks();
  InputRecord in{};
  e.readInput(&in);
  if (in.cancel) {
    leave();
    return 0;
  }
  if (in.click) {
    bool changed = false;
    for (const SettingButton& b : settingButtons()) {
      if (!b.contains(in.x, in.y)) continue;
      setValue(b.group, b.value);
      changed = true;
    }
    // The item under the click itself: a click may come before the screen saw the pointer rest.
    hovered = hoverAt(in.x, in.y);
    if (hovered == Hover::FontName && !listOpen) {
      listOpen = true;
      changed = true;
    }
    if (hovered == Hover::Back) {
      leave();
      return 1;
    }
    if (listOpen && !changed) changed = clickList(in.x, in.y);
    if (changed) {
      e.setCommandCode(kDraw);
      e.clearInput(1);
      platform::sleepMs(10);
      return 0;
    }
  }
  const Hover now = hoverAt(in.x, in.y);
  if (in.down || in.up || in.left || in.right) {
    cursor = moveSettingsCursor(cursor, in.down, in.up, in.left, in.right, listOpen);
    const CursorPoint target = settingsCursorTarget(cursor, currentFace().size());
    e.glidePointer(target.x, target.y, 2000, nullptr, nullptr);
    e.clearInput(1);
  }
  if (now != hovered || listOpen) {
    platform::sleepMs(11);
    hovered = now;
    if (!e.redrawRequested()) return 1;
    e.setCommandCode(kDraw);
    e.requestRedraw(0);
  }
  // Only what was read is cleared: an empty read waited for the player, and what came meanwhile
  // is the next call's.
  if (in.click) e.clearInput(1);
  platform::sleepMs(10);
  return 0;
}

}  // namespace

int32_t settingsScreen() {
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
