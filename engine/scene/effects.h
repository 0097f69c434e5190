// Screen effects: FLASH (three steps: black, the flash picture, back), KICK (a screen shake) and
// EFFECT (a particle overlay from "EFFECT.GRD" that the interpreter loop draws every turn and
// erases after presenting). Game thread.
#pragma once
#include <cstdint>

int32_t flashTag(char* tagText);
int32_t kickTag(char* tagText);
int32_t effectTag(char* tagText);

// The overlay's turn: moves the particles when their time has come and draws them on the screen.
void drawEffectFrame();
// Puts back what the particles covered (types 1 and 2).
void finishEffectFrame();
bool effectActive();
// Ends a flash or shake in progress and switches the overlay off.
void resetEffects();

// One particle of the overlay.
struct Particle {
  int32_t x = 0, y = 0;
  int32_t variant = 0;     // 0 or 1
  int32_t fallSpeed = 0;   // pixels per move
  int32_t drift = 0;       // horizontal pixels per move
  int32_t driftStep = 0;   // change of the drift per move (type 1)
};
// The overlay's particles, for tests: count and first record (count is 0 while the effect is off).
int32_t effectParticleCount();
const Particle* effectParticles();
