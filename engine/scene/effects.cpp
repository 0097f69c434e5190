// FLASH, KICK and the EFFECT particle overlay.
#include "engine/scene/effects.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/graphics/blit.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions.h"
#include "engine/script/hooks.h"
#include "engine/script/interpreter.h"
#include "engine/script/random.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "engine/engine.h"

namespace {

int32_t finish(uint16_t next) {
  setCommandCode(next);
  return 1;
}

int32_t randomBelow(int32_t n) { return n > 0 ? static_cast<int32_t>(engine().random.next() % static_cast<uint32_t>(n)) : 0; }

void redrawWindow() {
  if (gHooks.windowIsOpen != nullptr && gHooks.windowIsOpen() && gHooks.redrawWindowFrame != nullptr)
    gHooks.redrawWindowFrame(2);
  if (gHooks.redrawWindowText != nullptr) gHooks.redrawWindowText();
}

// --- FLASH ---------------------------------------------------------------------------------

int flashCounter = 0;

void endFlash() {
  restoreScreenFromSnapshot();
  redrawWindow();
  markAll();
  flashCounter = 0;
}

// --- KICK ----------------------------------------------------------------------------------

struct Kick {
  int state = 0;
  int32_t dx = 0, dy = 0, loops = 1;
  bool sweet = false;  // recorded; the shake itself does not use it
};
Kick kick;

void showSceneWhole() {
  const BlitRect all{0, 0, sceneWidth(), sceneHeight()};
  blit(ScreenPicture, all, ScenePicture, all, blt::Copy, nullptr);
  markAll();
}

// --- EFFECT --------------------------------------------------------------------------------

constexpr int32_t kMaxParticles = 64;

struct Overlay {
  int32_t type = 0;  // 0 off
  int32_t power = 0, speed = 0;
  uint32_t lastMove = 0;
  Picture work;   // the screen under the particles
  Picture sheet;  // "EFFECT.GRD"
  std::array<Particle, kMaxParticles> particles{};
};
Overlay overlay;

void overlayOff() {
  overlay.type = 0;
  overlay.power = 0;
  overlay.work.release();
  overlay.sheet.release();
}

void respawn(Particle& p, bool seeding) {
  const int32_t w = sceneWidth(), h = sceneHeight();
  p.variant = randomBelow(2);
  switch (overlay.type) {
    case 1:
      p.x = randomBelow(w - 72) + 20;
      p.y = 0;
      p.driftStep = 1;
      p.fallSpeed = 5 + randomBelow(5);
      p.drift = randomBelow(4) - 2;
      break;
    case 2:
      if (randomBelow(2) == 0) {
        p.x = w - 30;
        p.y = randomBelow(h - 80) + 20;
      } else {
        p.x = randomBelow(w - 72) + 20;
        p.y = 0;
      }
      p.fallSpeed = 2 + randomBelow(2);
      p.drift = -8;
      break;
    default:
      p.x = randomBelow(630) + 5;
      p.y = 0;
      p.fallSpeed = 20 + randomBelow(5);
      break;
  }
  // The first particles start spread over the screen instead of all at the top.
  if (seeding && p.y == 0) p.y = randomBelow(overlay.type == 3 ? 416 : h - 16);
}

void moveParticle(Particle& p) {
  const int32_t h = sceneHeight();
  p.y += p.fallSpeed;
  if (overlay.type == 1) {
    if (std::abs(p.drift) > 2) p.driftStep = -p.driftStep;
    p.drift += p.driftStep;
    p.x += p.drift;
    if (p.y > h - 16) respawn(p, false);
  } else if (overlay.type == 2) {
    p.x += p.drift;
    if (p.y > h - 16 || p.x <= 20) respawn(p, false);
  } else if (p.y >= 416) {
    respawn(p, false);
  }
}

// The sheet rectangle a particle is drawn from; its size is also the square the erase restores.
BlitRect sheetRect(const Particle& p) {
  if (overlay.type == 1) return {0, p.variant != 0 ? 16 : 0, 16, 16};
  if (overlay.type == 2) return p.variant != 0 ? BlitRect{0, 16, 16, 16} : BlitRect{0, 0, 10, 10};
  return {31, 0, 1, p.variant != 0 ? 64 : 32};
}

}  // namespace

int32_t flashTag(char* tagText) {
  if (skipActive()) {
    if (flashCounter != 0) endFlash();
    return finish(code::Next);
  }
  if (flashCounter == 0) {
    ScreenPicture.clear();
    markAll();
    flashCounter = 1;
    return 1;
  }
  if (flashCounter == 1) {
    const SourceValue colour = readSourceValue(tagText, "COLOR=");
    const std::string name = colour.kind == SourceValue::Text ? colour.text : std::string("#000000");
    if (name[0] == '#') {
      uint32_t value = 0;
      if (parseColour(name, value)) {
        if (ScenePicture.pixels() == nullptr) ScenePicture.create(sceneWidth(), sceneHeight(), 1);
        ScenePicture.fill(nullptr, value);
      }
    } else if (loadIntoScreenSized(ScenePicture, name.c_str(), findKey(tagText, "NOLOOK") != nullptr ? 0 : 1) == 0) {
      trace(2, sceneMsg::ImageNotFound, currentScenarioName(), name.c_str());
      flashCounter = 0;
      return finish(code::Stopped);
    }
    copyPixels(ScreenPicture, ScenePicture);
    markAll();
    flashCounter = 2;
    return 1;
  }
  endFlash();
  return finish(code::Next);
}

int32_t kickTag(char* tagText) {
  if (skipActive()) {
    if (kick.state != 0) showSceneWhole();
    kick.state = 0;
    return finish(code::Next);
  }
  const int32_t w = sceneWidth(), h = sceneHeight();
  switch (kick.state) {
    case 0:
      kick.dx = readNumberOr(tagText, "WIDTH=", 0);
      kick.dy = readNumberOr(tagText, "HEIGHT=", 0);
      // A count below 1 would never reach the last return and shake for ever.
      kick.loops = std::max(readNumberOr(tagText, "LOOP=", 1), 1);
      kick.sweet = findKey(tagText, "SWEET") != nullptr;
      ensureScreenSize(ScenePicture, 1);
      copyPixels(ScenePicture, ScreenPicture);
      [[fallthrough]];
    case 1: {
      // The strip the shifted picture uncovers keeps what the screen showed.
      const int32_t adx = std::abs(kick.dx), ady = std::abs(kick.dy);
      blit(ScreenPicture, {std::max(kick.dx, 0), std::max(kick.dy, 0), w - adx, h - ady}, ScenePicture,
           {std::max(-kick.dx, 0), std::max(-kick.dy, 0), w - adx, h - ady}, blt::Copy, nullptr);
      markAll();
      kick.state = 2;
      return 1;
    }
    case 2:
      showSceneWhole();
      if (kick.loops-- == 1) {
        kick.state = 3;
      } else {
        kick.dx = -kick.dx;
        kick.dy = -kick.dy;
        kick.state = 1;
      }
      return 1;
    default:
      kick.state = 0;
      return finish(code::Next);
  }
}

int32_t effectTag(char* tagText) {
  const int32_t type = readNumberOr(tagText, "TYPE=", 0);
  overlayOff();
  if (type < 1 || type > 3) return finish(code::Next);
  if (overlay.work.create(sceneWidth(), sceneHeight(), 0) == 0 || overlay.sheet.load("EFFECT.GRD", 1) == 0) {
    trace(1, sceneMsg::ImageNotFound, currentScenarioName(), "EFFECT.GRD");
    overlayOff();
    return finish(code::Next);
  }
  overlay.type = type;
  overlay.power = std::clamp(readNumberOr(tagText, "POWER=", 16), 0, kMaxParticles);
  overlay.speed = std::max(readNumberOr(tagText, "SPEED=", 0), 0);
  overlay.lastMove = platform::nowMs();
  for (int32_t i = 0; i < overlay.power; ++i) respawn(overlay.particles[static_cast<size_t>(i)], true);
  return finish(code::Next);
}

bool effectActive() { return overlay.type != 0; }

void resetEffects() {
  flashCounter = 0;
  kick = Kick{};
  overlayOff();
}

void drawEffectFrame() {
  if (overlay.type == 0) return;
  copyPixels(overlay.work, ScreenPicture);
  const uint32_t now = platform::nowMs();
  if (now - overlay.lastMove > static_cast<uint32_t>(overlay.speed)) {
    for (int32_t i = 0; i < overlay.power; ++i) moveParticle(overlay.particles[static_cast<size_t>(i)]);
    overlay.lastMove = now;
  }
  for (int32_t i = 0; i < overlay.power; ++i) {
    const Particle& p = overlay.particles[static_cast<size_t>(i)];
    const BlitRect from = sheetRect(p);
    blit(ScreenPicture, {p.x, p.y, from.w, from.h}, overlay.sheet, from, overlay.type == 3 ? blt::Copy : blt::Alpha,
         nullptr);
  }
  platform::sleepMs(1);
  markAll();
}

void finishEffectFrame() {
  if (overlay.type != 1 && overlay.type != 2) return;
  // Each particle's drawn square comes back from the picture taken before drawing.
  for (int32_t i = 0; i < overlay.power; ++i) {
    const Particle& p = overlay.particles[static_cast<size_t>(i)];
    const BlitRect from = sheetRect(p);
    const BlitRect square{p.x, p.y, from.w, from.h};
    blit(ScreenPicture, square, overlay.work, square, blt::Copy, nullptr);
  }
}

int32_t effectParticleCount() { return overlay.type != 0 ? overlay.power : 0; }
const Particle* effectParticles() { return overlay.particles.data(); }
