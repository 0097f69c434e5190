// FLASH, KICK and the EFFECT particle overlay.
#include "engine/scene/effects.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions.h"
#include "engine/script/interpreter.h"
#include "engine/script/random.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "engine/engine.h"
#include "engine/script/frame_parts.h"

namespace {

// Ends a tag by naming the next command code. Between their steps FLASH and KICK return 1 without
// calling this, which leaves the code unchanged so that the tag runs again.
int32_t finish(uint16_t next) {
  setCommandCode(next);
  return 1;
}

// Gives 0 to n - 1, and 0 for n of 0 or less, so a range such as w - 72 on a very small scene
// cannot divide by zero.
int32_t randomBelow(int32_t n) { return n > 0 ? static_cast<int32_t>(engine().random.next() % static_cast<uint32_t>(n)) : 0; }

void redrawWindow() {
  TextWindow& window = *engine().textWindow;
  if (window.isOpen()) window.redrawFrame(framePart::Window);
  window.redrawText();
}

// --- FLASH ---------------------------------------------------------------------------------

void endFlash(Effects& effects) {
  // The snapshot goes back first because the window frame and text are drawn over it; the other
  // order would cover them.
  restoreScreenFromSnapshot();
  redrawWindow();
  markAll();
  effects.flashStep = 0;
}

// The safe mode's FLASH: the screen moves at most kSafeFlashPercent of the way to the flash
// picture, with no black frame before it, and only when fewer than kSafeFlashesPerSecond
// flashes were shown in the last second.
bool safeFlashAllowed(Effects& effects) {
  // The times form a ring: once it is full, the slot at count modulo the limit holds the oldest
  // flash and is overwritten. With a limit of 3, the fourth flash (count 3) would go to slot 0. A
  // refused flash is not recorded, so it does not delay the next one. The unsigned difference
  // stays right when the clock wraps.
  const uint32_t now = platform::nowMs();
  int recent = 0;
  for (int i = 0; i < std::min(effects.safeFlashCount, kSafeFlashesPerSecond); ++i)
    if (now - effects.safeFlashTimes[static_cast<size_t>(i)] < 1000) ++recent;
  if (recent >= kSafeFlashesPerSecond) return false;
  effects.safeFlashTimes[static_cast<size_t>(effects.safeFlashCount % kSafeFlashesPerSecond)] = now;
  ++effects.safeFlashCount;
  return true;
}

void blendTowards(Picture& screen, const Picture& flash, int32_t percent) {
  const int32_t w = std::min(screen.width(), flash.width()), h = std::min(screen.height(), flash.height());
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = screen.pixelAt(0, y);
    const uint8_t* s = flash.pixelAt(0, y);
    // The difference is taken as int, so it may be negative: at 25 percent, 100 towards 200 gives
    // 125 and 200 towards 100 gives 175. A percentage from 0 to 100 keeps the result within a
    // byte.
    for (int32_t i = 0; i < 3 * w; ++i) d[i] = static_cast<uint8_t>(d[i] + (s[i] - d[i]) * percent / 100);
  }
}

// --- KICK ----------------------------------------------------------------------------------

void showSceneWhole() {
  // During KICK, ScenePicture holds the copy of the screen made in state 0, so this puts the
  // unshifted picture back.
  ScreenPictures& pictures = engine().pictures;
  const BlitRect all{0, 0, sceneWidth(), sceneHeight()};
  blit(pictures.ScreenPicture, all, pictures.ScenePicture, all, blt::Copy, nullptr);
  markAll();
}

// --- EFFECT --------------------------------------------------------------------------------

void overlayOff(EffectOverlay& overlay) {
  // Type 0 is what the frame functions test, so they leave the released pictures alone.
  overlay.type = 0;
  overlay.power = 0;
  overlay.work.release();
  overlay.sheet.release();
}

// Places a particle at a new start. On a scene 640 wide, types 1 and 2 get x from 20 to 587 when
// they start at the top; half of type 2 start near the right edge instead. Type 3 sets no drift
// because moveParticle does not use it there.
void respawn(int32_t type, Particle& p, bool seeding) {
  const int32_t w = sceneWidth(), h = sceneHeight();
  p.variant = randomBelow(2);
  switch (type) {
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
  if (seeding && p.y == 0) p.y = randomBelow(type == 3 ? 416 : h - 16);
}

void moveParticle(int32_t type, Particle& p) {
  const int32_t h = sceneHeight();
  p.y += p.fallSpeed;
  if (type == 1) {
    // The turn is tested before the step is added, so drift swings between -3 and 3: 2, 3, 2, 1,
    // 0, -1, -2, -3, -2 and so on. A full swing adds up to 0, and the particle sways around its
    // column.
    if (std::abs(p.drift) > 2) p.driftStep = -p.driftStep;
    p.drift += p.driftStep;
    p.x += p.drift;
    if (p.y > h - 16) respawn(type, p, false);
  } else if (type == 2) {
    p.x += p.drift;
    // Type 2 moves left by 8 each time, so it may reach the left limit before the bottom: from x
    // 610 it gets to 18 after 74 moves.
    if (p.y > h - 16 || p.x <= 20) respawn(type, p, false);
  } else if (p.y >= 416) {
    respawn(type, p, false);
  }
}

// The sheet rectangle a particle is drawn from; its size is also the square the erase restores.
BlitRect sheetRect(int32_t type, const Particle& p) {
  if (type == 1) return {0, p.variant != 0 ? 16 : 0, 16, 16};
  if (type == 2) return p.variant != 0 ? BlitRect{0, 16, 16, 16} : BlitRect{0, 0, 10, 10};
  return {31, 0, 1, p.variant != 0 ? 64 : 32};
}

}  // namespace

// Runs over three calls: step 0 prepares the screen, step 1 shows the flash picture, step 2
// restores the snapshot. The flash picture is built in ScenePicture and replaces what that held.
int32_t flashTag(Engine& engine, char* tagText) {
  ScreenPictures& pictures = engine.pictures;
  Effects& effects = engine.effects;
  if (skipActive()) {
    // Skipping in the middle of a flash must still restore the screen, or the flash picture would
    // stay on it.
    if (effects.flashStep != 0) endFlash(effects);
    return finish(code::Next);
  }
  if (effects.flashStep == 0) {
    if (!engine.config.safeFlashes) pictures.ScreenPicture.clear();
    markAll();
    effects.flashStep = 1;
    return 1;
  }
  if (effects.flashStep == 1) {
    const SourceValue colour = readSourceValue(tagText, "COLOR=");
    // A missing, empty or numeric COLOR= flashes black.
    const std::string name = colour.kind == SourceValue::Text ? colour.text : std::string("#000000");
    if (name[0] == '#') {
      uint32_t value = 0;
      if (parseColour(name, value)) {
        if (pictures.ScenePicture.pixels() == nullptr)
          pictures.ScenePicture.create(sceneWidth(), sceneHeight(), 1);
        pictures.ScenePicture.fill(nullptr, value);
      }
    } else if (loadIntoScreenSized(pictures.ScenePicture, name.c_str(),
                                   findKey(tagText, "NOLOOK") != nullptr ? 0 : 1) == 0) {
      reportStoppingImage(name.c_str());
      // Back to 0 so that a later FLASH begins with its first step.
      effects.flashStep = 0;
      return finish(code::Stopped);
    }
    if (!engine.config.safeFlashes) {
      copyPixels(pictures.ScreenPicture, pictures.ScenePicture);
    } else if (safeFlashAllowed(effects)) {
      blendTowards(pictures.ScreenPicture, pictures.ScenePicture, kSafeFlashPercent);
    }
    // A refused safe flash draws nothing but still takes this step, so the sequence of calls is
    // the same in both modes.
    markAll();
    effects.flashStep = 2;
    return 1;
  }
  endFlash(effects);
  return finish(code::Next);
}

// State 0 prepares and falls into state 1, which draws the shifted picture; state 2 shows it
// unshifted and goes back to 1 or on to 3, which ends the tag. LOOP=2 with WIDTH=8 takes five
// calls: shifted by 8, whole, shifted by -8, whole, end.
int32_t kickTag(Engine& engine, char* tagText) {
  ScreenPictures& pictures = engine.pictures;
  Kick& kick = engine.effects.kick;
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
      if (engine.config.safeFlashes) {
        kick.dx = std::clamp(kick.dx, -kSafeKickPixels, kSafeKickPixels);
        kick.dy = std::clamp(kick.dy, -kSafeKickPixels, kSafeKickPixels);
      }
      // A count below 1 would never reach the last return and shake for ever.
      kick.loops = std::max(readNumberOr(tagText, "LOOP=", 1), 1);
      kick.sweet = findKey(tagText, "SWEET") != nullptr;
      ensureScreenSize(pictures.ScenePicture, 1);
      // Each shift is cut from this copy, not from the already shifted screen, so the shifts do
      // not add up.
      copyPixels(pictures.ScenePicture, pictures.ScreenPicture);
      [[fallthrough]];
    case 1: {
      // The strip the shifted picture uncovers keeps what the screen showed.
      const int32_t adx = std::abs(kick.dx), ady = std::abs(kick.dy);
      // Both rectangles shrink by the shift so that they stay inside their pictures. With dx 8 and
      // dy -4 on 640 by 480, the 632 by 476 area at (0,4) goes to (8,0).
      blit(pictures.ScreenPicture, {std::max(kick.dx, 0), std::max(kick.dy, 0), w - adx, h - ady},
           pictures.ScenePicture, {std::max(-kick.dx, 0), std::max(-kick.dy, 0), w - adx, h - ady}, blt::Copy,
           nullptr);
      markAll();
      kick.state = 2;
      return 1;
    }
    case 2:
      showSceneWhole();
      // The count is compared before it is lowered, so LOOP=1 ends after a single shift.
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

int32_t effectTag(Engine& engine, char* tagText) {
  EffectOverlay& overlay = engine.effects.overlay;
  const int32_t type = readNumberOr(tagText, "TYPE=", 0);
  // The old overlay goes first whatever the tag says, so a missing TYPE= or one outside 1 to 3
  // simply turns the effect off.
  overlayOff(overlay);
  if (type < 1 || type > 3) return finish(code::Next);
  if (overlay.work.create(sceneWidth(), sceneHeight(), 0) == 0 || overlay.sheet.load("EFFECT.GRD", 1) == 0) {
    trace(TraceLevel::Warning, sceneMsg::ImageNotFound, currentScenarioName(), "EFFECT.GRD");
    overlayOff(overlay);
    return finish(code::Next);
  }
  // Set only after both pictures are ready, since a type other than 0 makes drawEffectFrame use
  // them.
  overlay.type = type;
  overlay.power = std::clamp(readNumberOr(tagText, "POWER=", 16), 0, kMaxParticles);
  // A negative speed would become a huge unsigned period in drawEffectFrame (-1 gives 4294967295)
  // and the particles would hardly ever move.
  overlay.speed = std::max(readNumberOr(tagText, "SPEED=", 0), 0);
  overlay.lastMove = platform::nowMs();
  for (int32_t i = 0; i < overlay.power; ++i) respawn(overlay.type, overlay.particles[static_cast<size_t>(i)], true);
  return finish(code::Next);
}

bool effectActive() { return engine().effects.overlay.type != 0; }

void drawEffectFrame() {
  ScreenPictures& pictures = engine().pictures;
  EffectOverlay& overlay = engine().effects.overlay;
  if (overlay.type == 0) return;
  // Must come before the particles are drawn: finishEffectFrame erases them with this copy.
  copyPixels(overlay.work, pictures.ScreenPicture);
  const uint32_t now = platform::nowMs();
  if (now - overlay.lastMove > static_cast<uint32_t>(overlay.speed)) {
    for (int32_t i = 0; i < overlay.power; ++i) moveParticle(overlay.type, overlay.particles[static_cast<size_t>(i)]);
    overlay.lastMove = now;
  }
  for (int32_t i = 0; i < overlay.power; ++i) {
    const Particle& p = overlay.particles[static_cast<size_t>(i)];
    const BlitRect from = sheetRect(overlay.type, p);
    blit(pictures.ScreenPicture, {p.x, p.y, from.w, from.h}, overlay.sheet, from,
         overlay.type == 3 ? blt::Copy : blt::Alpha, nullptr);
  }
  platform::sleepMs(1);
  markAll();
}

// Must run after drawEffectFrame and before the particles move again, because the squares are
// found from their current positions. Overlapping squares may be restored in any order, as they
// all come from the same particle-free copy.
void finishEffectFrame() {
  ScreenPictures& pictures = engine().pictures;
  const EffectOverlay& overlay = engine().effects.overlay;
  if (overlay.type != 1 && overlay.type != 2) return;
  // Each particle's drawn square comes back from the picture taken before drawing.
  for (int32_t i = 0; i < overlay.power; ++i) {
    const Particle& p = overlay.particles[static_cast<size_t>(i)];
    const BlitRect from = sheetRect(overlay.type, p);
    const BlitRect square{p.x, p.y, from.w, from.h};
    blit(pictures.ScreenPicture, square, overlay.work, square, blt::Copy, nullptr);
  }
}

