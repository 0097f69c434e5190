// A background transition under the open message window. The transition works on the screen as
// if the window were not there: before each of its steps the screen gets back the transition's
// own last frame, and after the step that frame is kept aside before the window is drawn over it
// again. So the window is drawn exactly once over every frame, a fade can reach the scene, and
// when the transition ends the back layer and the snapshot hold only the new scene. Game thread.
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
