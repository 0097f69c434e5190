// Waiting and the mouse: the WAIT tag (a timed wait, a wait on the music position, a click wait),
// the MOUSE tag, the gliding pointer movement and the auto-click threads that click for the
// player after a delay. Game thread, except where noted.
#pragma once
#include <atomic>
#include <cstdint>

// The state of a WAIT in progress; it lasts across steps and mode switches.
struct WaitState {
  bool active = false;
  uint32_t target = 0;  // ms (time), hundredths of a second (music), 1 (click)
  uint32_t start = 0;   // engine ms
  uint8_t kind = 0;     // 0 music position, 1 time, 2 click
  int32_t wasRead = 0;  // click wait: the position was read before (or unread skipping is allowed)
  uint32_t position = 0;  // click wait: the read position it records
};
extern WaitState gWait;

// The user setting "MsgSkip": non-zero lets skipping pass text that was never read.
extern std::atomic<int32_t> gMsgSkip;
// Delays of the auto-clicks in ms: MOUSE CLICK= (kept until the next CLICK=) and SELECT SPEED=.
extern int32_t gMouseClickDelay;
extern int32_t gSelectClickDelay;

// The was-read rule of page and click waits: unread skipping is allowed, or the read-text
// registry holds (the open scenario file, `offset`).
bool positionWasRead(uint32_t offset);
void markPositionRead(uint32_t offset);

int32_t tagWait(char* tagText);
int32_t tagMouse(char* tagText);
// True while a WAIT of the click kind runs. Any thread.
bool clickWaitActive();
// Forgets a wait in progress (a loaded game).
void resetWaitState();

// Moves the pointer in a straight line to (x, y) in game-screen coordinates at `speed` pixels per
// second, calling `step` (when given) after each move; 0 when `step` returned 0 and stopped it,
// else 1. Also offered to the extension module.
using GlideStep = int32_t (*)(void* data);
int32_t glidePointer(int32_t x, int32_t y, int32_t speed, GlideStep step, void* data);

// The window's part of moving and clicking; entries left null are skipped (the pointer position
// the engine reads moves all the same, and a click is given straight to the input mapping).
struct PointerHooks {
  void (*warp)(int32_t x, int32_t y) = nullptr;  // move the real pointer (any thread)
  void (*click)() = nullptr;                     // post a left press and release to the main window
};
extern PointerHooks gPointer;

// Starts a thread that clicks after `delayMs` engine ms and records it as the auto-click thread.
void startAutoClick(int32_t delayMs);
// UI thread: holds and lets go the recorded auto-click thread (menus, dialogs, the hidden
// message window). A thread that has ended is no longer recorded, so it is never touched.
void suspendAutoClick();
void resumeAutoClick();
// Ends every auto-click thread without clicking and waits for them (shutdown, tests).
void stopAutoClicks();
