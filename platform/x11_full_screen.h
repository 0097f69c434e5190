// Desktop full screen on an X11 display without a window manager: SDL asks the window manager to
// make the window cover its display, and without one the window keeps its size while the
// picture is laid out for the whole display. There the window is moved and sized itself.
#pragma once

struct SDL_Window;

namespace platform {

// Makes the full-screen `window` cover its display when no window manager does it (an X11 display
// without one); true when it did so.
bool coverDisplayWithoutWindowManager(SDL_Window* window);

}  // namespace platform
