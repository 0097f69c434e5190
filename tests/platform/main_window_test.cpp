/*
 * Checks how a frame gets from the game's memory to a window: the arithmetic that scales and
 * places it, the copy a headless window keeps, and the pixels a drawn window puts in its SDL
 * surface. The drawing tests open a window, hand frames to present, let pumpEvents do the pending
 * work, then read back through presentedFrame or from the surface itself. Frame supplies the
 * source pixels, patterned so that a wrong offset, channel or row length shows up. Drawn windows
 * need a short sleep and a pump between present and reading; headless ones can be read at once.
 */
#include "platform/main_window.h"

#include <SDL.h>

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/window_overlay.h"
#include "tests/support/game_fixture.h"

using platform::FrameBox;
using platform::MainWindow;
using platform::WindowEvent;
using platform::WindowOptions;

namespace {

// Upper limit in milliseconds for a pump that is expected to be woken early. A lost wake shows as
// a long stall, where a pump with 0 would only poll.
constexpr uint32_t patientMs = 60000;

// A BGR frame with padded rows and a pattern that differs in every byte position.
struct Frame {
  // The stride counts bytes, not pixels, and is four more than the pixels need: a frame 64 wide
  // has rows of 196 bytes, 192 of them used. Code that took width * 3 for the row length would
  // drift by four bytes a row.
  int width, height, stride;
  std::vector<uint8_t> bytes;
  Frame(int w, int h, int seed) : width(w), height(h), stride(w * 3 + 4), bytes(static_cast<size_t>(stride) * h) {
    // Values wrap at 256. With seed 1, byte 3 of row 2 is 21 + 26 + 1 = 48. The padding is not
    // written here and stays 0.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x) bytes[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(x * 7 + y * 13 + seed);
  }
  // Channel 0 is blue, 1 green and 2 red, the order of the bytes in memory.
  uint8_t at(int x, int y, int channel) const { return bytes[static_cast<size_t>(y) * stride + x * 3 + channel]; }
};

WindowOptions headless(int w, int h) {
  WindowOptions options;
  options.titleUtf8 = "test";
  options.width = w;
  options.height = h;
  options.headless = true;
  return options;
}

}  // namespace

TEST(FrameFit, KeepsTheAspectAndPrefersWholeScales) {
  struct Case {
    int outW, outH, gameW, gameH;
    bool integer;
    FrameBox box;
  };
  // For 640 x 480 in 1400 x 1000 the largest whole factor is 2, giving 1280 x 960 with half of the
  // spare 120 and 40 on each side: 60 and 20. Without whole factors the height limits the scale,
  // so the width is 1333 and the left margin 67 / 2 = 33. When not even factor 1 fits, the
  // whole-factor rule gives way: 1000 x 300 takes 300 / 480 and shows 400 x 300.
  const Case cases[] = {
      {640, 480, 640, 480, true, {0, 0, 640, 480}},
      {1400, 1000, 640, 480, true, {60, 20, 1280, 960}},
      {1400, 1000, 640, 480, false, {33, 0, 1333, 1000}},
      {1920, 1080, 800, 600, true, {560, 240, 800, 600}},
      {320, 480, 640, 480, true, {0, 120, 320, 240}},  // smaller than the game: shrunk, aspect kept
      {1000, 300, 640, 480, true, {300, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    FrameBox box = platform::fitFrame(c.outW, c.outH, c.gameW, c.gameH, c.integer);
    EXPECT_EQ(box.x, c.box.x) << c.outW << "x" << c.outH;
    EXPECT_EQ(box.y, c.box.y) << c.outW << "x" << c.outH;
    EXPECT_EQ(box.w, c.box.w) << c.outW << "x" << c.outH;
    EXPECT_EQ(box.h, c.box.h) << c.outW << "x" << c.outH;
  }
}

TEST(FrameFit, OutputPointsMapBackToGamePixels) {
  const FrameBox box{60, 20, 1280, 960};
  struct Case {
    int ox, oy, gx, gy;
    bool inside;
  };
  // The box shows the game at twice its size, so 1339 maps to (1339 - 60) / 2 = 639. Points
  // outside give false but still yield the nearest game pixel: 59 clamps to column 0, and 2000 to
  // the last column and row.
  const Case cases[] = {
      {60, 20, 0, 0, true},       {61, 21, 0, 0, true},        {62, 22, 1, 1, true},
      {1339, 979, 639, 479, true}, {59, 20, 0, 0, false},       {2000, 2000, 639, 479, false},
      {0, 500, 0, 240, false},
  };
  for (const Case& c : cases) {
    // Starting from -1, which no case expects, shows that both outputs are written even when the
    // result is false.
    int gx = -1, gy = -1;
    EXPECT_EQ(platform::outputToGame(box, 640, 480, c.ox, c.oy, gx, gy), c.inside) << c.ox << "," << c.oy;
    EXPECT_EQ(gx, c.gx) << c.ox << "," << c.oy;
    EXPECT_EQ(gy, c.gy) << c.ox << "," << c.oy;
  }
}

TEST(KeyNames, SdlKeyNamesGiveVirtualKeyNumbers) {
  struct Case {
    const char* name;
    int key;
  };
  // Left and right modifiers share one number, as do both Enter keys, and letters give the
  // upper-case code whatever their case. Unknown and empty names give 0.
  const Case cases[] = {
      {"Return", 0x0D},     {"Keypad Enter", 0x0D}, {"Space", 0x20},    {"Escape", 0x1B},  {"Backspace", 0x08},
      {"Tab", 0x09},        {"Up", 0x26},           {"Down", 0x28},     {"Left", 0x25},    {"Right", 0x27},
      {"PageUp", 0x21},     {"PageDown", 0x22},     {"Home", 0x24},     {"End", 0x23},     {"Left Ctrl", 0x11},
      {"Right Ctrl", 0x11}, {"Left Shift", 0x10},   {"Left Alt", 0x12}, {"F1", 0x70},      {"F12", 0x7B},
      {"a", 'A'},           {"Z", 'Z'},             {"0", '0'},         {"9", '9'},        {"Keypad 5", 0x65},
      {"Delete", 0x2E},     {"Insert", 0x2D},       {",", 0xBC},        {"Application", 0x5D}, {"nonsense", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::keyCodeFromName(c.name), c.key) << c.name;
}

TEST(MainWindowHeadless, PresentedBoxesReachTheFrameClipped) {
  MainWindow window;
  std::string error;
  ASSERT_TRUE(window.open(headless(64, 48), error)) << error;
  std::vector<uint8_t> shown;
  int w = 0, h = 0;
  window.presentedFrame(shown, w, h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  EXPECT_EQ(shown, std::vector<uint8_t>(64 * 48 * 3, 0)) << "a new window shows black";

  Frame first(64, 48, 1);
  window.present(first.bytes.data(), first.stride, 64, 48, 0, 0, 64, 48);
  window.pumpEvents(0, [](const WindowEvent&) {});
  window.presentedFrame(shown, w, h);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(shown[(y * 64 + x) * 3 + c], first.at(x, y, c)) << x << "," << y;

  // A box of a second frame that reaches past the window: only its visible part changes.
  Frame second(64, 48, 100);
  // Only columns 50 to 63 and rows 40 to 47 lie inside the window, so a 14 x 8 corner of the 100 x
  // 100 box changes.
  window.present(second.bytes.data(), second.stride, 64, 48, 50, 40, 100, 100);
  // A smaller source frame: the box is cut to the source's own size.
  Frame small(8, 8, 200);
  // The box spans -4 to 25, but the source has only pixels 0 to 7. The negative start is cut off,
  // not shifted: window pixel (0, 0) still shows source pixel (0, 0).
  window.present(small.bytes.data(), small.stride, 8, 8, -4, -4, 30, 30);
  window.presentedFrame(shown, w, h);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The two later boxes do not overlap, so the order of these tests does not matter.
      const Frame& expect = (x < 8 && y < 8) ? small : (x >= 50 && y >= 40) ? second : first;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(shown[(y * 64 + x) * 3 + c], expect.at(x, y, c)) << x << "," << y;
    }
  window.close();
}

TEST(MainWindowHeadless, FedEventsAndWakesFromOtherThreadsEndAWaitingPump) {
  MainWindow window;
  std::string error;
  ASSERT_TRUE(window.open(headless(320, 240), error)) << error;
  std::vector<WindowEvent> got;
  // Runs inside pumpEvents on the test's own thread, so the vector needs no lock although the
  // events are fed from another thread.
  auto collect = [&](const WindowEvent& e) { got.push_back(e); };

  std::thread feeder([&] {
    WindowEvent move;
    move.type = WindowEvent::MouseMove;
    move.x = 10;
    move.y = 20;
    window.feedEvent(move);
    WindowEvent down = move;
    down.type = WindowEvent::MouseDown;
    down.button = 1;
    window.feedEvent(down);
  });
  while (got.size() < 2) window.pumpEvents(patientMs, collect);
  // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
  // that is still joinable ends the program.
  feeder.join();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, WindowEvent::MouseMove);
  EXPECT_EQ(got[1].type, WindowEvent::MouseDown);
  EXPECT_EQ(got[1].button, 1);
  int px = 0, py = 0;
  window.pointerPosition(px, py);
  EXPECT_EQ(px, 10);
  EXPECT_EQ(py, 20);

  // A frame presented on another thread wakes the pump and is shown.
  Frame frame(320, 240, 3);
  std::thread presenter([&] { window.present(frame.bytes.data(), frame.stride, 320, 240, 0, 0, 320, 240); });
  // The present has finished before the pump starts, so its wake has to be remembered until then
  // or the pump waits out its full time.
  presenter.join();
  window.pumpEvents(patientMs, collect);
  std::vector<uint8_t> shown;
  int w = 0, h = 0;
  window.presentedFrame(shown, w, h);
  EXPECT_EQ(shown[0], frame.at(0, 0, 0));
  // The copy read back is tightly packed, so its last byte is the red of the bottom right pixel.
  EXPECT_EQ(shown[shown.size() - 1], frame.at(319, 239, 2));

  window.warpPointer(100, 50);
  window.pointerPosition(px, py);
  EXPECT_EQ(px, 100);
  EXPECT_EQ(py, 50);
  window.setFullScreen(true);
  EXPECT_TRUE(window.fullScreen());
  window.setFullScreen(false);
  EXPECT_FALSE(window.fullScreen());
}

TEST(Png, WritesBgrRowsAsRgb) {
  GameFixture folder;
  const uint8_t bgr[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2
  std::string path = (folder.dir() / "shot.png").string();
  ASSERT_TRUE(platform::writePng(path, bgr, 2, 2));
  png_image image{};
  // libpng's simplified reader needs the version set before the begin call. That call fills in the
  // size, and the format chosen after it decides how the rows are converted and what
  // PNG_IMAGE_SIZE gives, here 2 * 2 * 3 = 12.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, 2u);
  ASSERT_EQ(image.height, 2u);
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
  // The folder "no" does not exist: the failure is reported by the result, and the folder is not
  // created.
  EXPECT_FALSE(platform::writePng((folder.dir() / "no" / "shot.png").string(), bgr, 2, 2));
}

namespace {

// Paints the strip above the picture red with the window's renderer, as a menu bar would.
struct StripOverlay : platform::WindowOverlay {
  int draws = 0;
  bool redraw = false;
  bool handleEvent(const SDL_Event&) override { return false; }
  int topStripHeight() const override { return 16; }
  bool needsRedraw() const override { return redraw; }
  void draw(SDL_Renderer* renderer, SDL_Window*) override {
    ++draws;
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    // Far wider than the window; the renderer cuts the rectangle to its target.
    SDL_Rect strip{0, 0, 10000, 16};
    SDL_RenderFillRect(renderer, &strip);
  }
};

// Looks for the lowest live window id, so it finds the right window only while no other SDL window
// is open. Null means that no id below 1000 is in use.
SDL_Window* onlyWindow() {
  for (uint32_t id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

// Expects four bytes a pixel with blue lowest. The top byte is masked off because it carries no
// colour; rows are stepped by the pitch, which is in bytes.
uint32_t pixelAt(SDL_Surface* s, int x, int y) {
  return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch + x * 4) &
         0xFFFFFF;
}

}  // namespace

// A window on SDL's dummy driver, as a real one but unseen: the overlay draws its strip above the
// picture with the window's renderer, and changes of the picture alone leave it as it is.
TEST(MainWindowDrawn, TheOverlayDrawsItsStripAboveThePictureAndChangesKeepIt) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  MainWindow window;
  WindowOptions options;
  options.titleUtf8 = "overlay";
  options.width = 64;
  options.height = 48;
  options.placement = {0, 0, 64, 48};  // else it opens as large as whole factors fit the desktop
  std::string error;
  ASSERT_TRUE(window.open(options, error)) << error;
  unsetenv("SDL_VIDEODRIVER");
  StripOverlay overlay;
  window.setOverlay(&overlay);
  Frame frame(64, 48, 5);
  window.present(frame.bytes.data(), frame.stride, 64, 48, 0, 0, 64, 48);
  auto ignore = [](const WindowEvent&) {};
  auto refresh = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // past the display's next refresh
    window.pumpEvents(0, ignore);
  };
  refresh();
  refresh();  // the window grew by the strip: drawn whole again at its new size
  SDL_Window* sdlWindow = onlyWindow();
  ASSERT_NE(sdlWindow, nullptr);
  // Fetched only after the window has grown, since SDL invalidates a window's surface when its
  // size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->h, 48 + 16) << "the strip is added to the window, the picture keeps its scale";
  EXPECT_EQ(window.placement().h, 48) << "the place to restore leaves the strip out";
  const int drawsBefore = overlay.draws;
  EXPECT_GE(drawsBefore, 1);
  auto bgrAt = [&](int x, int y) {
    return uint32_t{frame.at(x, y, 0)} | (uint32_t{frame.at(x, y, 1)} << 8) | (uint32_t{frame.at(x, y, 2)} << 16);
  };
  EXPECT_EQ(pixelAt(surface, 3, 5), 0xFF0000u);
  // Picture row 7 lies at surface row 23, below the 16 rows of the strip.
  EXPECT_EQ(pixelAt(surface, 10, 16 + 7), bgrAt(10, 7));

  Frame other(64, 48, 77);
  // The box covers columns and rows 8 to 11, so (9, 9) must change and (20, 20) must not.
  window.present(other.bytes.data(), other.stride, 64, 48, 8, 8, 4, 4);
  refresh();
  EXPECT_EQ(overlay.draws, drawsBefore) << "a change of the picture alone does not draw the overlay";
  EXPECT_EQ(pixelAt(surface, 3, 5), 0xFF0000u);
  EXPECT_EQ(pixelAt(surface, 9, 16 + 9), uint32_t{other.at(9, 9, 0)} | (uint32_t{other.at(9, 9, 1)} << 8) |
                                              (uint32_t{other.at(9, 9, 2)} << 16));
  EXPECT_EQ(pixelAt(surface, 20, 16 + 20), bgrAt(20, 20)) << "outside the change the picture stays";

  overlay.redraw = true;
  refresh();
  EXPECT_GT(overlay.draws, drawsBefore);
  // The overlay is declared after the window and so is destroyed first; detaching it keeps the
  // window from holding a dead pointer.
  window.setOverlay(nullptr);
  window.close();
}

// SDL's dummy desktop is 1024 x 768: the window opens at the largest whole factor that fits it,
// unless a saved place and size that a display still shows are given.
TEST(MainWindowDrawn, OpensAtTheLargestWholeFactorOrWhereItWasLeft) {
  struct Case {
    int gameW, gameH;
    platform::WindowPlacement saved;
    int expectW, expectH;
  };
  // 1024 / 320 and 768 / 240 both allow factor 3, hence 960 x 720, while 640 x 480 fits only once.
  // A saved size is taken as it is, without rounding to a whole factor.
  const Case cases[] = {
      {320, 240, {}, 960, 720},
      {640, 480, {}, 640, 480},
      {1280, 960, {}, 1280, 960},  // larger than the desktop: at its own size, scaled down by the user
      {320, 240, {10, 20, 700, 500}, 700, 500},
      {320, 240, {50000, 50000, 700, 500}, 960, 720},  // on a display that is gone
  };
  for (const Case& c : cases) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    MainWindow window;
    WindowOptions options;
    options.width = c.gameW;
    options.height = c.gameH;
    options.placement = c.saved;
    std::string error;
    ASSERT_TRUE(window.open(options, error)) << error;
    unsetenv("SDL_VIDEODRIVER");
    platform::WindowPlacement place = window.placement();
    EXPECT_EQ(place.w, c.expectW) << c.gameW << " saved " << c.saved.w;
    EXPECT_EQ(place.h, c.expectH) << c.gameW << " saved " << c.saved.w;
    window.close();
  }
}

// A box presented again as it was changes nothing on the screen: the window sends nothing for it.
TEST(MainWindowDrawn, RowsPresentedAgainUnchangedAreNotRefreshed) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  MainWindow window;
  WindowOptions options;
  options.width = 64;
  options.height = 48;
  options.placement = {0, 0, 64, 48};
  std::string error;
  ASSERT_TRUE(window.open(options, error)) << error;
  unsetenv("SDL_VIDEODRIVER");
  auto refresh = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    window.pumpEvents(0, [](const WindowEvent&) {});
  };
  Frame frame(64, 48, 9);
  window.present(frame.bytes.data(), frame.stride, 64, 48, 0, 0, 64, 48);
  refresh();
  SDL_Surface* surface = SDL_GetWindowSurface(onlyWindow());
  ASSERT_NE(surface, nullptr);
  // Marks two window pixels behind the window's back, then presents the same frame again.
  auto mark = [&](int x, int y) {
    *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch + x * 4) =
        0x123456;
  };
  // These marks are in the surface alone, not in the window's own copy of the frame, so they
  // survive exactly where nothing is drawn again.
  mark(5, 5);
  mark(40, 30);
  window.present(frame.bytes.data(), frame.stride, 64, 48, 0, 0, 64, 48);
  refresh();
  EXPECT_EQ(pixelAt(surface, 5, 5), 0x123456u) << "an unchanged frame is not drawn again";
  // One changed row is drawn again, and only the part of the box that changed.
  frame.bytes[static_cast<size_t>(30) * frame.stride + 40 * 3] ^= 0xFF;
  // The flipped byte is the blue of pixel (40, 30), under the second mark: drawing it again
  // replaces that mark, while the one in row 5 stays.
  window.present(frame.bytes.data(), frame.stride, 64, 48, 0, 0, 64, 48);
  refresh();
  EXPECT_EQ(pixelAt(surface, 40, 30),
            uint32_t{frame.at(40, 30, 0)} | (uint32_t{frame.at(40, 30, 1)} << 8) | (uint32_t{frame.at(40, 30, 2)} << 16));
  EXPECT_EQ(pixelAt(surface, 5, 5), 0x123456u) << "rows outside the change stay as they were";
  std::vector<uint8_t> shown;
  int w = 0, h = 0;
  window.presentedFrame(shown, w, h);
  EXPECT_EQ(shown[(30 * 64 + 40) * 3], frame.at(40, 30, 0));
  window.close();
}
