/*
 * Moves and sizes an SDL window over its display through SDL's own X connection, with every check
 * made before the first change, so a false return leaves the window as it was.
 */
#include "platform/x11_full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace platform {

namespace {

// A window manager of today names its check window on the root window.
bool windowManagerRuns(Display* display, Window root) {
  // With True no atom is created: None means no client has named it, so no property can carry it.
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property also returns Success, but with count 0, so the count decides.
  bool found = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                   Success &&
               data && count > 0;
  if (data) XFree(data);
  return found;
}

}  // namespace

bool coverDisplayWithoutWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL fills the info only when the version is set beforehand.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  Window xwindow = info.info.x11.window;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xwindow, &attributes) || windowManagerRuns(display, attributes.root)) return false;
  SDL_Rect bounds{};
  // A failed index lookup is negative and becomes display 0.
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0) return false;
  XMoveResizeWindow(display, xwindow, bounds.x, bounds.y, static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
  XRaiseWindow(display, xwindow);
  XFlush(display);
  return true;
}

}  // namespace platform
