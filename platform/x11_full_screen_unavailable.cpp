// A build without Xlib: full screen is left to SDL and the window manager alone.
#include "platform/x11_full_screen.h"

namespace platform {

bool coverDisplayWithoutWindowManager(SDL_Window*) { return false; }

}  // namespace platform
