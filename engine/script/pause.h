// The pause handshake between the UI thread and the game thread. The waits sleep on a condition,
// so a parked game thread costs nothing.
#pragma once
#include <cstdint>

#include "platform/clock.h"

// UI thread: requests a pause and waits up to `ms` engine milliseconds for the game thread to
// answer at a safe point. True when it answered.
bool pauseGameThread(uint32_t ms);
// Game thread: answers a pending request (1 becomes 2).
void answerPause();
// Waits up to `ms` for the pause request to change.
void waitPauseChange(uint32_t ms);
