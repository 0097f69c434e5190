// The running transition's record, shared by the files that implement the transition kinds.
// Game thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/scene/transitions.h"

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

uint32_t elapsedMs(const TransitionRun& run);
// Ends the transition: the counter returns to 0 and the command code becomes 1.
void endTransition(TransitionRun& run);
// Copies the whole scene to the screen, marks it and ends.
void endWithCopy(TransitionRun& run);
// Steps the pacer after a step of a paced transition.
void paceStep(TransitionRun& run);
// The transitions timed by the clock draw what the elapsed time gives; between their frames the
// game thread yields 1 ms, so it does not spin and an engine clock in virtual mode moves on.
void awaitNextFrame();

// Start functions of the kinds; each stores its step function in the record.
void startFirstGroup(TransitionRun& run);            // low byte 0 to 15
void startBandGroup(TransitionRun& run, int group);  // groups 4 to 9, 13 and 14
void startZoomGroup(TransitionRun& run, int group);  // groups 10 and 11
void startClockWipe(TransitionRun& run);             // group 12
void startImmediate(TransitionRun& run);             // type 0, and types no kind claims
