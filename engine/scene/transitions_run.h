// The operations on the running transition's record (transitions.h) that the files implementing
// the transition kinds share. Game thread only.
#pragma once
#include <cstdint>

#include "engine/scene/transitions.h"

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
