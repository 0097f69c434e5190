// The main window on a real X server: what reaches the window is exactly the presented frame,
// through shared memory and through the connection alike, and a wake from another thread ends a
// waiting pump. Without a DISPLAY the test starts its own Xvfb; without either it is skipped.
// gtest first: Xlib defines None, a name gtest uses.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_window.h"
#include "tests/support/x_server.h"

extern char** environ;

namespace {

constexpr int kW = 320, kH = 240;

std::vector<uint8_t> noise(unsigned seed) {
  std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH * 3);
  std::mt19937 random(seed);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
  return frame;
}

// The first picture row (from the top of the window) that differs from the frame, -1 when none.
int firstWrongRow(SDL_Window* window, const std::vector<uint8_t>& bgr, std::string& what) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    what = "not an X11 window";
    return 0;
  }
  Display* display = info.info.x11.display;
  XSync(display, False);  // everything sent before is on the window now
  XImage* image = XGetImage(display, info.info.x11.window, 0, 0, kW, kH, AllPlanes, ZPixmap);
  if (!image) {
    what = "no image";
    return 0;
  }
  int wrong = -1;
  for (int y = 0; y < kH && wrong < 0; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &bgr[(static_cast<size_t>(y) * kW + x) * 3];
      unsigned long want = (static_cast<unsigned long>(p[2]) << 16) | (p[1] << 8) | p[0];
      unsigned long got = XGetPixel(image, x, y) & 0xFFFFFF;
      if (got != want) {
        what = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " instead of " +
               std::to_string(want);
        wrong = y;
        break;
      }
    }
  XDestroyImage(image);
  return wrong;
}

// A window of the game's size at the desktop's top left corner.
platform::WindowOptions windowAtOrigin(const char* title) {
  platform::WindowOptions options;
  options.titleUtf8 = title;
  options.width = kW;
  options.height = kH;
  options.placement = {0, 0, kW, kH};
  return options;
}

SDL_Window* onlyWindow() {
  for (uint32_t id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

}  // namespace

TEST(MainWindowOnX11, TheWindowShowsExactlyThePresentedFrameWithAndWithoutSharedMemory) {
  XServer server;
  if (!server.ready()) GTEST_SKIP() << "no X server and no Xvfb";
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared memory" : "through the connection");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_VIDEO_X11_MITSHM", shared ? "1" : "0", 1);
    platform::MainWindow window;
    platform::WindowOptions options = windowAtOrigin("x11 output test");
    std::string error;
    ASSERT_TRUE(window.open(options, error)) << error;
    auto ignore = [](const platform::WindowEvent&) {};
    // A refresh waits for the display's next one, and the server takes the rectangles when it
    // gets to them: pump until the window shows the frame, or long enough to know it never will.
    std::string what;
    auto shownRow = [&](const std::vector<uint8_t>& expected) {
      int wrong = -1;
      for (int i = 0; i < 250; ++i) {
        window.pumpEvents(20, ignore);
        if (i >= 4 && (wrong = firstWrongRow(onlyWindow(), expected, what)) == -1) break;
      }
      return wrong;
    };
    // The whole frame, then a small box (through the connection) and a large one (shared
    // memory when there is some) over it.
    std::vector<uint8_t> frame = noise(1);
    window.present(frame.data(), kW * 3, kW, kH, 0, 0, kW, kH);
    EXPECT_EQ(shownRow(frame), -1) << what;

    std::vector<uint8_t> next = noise(2);
    struct Box {
      int x, y, w, h;
    };
    for (Box b : {Box{150, 200, 16, 16}, Box{10, 20, 300, 200}}) {
      for (int y = b.y; y < b.y + b.h; ++y)
        std::copy_n(&next[(static_cast<size_t>(y) * kW + b.x) * 3], b.w * 3, &frame[(static_cast<size_t>(y) * kW + b.x) * 3]);
      window.present(frame.data(), kW * 3, kW, kH, b.x, b.y, b.w, b.h);
      EXPECT_EQ(shownRow(frame), -1) << what << " after the box at " << b.x << "," << b.y;
    }
    window.close();
  }
  unsetenv("SDL_VIDEO_X11_MITSHM");
  unsetenv("SDL_VIDEODRIVER");
}

TEST(MainWindowOnX11, AWakeFromAnotherThreadEndsAWaitingPump) {
  XServer server;
  if (!server.ready()) GTEST_SKIP() << "no X server and no Xvfb";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  platform::MainWindow window;
  platform::WindowOptions options;
  options.titleUtf8 = "x11 wake test";
  options.width = kW;
  options.height = kH;
  std::string error;
  ASSERT_TRUE(window.open(options, error)) << error;
  auto ignore = [](const platform::WindowEvent&) {};
  for (int i = 0; i < 5; ++i) window.pumpEvents(20, ignore);  // the window settles
  // A fed event is handed over in the pump that the wake ends, long before its time is up.
  int got = 0;
  std::thread feeder([&] {
    platform::WindowEvent key;
    key.type = platform::WindowEvent::KeyDown;
    key.key = platform::vk::Space;
    window.feedEvent(key);
  });
  auto start = std::chrono::steady_clock::now();
  while (got == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(50))
    window.pumpEvents(60000, [&](const platform::WindowEvent& e) { got += e.type == platform::WindowEvent::KeyDown; });
  feeder.join();
  EXPECT_EQ(got, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
  window.close();
  unsetenv("SDL_VIDEODRIVER");
}

namespace {

// The window's place and size on the X server, as the server has them.
struct ServerGeometry {
  int x = -1, y = -1, w = 0, h = 0;
};
ServerGeometry serverGeometry(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ServerGeometry g;
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return g;
  Display* display = info.info.x11.display;
  XSync(display, False);
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, info.info.x11.window, &a)) return g;
  Window child;
  XTranslateCoordinates(display, info.info.x11.window, a.root, 0, 0, &g.x, &g.y, &child);
  g.w = a.width;
  g.h = a.height;
  return g;
}

}  // namespace

// Full screen covers the whole display whether the window opens so or is switched later, also on
// a display without a window manager (the test's own Xvfb has none). Back in a window, the
// picture has the whole factor it had before, or, when the window opened in full screen, the
// largest that fits the display.
TEST(MainWindowOnX11, FullScreenCoversTheDisplayAndTheWindowComesBack) {
  XServer server;
  if (!server.ready()) GTEST_SKIP() << "no X server and no Xvfb";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  auto ignore = [](const platform::WindowEvent&) {};
  for (bool openFull : {true, false}) {
    SCOPED_TRACE(openFull ? "opened in full screen" : "switched to full screen");
    platform::MainWindow window;
    platform::WindowOptions options = windowAtOrigin("x11 full screen test");
    options.fullScreen = openFull;
    std::string error;
    ASSERT_TRUE(window.open(options, error)) << error;
    if (!openFull) window.setFullScreen(true);
    int x = 0, y = 0, w = 0, h = 0, displayW = 0, displayH = 0;
    ASSERT_TRUE(window.windowGeometry(x, y, w, h, displayW, displayH));
    // A window manager, where there is one, answers when it gets to it; a loaded machine's
    // server too. The pump returns early on events, so the bound is a time, not a count.
    auto settlesAt = [&](int wantX, int wantY, int wantW, int wantH) {
      ServerGeometry g;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < giveUp) {
        window.pumpEvents(20, ignore);
        g = serverGeometry(onlyWindow());
        if (g.w == wantW && g.h == wantH && (wantX < 0 || (g.x == wantX && g.y == wantY))) return true;
      }
      ADD_FAILURE() << "the window is " << g.w << "x" << g.h << " at " << g.x << "," << g.y;
      return false;
    };
    EXPECT_TRUE(settlesAt(0, 0, displayW, displayH));
    window.setFullScreen(false);
    window.layOut();
    int factor = openFull ? std::min(displayW / kW, displayH / kH) : 1;
    EXPECT_TRUE(settlesAt(-1, -1, kW * factor, kH * factor));
    window.close();
  }
  unsetenv("SDL_VIDEODRIVER");
}
