// What lies under the open message window. The window is drawn over the screen, tinting what it
// covers, so no picture that the window is drawn over again may hold it: neither the snapshot nor
// the frames of a background transition. Game thread.
//
// A background transition under the open window works on the screen as if the window were not
// there: before each of its steps the screen gets back the transition's own last frame, and after
// the step that frame is kept aside before the window is drawn over it again. So the window is
// drawn exactly once over every frame, a fade can reach the scene, and when the transition ends
// the back layer and the snapshot hold only the new scene.
#pragma once

// BACKGROUND, before it starts its transition: with the window open, the window's area of the
// screen gets back what lies under it (from the snapshot). True when the window is open.
bool liftWindowOffScreen();
// BACKGROUND, after the start: keeps the transition's first frame and draws the window over it.
void holdFrameUnderWindow();

// Around each step of a background transition (both do nothing unless a frame is held): the kept
// frame goes back on the screen; after the step it is kept again while the transition runs on.
void putBackFrameUnderWindow();
void keepFrameUnderWindow(bool stillRunning);

// The screen into the snapshot, but the open window's area keeps what the snapshot had there:
// what lies under the window (text input takes the snapshot with the window on the screen).
void copyScreenBesideWindowToSnapshot();
