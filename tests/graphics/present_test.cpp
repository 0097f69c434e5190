// Presentation of the update region through the window target, the view rectangle, full screen,
// and the mode constants the library hands out.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/blit.h"

namespace {

// Holds the last present() call as the target received it. RecordingTarget writes it and the tests
// read it. SetUp and the case loop reset it, so calls counts the presentations since the last
// reset.
struct Copied {
  const uint8_t* pixels = nullptr;
  int32_t stride = 0, x = 0, y = 0, w = 0, h = 0;
  int calls = 0;
};
Copied copied;
std::vector<bool> fullScreenCalls;

struct RecordingTarget : PresentTarget {
  void present(const uint8_t* pixels, int32_t stride, int32_t, int32_t, int32_t x, int32_t y, int32_t w,
               int32_t h) override {
    // The old count is read before the record is replaced, so calls goes on counting. The two
    // unnamed parameters are not kept.
    copied = {pixels, stride, x, y, w, h, copied.calls + 1};
  }
  void setFullScreen(bool on) override { fullScreenCalls.push_back(on); }
};

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initLibrary(false, 64, 48);
    copied = {};
    fullScreenCalls.clear();
    setPresentTarget(&target);
    screen.create(64, 48, 1);
  }
  void TearDown() override {
    // The target is a member of the fixture and is destroyed with it, so the library has to let go
    // of the pointer first.
    setPresentTarget(nullptr);
    initLibrary(false, 640, 480);
  }
  RecordingTarget target;
  Picture screen;
};

TEST_F(PresentTest, CopiesTheBoxOfTheRegionWithinTheView) {
  struct Case {
    BlitRect view;  // as left, top, right, bottom
    int32_t l, t, r, b;
    bool copies;
    BlitRect box;
  };
  // In the third row the view spans 8 to 32 across and 8 to 24 down, and the region 0 to 16 both
  // ways. They share 8 to 16, hence a box at 8,8 that is 8 wide and 8 high.
  const Case cases[] = {
      {{0, 0, 64, 48}, 10, 5, 20, 15, true, {10, 5, 10, 10}},
      {{0, 0, 64, 48}, -10, -5, 100, 100, true, {0, 0, 64, 48}},
      {{8, 8, 32, 24}, 0, 0, 16, 16, true, {8, 8, 8, 8}},
      {{0, 0, 64, 48}, 64, 0, 80, 10, false, {}},  // outside the screen
      {{8, 8, 32, 24}, 40, 30, 50, 40, false, {}},  // outside the view
      {{0, 0, 64, 48}, 20, 20, 20, 30, false, {}},  // empty
  };
  for (const Case& c : cases) {
    setViewRect(c.view.x, c.view.y, c.view.w, c.view.h);
    copied = {};
    EXPECT_EQ(presentRegion(screen, c.l, c.t, c.r, c.b), c.copies) << c.l << "," << c.t;
    EXPECT_EQ(copied.calls, c.copies ? 1 : 0);
    if (!c.copies) continue;
    // The target gets the start of the whole picture and its stride, not a pointer to the box. x
    // and y say where the box lies.
    EXPECT_EQ(copied.pixels, screen.pixels());
    EXPECT_EQ(copied.stride, screen.stride());
    EXPECT_EQ(copied.x, c.box.x);
    EXPECT_EQ(copied.y, c.box.y);
    EXPECT_EQ(copied.w, c.box.w);
    EXPECT_EQ(copied.h, c.box.h);
    BlitRect last;
    ASSERT_TRUE(lastPresentedBox(last));
    EXPECT_EQ(last.x, c.box.x);
    EXPECT_EQ(last.y, c.box.y);
    EXPECT_EQ(last.w, c.box.w);
    EXPECT_EQ(last.h, c.box.h);
  }
}

TEST_F(PresentTest, WithoutTargetOnlyTheBoxIsRecorded) {
  setPresentTarget(nullptr);
  // Right and bottom are exclusive: 1 to 4 is 3 wide and 2 to 8 is 6 high.
  EXPECT_TRUE(presentRegion(screen, 1, 2, 4, 8));
  BlitRect last;
  ASSERT_TRUE(lastPresentedBox(last));
  EXPECT_EQ(last.x, 1);
  EXPECT_EQ(last.y, 2);
  EXPECT_EQ(last.w, 3);
  EXPECT_EQ(last.h, 6);
  EXPECT_EQ(copied.calls, 0);
}

TEST_F(PresentTest, FullScreenGoesThroughTheTarget) {
  enterFullScreen();
  leaveFullScreen();
  EXPECT_EQ(fullScreenCalls, (std::vector<bool>{true, false}));
}

TEST(BlitModesTest, NamedConstantsSelectTheirOperations) {
  initLibrary(false, 640, 480);
  const BlitModes& m = blitModes();
  // The two arrays are matched by position. A new constant needs an entry at the same place in
  // both and a higher loop bound.
  const uint32_t expected[] = {0x0800, 0x1800, 0x2800, 0x3800, 0x4800, 0x5800, 0x6800, 0x7800, 0x8800, 0x9800};
  const uint32_t given[] = {m.key, m.keySmooth, m.keyLuma, m.keyEdge, m.tint, m.whiten, m.blend, m.alpha, m.keyBlend, m.keyScreen};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(given[i], expected[i]) << i;
}

}  // namespace
