// Transitions: how ScreenPicture comes to show ScenePicture over several interpreter steps. A
// picture-changing tag parses its transition record, starts the transition, and the interpreter
// then calls transitionStep once per loop turn until the step sets the command code back to 1.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/graphics/picture.h"

// The transition record of a tag: FADE= (type), STEP=, SPEED=, FROM=, TO=.
struct TransitionParams {
  int32_t type = 0;
  int32_t step = 16;
  int32_t speed = 1;
  int32_t from = 0;
  int32_t to = 0;
};

// The user's transition setting (the "ChgMode" user setting, filled by the shell at start-up and
// by the settings screen) and the scenario's (SYSTEM GRDCHGMODE=). The larger one applies:
// 0 no transitions, 1 fast, 2 or more as written.
struct TransitionSettings {
  int32_t user = 2;
  int32_t scenario = 0;
};
extern TransitionSettings gTransitionSettings;

// The skip rule: the skip key (Ctrl) is held or the message-skip mode is on. Transitions then
// switch at once and the pacer does not wait.
bool skipActive();

// Reads the five attributes of `tagText` with their defaults and applies the transition setting.
TransitionParams parseTransitionParams(const char* tagText);

// Starts a transition from what `dst` shows to `src`; `old` is the old picture (the back layer),
// also the underlay of keyed and alpha blits. `fromBackground` is set for BACKGROUND.
void startTransition(const TransitionParams& params, Picture& dst, const Picture& src, Picture& old,
                     bool fromBackground);
// The running transition's next step; sets command code 1 when it has ended (also when none runs).
void transitionStep();
bool transitionRunning();
// Drops the running transition without touching the command code.
void cancelTransition();

// The dither table of the dissolve: 16 stages of four row masks; bit c of the mask of row y & 3
// set means column x & 3 = c of that row is still hidden.
const std::array<std::array<uint8_t, 4>, 16>& ditherTable();

// A span of the clock wipe: one row (y, from x0 up to but not including x1) or one column (x, from
// y0 to y1), in screen coordinates, possibly outside the screen.
struct ClockSpan {
  bool column = false;
  int32_t fixed = 0;
  int32_t from = 0, to = 0;
};
// The spans of clock-wipe sector 0 to 31 for a screen of width × height; built once per size.
const std::array<std::vector<ClockSpan>, 32>& clockSectors(int32_t width, int32_t height);
