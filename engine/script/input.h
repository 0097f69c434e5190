// The input record: flags that the window procedure raises on the UI thread and the game thread's
// handlers read and clear, under the record's own lock. Waits for the player sleep on the
// record's condition, so they wake at once when input arrives and cost nothing while idle.
#pragma once
#include <cstdint>

struct InputFlags {
  int32_t click = 0, screenClick = 0, cancel = 0, viewCancel = 0;
  int32_t space = 0, returnKey = 0, backspace = 0;
  int32_t up = 0, down = 0, left = 0, right = 0;
  int32_t historyBack = 0, historyForward = 0;
  int32_t skipMode = 0, skipKey = 0;
  uint8_t typedChar = 0;
};

struct InputSnapshot {
  int32_t x = 0, y = 0;  // pointer position in client coordinates
  int32_t up = 0, down = 0, left = 0, right = 0, historyForward = 0, historyBack = 0;
  int32_t click = 0;    // click, Space or Return
  int32_t cancel = 0;   // cancel or view cancel
  int32_t advance = 0;  // skip mode, screen click, Space or Return
  int32_t backspace = 0;
  uint8_t typedChar = 0;
};

void readInput(InputSnapshot& out);
// Clears every flag; non-zero when up, down, left, right, Space, Return or view cancel was pending.
int32_t clearInput();

// Raising flags (UI thread, or the automation runner standing in for the player). `change`
// modifies the flags under the lock and then wakes every waiter.
void changeInput(void (*change)(InputFlags& flags, void* context), void* context);
// Copy of the flags, for tests and the skip rules.
InputFlags inputFlags();

// The pointer position that readInput reports. The window procedure keeps it current.
void setPointerPosition(int32_t x, int32_t y);
void pointerPosition(int32_t& x, int32_t& y);

// Waits up to `ms` engine milliseconds, returning early when input is raised or `wakeInputWaiters`
// is called (timers that need the waiter to redraw). This replaces the polling sleeps of waits.
void waitForInput(uint32_t ms);
void wakeInputWaiters();

// Waits for the player (a page end, a click wait, a choice, a text input, a module screen): like
// waitForInput, and it also marks the game as waiting for the player until input next changes,
// which is when the automation runner performs its next action.
void waitForPlayer(uint32_t ms);
bool playerIsWaiting();
// The automation runner has answered the current wait: the next action waits for the next wait,
// which only begins once the game has read the input (readInput or clearInput) after the answer.
void playerWaitAnswered();
// Called (on the waiting thread) whenever a wait for the player begins; the UI thread uses it to
// wake up and perform the next automated action.
void setPlayerWaitListener(void (*listener)());
