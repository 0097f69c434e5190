// Screen effects: FLASH (three steps: black, the flash picture, back), KICK (a screen shake) and
// EFFECT (a particle overlay from "EFFECT.GRD" that the interpreter loop draws every turn and
// erases after presenting). Game thread.
#pragma once
#include <array>
#include <cstdint>

#include "engine/graphics/picture.h"
#include "engine/scene/flash_guard.h"

class Engine;

int32_t flashTag(Engine& engine, char* tagText);
int32_t kickTag(Engine& engine, char* tagText);
int32_t effectTag(Engine& engine, char* tagText);

// The overlay's turn: moves the particles when their time has come and draws them on the screen.
void drawEffectFrame();
// Puts back what the particles covered (types 1 and 2).
void finishEffectFrame();
bool effectActive();

// One particle of the overlay.
struct Particle {
  int32_t x = 0, y = 0;
  int32_t variant = 0;     // 0 or 1
  int32_t fallSpeed = 0;   // pixels per move
  int32_t drift = 0;       // horizontal pixels per move
  int32_t driftStep = 0;   // change of the drift per move (type 1)
};

constexpr int32_t kMaxParticles = 64;

// KICK in progress: the shake's offset, the loops left and the step it is at.
struct Kick {
  int state = 0;
  int32_t dx = 0, dy = 0, loops = 1;
  bool sweet = false;  // recorded; the shake itself does not use it
};

// The EFFECT overlay.
struct EffectOverlay {
  int32_t type = 0;  // 0 off
  int32_t power = 0, speed = 0;
  uint32_t lastMove = 0;
  Picture work;   // the screen under the particles
  Picture sheet;  // "EFFECT.GRD"
  std::array<Particle, kMaxParticles> particles{};
};

// The effects in progress.
// The safe mode's limits.
constexpr int32_t kSafeFlashPercent = 30;     // the most a FLASH changes the screen
constexpr int32_t kSafeFlashesPerSecond = 3;  // FLASHes past this within a second are not shown
constexpr int32_t kSafeKickPixels = 4;

struct Effects {
  int flashStep = 0;  // FLASH: 0 none, 1 the screen is black, 2 the flash picture is shown
  std::array<uint32_t, kSafeFlashesPerSecond> safeFlashTimes{};  // the safe mode's last flashes
  int safeFlashCount = 0;
  FlashGuard flashGuard;  // the safe mode's limit on every presented frame
  Kick kick;
  EffectOverlay overlay;

  // The overlay's particles, for tests: count and first record (count is 0 while the effect is off).
  int32_t particleCount() const { return overlay.type != 0 ? overlay.power : 0; }
  const Particle* particles() const { return overlay.particles.data(); }
};
