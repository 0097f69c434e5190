// Transitions: how ScreenPicture comes to show ScenePicture over several interpreter steps. A
// picture-changing tag parses its transition record, starts the transition, and the interpreter
// then calls Transitions::step once per loop turn until the step sets the command code back to 1.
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

// The skip rule: the skip key (Ctrl) is held or the message-skip mode is on. Transitions then
// switch at once and the pacer does not wait.
bool skipActive();

// Reads the five attributes of `tagText` with their defaults and applies the transition setting.
TransitionParams parseTransitionParams(const char* tagText);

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
// The spans of clock-wipe sector 0 to 31.
using ClockSectors = std::array<std::vector<ClockSpan>, 32>;

// Keeps a transition that was started with speed s to about s ms of the engine clock: after each
// step it sleeps until the schedule (s × done / steps ms after the start) is reached, unless less
// than 5 ms are missing. It never waits while skipping.
struct Pacer {
  uint32_t start = 0;
  int32_t speed = 1;
  uint32_t steps = 1;
  void begin(int32_t speed, uint32_t stepCount);
  void afterStep(uint32_t done) const;
};

// The running transition's record; the files that implement the transition kinds work on it
// (transitions_run.h).
struct TransitionRun {
  TransitionParams params;
  Picture* dst = nullptr;        // ScreenPicture
  const Picture* src = nullptr;  // ScenePicture
  Picture* old = nullptr;        // BackLayer: the old picture and the underlay
  bool fromBackground = false;
  uint32_t mode = 0;             // the whole type: the blit mode of the transition's own blits
  int32_t width = 0, height = 0;  // the screen
  int32_t viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
  uint32_t startMs = 0;
  int32_t progress = 0;  // the running counter
  int32_t previous = 0;  // the counter at the previous step (timed slides)
  uint32_t done = 0;     // steps done
  Pacer pacer;
  std::vector<int32_t> order;  // tile order of the random dissolve
  void (*step)(TransitionRun&) = nullptr;
};

// The transition setting, the running transition and the clock wipe's spans for the screen size.
class Transitions {
 public:
  TransitionSettings settings;

  // Starts a transition from what `dst` shows to `src`; `old` is the old picture (the back
  // layer), also the underlay of keyed and alpha blits. `fromBackground` is set for BACKGROUND.
  void start(const TransitionParams& params, Picture& dst, const Picture& src, Picture& old, bool fromBackground);
  // The running transition's next step; sets command code 1 when it has ended (also when none runs).
  void step();
  bool running() const { return run_.step != nullptr; }
  // Drops the running transition without touching the command code.
  void cancel();

  // The clock wipe's spans for width × height, built once per size.
  const ClockSectors& clockSectors(int32_t width, int32_t height);

 private:
  TransitionRun run_;
  int32_t sectorsWidth_ = -1, sectorsHeight_ = -1;
  ClockSectors sectors_;
};
