/*
 * Tests the window code without a display: the arithmetic that places the game picture in the
 * output and maps points back, key names, a headless window, and PNG output. The window tests hand
 * in frames with present and events with feedEvent, run pumpEvents, and read the picture back with
 * presentedFrame. Frames come in as BGR with padded rows and are read back as tightly packed BGR,
 * so both layouts matter in the comparisons.
 */
#include "platform/main_window.h"

#include <gtest/gtest.h>
#include <png.h>

#include <thread>

#include "tests/support/game_fixture.h"

using platform::FrameBox;
using platform::MainWindow;
using platform::WindowEvent;
using platform::WindowOptions;

namespace {

// An upper limit for a pump in milliseconds. The pumps that use it are expected to end early, on
// an event or a presented frame.
constexpr uint32_t patientMs = 60000;

// A BGR frame with padded rows and a pattern that differs in every byte position.
struct Frame {
  int width, height, stride;
  std::vector<uint8_t> bytes;
  // A row takes w * 3 + 4 bytes, for example 196 for 64 pixels. The last four stay zero, so code
  // that ignores the stride reads shifted pixels and fails the comparison. Values wrap at 256
  // through the cast.
  Frame(int w, int h, int seed) : width(w), height(h), stride(w * 3 + 4), bytes(static_cast<size_t>(stride) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x) bytes[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(x * 7 + y * 13 + seed);
  }
  // x counts pixels, not bytes; channel 0 is blue and 2 is red.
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
  // For 1400x1000 the height limits the scale to 2.08. Whole scales cut that to 2, giving 1280x960
  // with margins (1400-1280)/2 = 60 and 20; otherwise the width is 1000*640/480 = 1333 and the
  // left margin 33. Below scale 1 the whole-number wish is dropped: 1000x300 gives 400x300.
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
  // A 640x480 game at scale 2, so two output pixels share one game pixel: x 60 and 61 give 0, 62
  // gives 1, and 1339 gives 1279/2 = 639.
  const FrameBox box{60, 20, 1280, 960};
  struct Case {
    int ox, oy, gx, gy;
    bool inside;
  };
  // Points outside are clamped to the nearest game pixel and reported as outside. For 0,500 the
  // column becomes 0 while the row is still (500-20)/2 = 240.
  const Case cases[] = {
      {60, 20, 0, 0, true},       {61, 21, 0, 0, true},        {62, 22, 1, 1, true},
      {1339, 979, 639, 479, true}, {59, 20, 0, 0, false},       {2000, 2000, 639, 479, false},
      {0, 500, 0, 240, false},
  };
  for (const Case& c : cases) {
    // The start value -1 shows that both outputs are set even when the function returns false.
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
  // Left and right Ctrl share a number, as do Return and the keypad's Enter, but keypad 5 is
  // distinct from the digit. Letters give the upper-case code whatever their case, and an unknown
  // or empty name gives 0.
  const Case cases[] = {
      {"Return", 0x0D},     {"Keypad Enter", 0x0D}, {"Space", 0x20},    {"Escape", 0x1B},  {"Backspace", 0x08},
      {"Tab", 0x09},        {"Up", 0x26},           {"Down", 0x28},     {"Left", 0x25},    {"Right", 0x27},
      {"PageUp", 0x21},     {"PageDown", 0x22},     {"Home", 0x24},     {"End", 0x23},     {"Left Ctrl", 0x11},
      {"Right Ctrl", 0x11}, {"Left Shift", 0x10},   {"Left Alt", 0x12}, {"F1", 0x70},      {"F12", 0x7B},
      {"a", 'A'},           {"Z", 'Z'},             {"0", '0'},         {"9", '9'},        {"Keypad 5", 0x65},
      {"Delete", 0x2E},     {"Insert", 0x2D},       {",", 0xBC},        {"nonsense", 0},   {"", 0},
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
  // The box is cut at the window edge to 14x8 pixels: columns 50 to 63 and rows 40 to 47.
  window.present(second.bytes.data(), second.stride, 64, 48, 50, 40, 100, 100);
  // A smaller source frame: the box is cut to the source's own size.
  Frame small(8, 8, 200);
  // Clipping leaves columns and rows 0 to 7. Without the cut to the source size the box would run
  // on to column 25 and read beyond the 8x8 frame.
  window.present(small.bytes.data(), small.stride, 8, 8, -4, -4, 30, 30);
  window.presentedFrame(shown, w, h);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Each source is read at the window's own coordinates: present copies a box to the same
      // place it has in the source and does not move its corner to the origin.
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
  auto collect = [&](const WindowEvent& e) { got.push_back(e); };

  // The two events are fed separately, so a pump may return with just the first. The loop below
  // therefore pumps until both are in.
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
  feeder.join();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, WindowEvent::MouseMove);
  EXPECT_EQ(got[1].type, WindowEvent::MouseDown);
  EXPECT_EQ(got[1].button, 1);
  int px = 0, py = 0;
  window.pointerPosition(px, py);
  // The pointer position follows fed mouse events, with no real pointer involved.
  EXPECT_EQ(px, 10);
  EXPECT_EQ(py, 20);

  // A frame presented on another thread wakes the pump and is shown.
  Frame frame(320, 240, 3);
  std::thread presenter([&] { window.present(frame.bytes.data(), frame.stride, 320, 240, 0, 0, 320, 240); });
  // Joined before the pump starts, so the wake has already happened by then. It must be
  // remembered, or the pump would wait out all of patientMs.
  presenter.join();
  window.pumpEvents(patientMs, collect);
  std::vector<uint8_t> shown;
  int w = 0, h = 0;
  window.presentedFrame(shown, w, h);
  EXPECT_EQ(shown[0], frame.at(0, 0, 0));
  // The last byte of the packed buffer is the red channel of the bottom right pixel.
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
  // libpng requires the version to be set before the read begins and rejects the image otherwise.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // Set after the header is read, because that call fills in the file's own format. PNG_IMAGE_SIZE
  // depends on it: 2 * 2 * 3 = 12 bytes.
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, 2u);
  ASSERT_EQ(image.height, 2u);
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
  EXPECT_FALSE(platform::writePng((folder.dir() / "no" / "shot.png").string(), bgr, 2, 2));
}
