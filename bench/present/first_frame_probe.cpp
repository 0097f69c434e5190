// Starts a program and reports how long its window took to appear and to show its first picture
// (the first pixel of the window's middle row that is not black), in wall milliseconds. For the
// engine's start-up under a display server such as Xvfb:
//   first_frame_probe "nvq" build/engine/shell/nvq build/demo/game
// The program is ended once the picture is seen (or after 10 s).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

Window findWindow(Display* display, Window at, const char* name) {
  char* title = nullptr;
  if (XFetchName(display, at, &title) && title) {
    bool match = std::strstr(title, name) != nullptr;
    XFree(title);
    if (match) return at;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, at, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], name);
  if (children) XFree(children);
  return found;
}

bool showsPicture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* row = XGetImage(display, window, 0, attributes.height / 2, static_cast<unsigned>(attributes.width), 1,
                          AllPlanes, ZPixmap);
  if (!row) return false;
  bool lit = false;
  for (int x = 0; x < attributes.width && !lit; ++x) lit = (XGetPixel(row, x, 0) & 0xFFFFFF) != 0;
  XDestroyImage(row);
  return lit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WINDOW_TITLE_PART PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows may go while we look
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  auto since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
  Window window = 0;
  double mapped = -1, shown = -1;
  while (since() < 10000 && shown < 0) {
    if (!window) window = findWindow(display, DefaultRootWindow(display), argv[1]);
    if (window) {
      XWindowAttributes attributes;
      if (mapped < 0 && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        mapped = since();
      if (showsPicture(display, window)) shown = since();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  std::printf("window shown after %.1f ms, first picture after %.1f ms\n", mapped, shown);
  return shown < 0 ? 1 : 0;
}
