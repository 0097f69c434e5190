// The scenario buffers: MAKEBUF, ERASEBUF, BGLOAD and the three forms of BGCOPY, with buffers of
// other sizes than the screen.
#include <cstring>

#include "engine/engine.h"
#include "engine/graphics/picture_limits.h"
#include "engine/scene/buffers.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/scene/scene_test_support.h"
#include "engine/engine.h"

namespace scene_test {
namespace {

// Adds nothing to SceneTest but the name the tests are grouped under. Each test prepares buffers,
// mostly by running tags, and then reads the command code, the pixels or the traces the tag left
// behind.
class BufferTest : public SceneTest {};


// Expected for a buffer number outside 1 to 32. MAKEBUF and ERASEBUF trace it as an error, BGLOAD
// as a warning.
const char* kRange = "外部ﾊﾞｯﾌｧ番号が範囲外です";

// The last pixel, 99,49, is read because it exists only when the full size was allocated. Without
// WIDTH and HEIGHT the buffer gets the screen's 640 x 480, here at 32, the highest number allowed.
TEST_F(BufferTest, MakeBufCreatesABlackOpaqueBuffer) {
  runTag(code::MakeBuf, "MAKEBUF NO=2 WIDTH=100 HEIGHT=50");
  EXPECT_EQ(getCommandCode(), code::Next);
  const Picture& b = *externalBuffer(2);
  EXPECT_EQ(b.width(), 100);
  EXPECT_EQ(b.height(), 50);
  ASSERT_TRUE(b.hasAlpha());
  EXPECT_EQ(*b.alphaAt(99, 49), 255);
  EXPECT_EQ(colourAt(b, 99, 49), 0u);
  runTag(code::MakeBuf, "MAKEBUF NO=32");
  EXPECT_EQ(externalBuffer(32)->width(), 640);
  EXPECT_EQ(externalBuffer(32)->height(), 480);
}

// Takes numbers on both sides of the range, sizes that are too large or zero, and an image that
// does not exist. Each has to end in Stopped together with its own trace at the right level.
TEST_F(BufferTest, BadNumbersAndSizesStopTheScript) {
  struct Case {
    uint16_t tagCode;
    const char* tag;
    TraceLevel level;
    const char* line;
  };
  for (const Case& c : {Case{code::MakeBuf, "MAKEBUF NO=33 WIDTH=10 HEIGHT=10", TraceLevel::Error, kRange},
                        Case{code::MakeBuf, "MAKEBUF NO=0", TraceLevel::Error, kRange},
                        Case{code::MakeBuf, "MAKEBUF NO=4 WIDTH=100000 HEIGHT=100000", TraceLevel::Error, "ﾒﾓﾘが確保できませんでした"},
                        Case{code::MakeBuf, "MAKEBUF NO=4 WIDTH=0 HEIGHT=10", TraceLevel::Error, "ﾒﾓﾘが確保できませんでした"},
                        Case{code::EraseBuf, "ERASEBUF NO=-1", TraceLevel::Error, kRange},
                        Case{code::BgLoad, "BGLOAD NO=33 SRC=#FFFFFF", TraceLevel::Warning, kRange},
                        Case{code::BgLoad, "BGLOAD NO=1 SRC=\"NONE.BMP\"",
                             TraceLevel::Warning, "ﾌｧｲﾙ[TEST.TXT]から指定されたﾌｧｲﾙ[NONE.BMP]が見つかりません"}}) {
    SCOPED_TRACE(c.tag);
    // Several cases expect the same line, so one left over from an earlier case would hide a
    // missing trace.
    traces.clear();
    runTag(c.tagCode, c.tag);
    EXPECT_EQ(getCommandCode(), code::Stopped);
    EXPECT_TRUE(traced(c.level, c.line));
  }
  // A valid number gives a Picture even when it holds no pixels, so the pointer can be followed
  // here; 33 gives no Picture at all. None of the refused tags may have left pixels behind.
  for (int32_t n = 1; n <= 32; ++n) EXPECT_EQ(externalBuffer(n)->pixels(), nullptr) << n;
  EXPECT_EQ(externalBuffer(33), nullptr);
}

// Erasing frees the pixels but keeps the Picture itself, which is why externalBuffer(5) can still
// be followed afterwards.
TEST_F(BufferTest, EraseBufFreesTheBuffer) {
  runTag(code::MakeBuf, "MAKEBUF NO=5 WIDTH=10 HEIGHT=10");
  runTag(code::EraseBuf, "ERASEBUF NO=5");
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_EQ(externalBuffer(5)->pixels(), nullptr);
  runTag(code::EraseBuf, "ERASEBUF NO=5");  // an empty buffer is fine
  EXPECT_EQ(getCommandCode(), code::Next);
}

// A colour fills the buffer at the size it has, while an image replaces the size as well: the 33 x
// 7 buffer becomes 70 x 20.
TEST_F(BufferTest, BgLoadFillsWithAColourOrTakesTheImage) {
  runTag(code::MakeBuf, "MAKEBUF NO=1 WIDTH=33 HEIGHT=7");
  runTag(code::BgLoad, "BGLOAD NO=1 SRC=#808080");
  EXPECT_EQ(colourAt(*externalBuffer(1), 32, 6), 0x808080u);
  runTag(code::BgLoad, "BGLOAD NO=1 SRC=#FF0010");
  EXPECT_EQ(colourAt(*externalBuffer(1), 32, 6), 0xFF0010u);
  runTag(code::BgLoad, "BGLOAD NO=1");  // black by default
  EXPECT_EQ(colourAt(*externalBuffer(1), 0, 0), 0u);
  runTag(code::BgLoad, "BGLOAD NO=6 SRC=#FFFFFF");  // a buffer without pixels stays empty
  EXPECT_EQ(externalBuffer(6)->pixels(), nullptr);
  addImage("A.BMP", solidBmp(70, 20, 0x00FF00));
  runTag(code::BgLoad, "BGLOAD NO=1 SRC=\"A.BMP\" NOLOOK");
  EXPECT_EQ(getCommandCode(), code::Next);
  EXPECT_EQ(externalBuffer(1)->width(), 70);
  EXPECT_EQ(colourAt(*externalBuffer(1), 69, 19), 0x00FF00u);
  // The latest lookup must carry the name from the tag, and 0 because of NOLOOK.
  EXPECT_EQ(lookups.back(), (std::pair<std::string, int>{"A.BMP", 0}));
}

// Pictures far larger than the screen, in every buffer: the budget refuses them once it is
// spent, with the memory trace, and the script goes on; nothing passes the budget.
TEST_F(BufferTest, FillingEveryBufferWithTheLargestPicturesStaysWithinTheBudgetAndGoesOn) {
  // Kept so that the test can put the old budget back at its end. The checks below are EXPECTs,
  // which do not leave the test on failure, so the clean-up is reached.
  const int64_t budget = pictureMemoryBudget();
  // Counted on top of what is held already, so the room for this test is 200 MiB whatever was
  // allocated before it.
  const int64_t limit = pictureMemoryHeld() + (200 << 20);
  setPictureMemoryBudget(limit);
  gfx_test::Image flat;
  flat.width = flat.height = 4096;  // 48 MB a picture
  flat.bgr.assign(3 * 4096 * 4096, 0x40);
  addImage("HUGE.JPG", gfx_test::encodeJpeg(flat, 50));
  int loaded = 0;
  for (int n = 1; n <= 32; ++n) {
    SCOPED_TRACE(n);
    traces.clear();
    // Odd numbers allocate an empty buffer and even ones decode the JPEG, so both ways of getting
    // memory meet the spent budget.
    const std::string tag = n % 2 ? "MAKEBUF NO=" + std::to_string(n) + " WIDTH=4096 HEIGHT=4096"
                                  : "BGLOAD NO=" + std::to_string(n) + " SRC=\"HUGE.JPG\"";
    runTag(n % 2 ? code::MakeBuf : code::BgLoad, tag.c_str());
    // The trace is the same as for the impossible sizes above, but there the command code is
    // Stopped; a spent budget must not stop the script.
    EXPECT_EQ(getCommandCode(), code::Next) << "the script goes on";
    EXPECT_LE(pictureMemoryHeld(), limit);
    if (externalBuffer(n)->pixels() != nullptr) {
      ++loaded;
    } else {
      EXPECT_TRUE(traced(TraceLevel::Error, "ﾒﾓﾘが確保できませんでした"));
    }
  }
  EXPECT_GE(loaded, 3);
  // Four colour planes of 48 MiB take 192 of the 200 MiB; a fifth would need 240.
  EXPECT_LE(loaded, 4);
  for (int n = 1; n <= 32; ++n) externalBuffer(n)->release();
  setPictureMemoryBudget(budget);
}

// DST lists the buffer, x, y, width and height, with 0 for the screen; SRC lists the buffer, x and
// y. STEP=128 of 256 mixes both colours in equal parts.
TEST_F(BufferTest, BgCopyBlendsPartOfABufferHalfWayOverTheScreen) {
  engine().pictures.ScreenPicture.fill(nullptr, 0x204080);
  runTag(code::MakeBuf, "MAKEBUF NO=1");
  runTag(code::BgLoad, "BGLOAD NO=1 SRC=#C0A060");
  // Emptied first, so that the box read below comes from this copy alone.
  engine().state.updateRegion.clear();
  runTag(code::BgCopy, "BGCOPY DST=0,100,100,200,150 SRC=1,0,0 FADE=3 STEP=128");
  EXPECT_EQ(getCommandCode(), code::Next);
  // Each channel comes to 112: (192 + 32) / 2, (160 + 64) / 2 and (96 + 128) / 2, so the result is
  // 0x707070.
  const uint32_t blended = ((0xC0 + 0x20) / 2) << 16 | ((0xA0 + 0x40) / 2) << 8 | (0x60 + 0x80) / 2;
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 100, 100), blended);
  // The last pixel inside is 100 + 200 - 1 = 299 across and 100 + 150 - 1 = 249 down. The next
  // three checks look one pixel past the right, bottom and left edges.
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 299, 249), blended);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 300, 249), 0x204080u);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 299, 250), 0x204080u);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 99, 100), 0x204080u);
  const CornerRect& box = engine().state.updateRegion.box;
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.top, 100);
  // The right and bottom edges are exclusive: 100 + 200 and 100 + 150.
  EXPECT_EQ(box.right, 300);
  EXPECT_EQ(box.bottom, 250);
}

// A size read from a damaged list can be the largest number: the marked box still ends at the
// screen's edge (found by fuzzing; the far edge used to overflow and mark nothing).
TEST_F(BufferTest, BgCopyOfAHugeSizeMarksUpToTheScreenEdge) {
  runTag(code::MakeBuf, "MAKEBUF NO=1");
  engine().state.updateRegion.clear();
  // The damaged item "(0" stands where the width belongs. The height is intact, so the bottom edge
  // is 10 + 15 = 25 while the right edge is cut at 640.
  runTag(code::BgCopy, "BGCOPY DST=0,10,10,(0,15 SRC=1,0,0 FADE=3 STEP=128");
  EXPECT_EQ(getCommandCode(), code::Next);
  const CornerRect& box = engine().state.updateRegion.box;
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.right, 640);
  EXPECT_EQ(box.bottom, 25);
}

TEST_F(BufferTest, BgCopyBetweenBuffersAndToBothScreenPictures) {
  runTag(code::MakeBuf, "MAKEBUF NO=1 WIDTH=60 HEIGHT=60");
  // With noise, a copy that is off by a pixel shows up, which a plain colour would hide.
  fillNoise(*externalBuffer(1), 9);
  runTag(code::MakeBuf, "MAKEBUF NO=2 WIDTH=60 HEIGHT=60");
  // The source's own size after x and y.
  runTag(code::BgCopy, "BGCOPY DST=2,5,6,20,10 SRC=1,10,11,20,10");
  EXPECT_EQ(colourAt(*externalBuffer(2), 5, 6), colourAt(*externalBuffer(1), 10, 11));
  // The last copied pixel: 5 + 19 = 24 and 6 + 9 = 15 in the destination, 10 + 19 = 29 and 11 + 9
  // = 20 in the source. The pixel to its right keeps the black from MAKEBUF.
  EXPECT_EQ(colourAt(*externalBuffer(2), 24, 15), colourAt(*externalBuffer(1), 29, 20));
  EXPECT_EQ(colourAt(*externalBuffer(2), 25, 15), 0u);
  // A negative destination draws into the back layer and the screen.
  engine().pictures.ScreenPicture.clear();
  engine().pictures.BackLayer.clear();
  // The 60 x 60 box reaches past the 640 x 480 picture, so 40 x 40 of it fits and source pixel
  // 39,39 lands on 639,479.
  runTag(code::BgCopy, "BGCOPY DST=-1,600,440,60,60 SRC=1,0,0 FADE=0");
  EXPECT_EQ(colourAt(engine().pictures.BackLayer, 600, 440), colourAt(*externalBuffer(1), 0, 0));
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 639, 479), colourAt(*externalBuffer(1), 39, 39));
  // Source 0 is the back layer; nothing is copied from it to the screen.
  engine().pictures.BackLayer.fill(nullptr, 0x0000FF);
  runTag(code::BgCopy, "BGCOPY DST=2,0,0,10,10 SRC=0,0,0");
  EXPECT_EQ(colourAt(*externalBuffer(2), 9, 9), 0x0000FFu);
  runTag(code::BgCopy, "BGCOPY DST=0,0,0,10,10 SRC=0,0,0");
  // Still black from the clear above, since the earlier copy began at 600,440 and the back layer's
  // colour must not arrive here.
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 0, 0), 0u);
}

TEST_F(BufferTest, BgCopyAccumulatesAlphaBetweenBuffers) {
  runTag(code::MakeBuf, "MAKEBUF NO=1 WIDTH=4 HEIGHT=1");
  runTag(code::MakeBuf, "MAKEBUF NO=2 WIDTH=4 HEIGHT=1");
  Picture& s = *externalBuffer(1);
  Picture& d = *externalBuffer(2);
  const uint8_t source[4] = {50, 100, 0, 255}, destination[4] = {100, 200, 7, 0};
  // MAKEBUF leaves both planes at 255, where each sum would be at its limit already, so values
  // with room to grow are written over them.
  std::memcpy(s.alpha(), source, 4);
  std::memcpy(d.alpha(), destination, 4);
  runTag(code::BgCopy, "BGCOPY DST=2,0,0,4,1 SRC=1,0,0");
  // The sums are 50 + 100 = 150, 100 + 200 = 300 held at 255, 0 + 7 = 7 and 255 + 0 = 255.
  const uint8_t expected[4] = {150, 255, 7, 255};
  EXPECT_EQ(std::memcmp(d.alpha(), expected, 4), 0);
}

TEST_F(BufferTest, SwapExchangesTwoBuffers) {
  runTag(code::MakeBuf, "MAKEBUF NO=1 WIDTH=30 HEIGHT=20");
  runTag(code::MakeBuf, "MAKEBUF NO=2 WIDTH=30 HEIGHT=20");
  runTag(code::BgLoad, "BGLOAD NO=1 SRC=#FF0000");
  runTag(code::BgLoad, "BGLOAD NO=2 SRC=#00FF00");
  *externalBuffer(1)->alphaAt(0, 0) = 9;
  runTag(code::BgCopy, "BGCOPY SWAP=1,2");
  EXPECT_EQ(colourAt(*externalBuffer(1), 29, 19), 0x00FF00u);
  EXPECT_EQ(colourAt(*externalBuffer(2), 29, 19), 0xFF0000u);
  EXPECT_EQ(*externalBuffer(1)->alphaAt(0, 0), 9);  // the alpha plane stays with its number
  // Buffers of different sizes exchange their sizes too.
  runTag(code::MakeBuf, "MAKEBUF NO=3 WIDTH=7 HEIGHT=5");
  runTag(code::BgLoad, "BGLOAD NO=3 SRC=#0000FF");
  // After the first swap number 1 holds the green 30 x 20 picture, so that is what number 3
  // receives, and number 1 takes the blue 7 x 5 one.
  runTag(code::BgCopy, "BGCOPY SWAP=3,1");
  EXPECT_EQ(externalBuffer(3)->width(), 30);
  EXPECT_EQ(colourAt(*externalBuffer(3), 29, 19), 0x00FF00u);
  EXPECT_EQ(externalBuffer(1)->width(), 7);
  EXPECT_EQ(colourAt(*externalBuffer(1), 6, 4), 0x0000FFu);
}

// The exchange goes both ways: the back layer's old grey ends up in buffer 3, and the buffer's
// picture is on the screen without a further copy.
TEST_F(BufferTest, SwapWithZeroPutsTheBufferInTheBackLayerAndOnScreen) {
  engine().pictures.BackLayer.fill(nullptr, 0x101010);
  runTag(code::MakeBuf, "MAKEBUF NO=3");
  runTag(code::BgLoad, "BGLOAD NO=3 SRC=#FF00FF");
  runTag(code::BgCopy, "BGCOPY SWAP=0,3");
  EXPECT_EQ(colourAt(engine().pictures.BackLayer, 639, 479), 0xFF00FFu);
  EXPECT_EQ(colourAt(engine().pictures.ScreenPicture, 639, 479), 0xFF00FFu);
  EXPECT_EQ(colourAt(*externalBuffer(3), 0, 0), 0x101010u);
}

// Buffers of another size than the screen never make the back layer or the screen change size.
TEST_F(BufferTest, SwapWithZeroAndAnotherSizeCopiesWhatFits) {
  struct Case {
    int32_t width, height;
  };
  // One buffer is smaller than the screen both ways, one is larger both ways, and one has the same
  // width but fewer rows.
  for (const Case c : {Case{100, 80}, Case{900, 700}, Case{640, 20}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    engine().pictures.BackLayer.fill(nullptr, 0x101010);
    Picture& b = *externalBuffer(4);
    ASSERT_GT(b.create(c.width, c.height, 0), 0);
    b.allocAlphaOpaque();
    fillNoise(b, 3);
    // The swap overwrites b with the old back layer, so the noise has to be saved beforehand to
    // compare with.
    Picture before;
    before.create(c.width, c.height, 0);
    copyPixels(before, b);
    runTag(code::BgCopy, "BGCOPY SWAP=4,0");
    EXPECT_EQ(engine().pictures.BackLayer.width(), 640);
    EXPECT_EQ(engine().pictures.BackLayer.height(), 480);
    EXPECT_EQ(engine().pictures.ScreenPicture.width(), 640);
    // The last pixel of the part that fits: 99,79 for 100 x 80, 639,479 for 900 x 700 and 639,19
    // for 640 x 20.
    EXPECT_EQ(colourAt(engine().pictures.BackLayer, std::min(c.width, 640) - 1, std::min(c.height, 480) - 1),
              colourAt(before, std::min(c.width, 640) - 1, std::min(c.height, 480) - 1));
    if (c.width < 640) {
      // Beside a narrower buffer the back layer turns black and does not keep its old 0x101010.
      EXPECT_EQ(colourAt(engine().pictures.BackLayer, c.width, 0), 0u);
    }
    EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, engine().pictures.BackLayer));
    // The buffer takes on the back layer's size whatever its own was, and its alpha plane has to
    // grow with it and be opaque to the last pixel.
    EXPECT_EQ(b.width(), 640);
    EXPECT_EQ(colourAt(b, 639, 479), 0x101010u);
    ASSERT_TRUE(b.hasAlpha());
    EXPECT_EQ(*b.alphaAt(639, 479), 255);
  }
}

// COPY names the destination first, so 0,7 brings buffer 7 to the screen. The buffer is made at
// the default size, which matches the screen, so the two can be compared whole.
TEST_F(BufferTest, CopyFormCopiesTheWholeScreen) {
  runTag(code::MakeBuf, "MAKEBUF NO=7");
  fillNoise(*externalBuffer(7), 4);
  runTag(code::BgCopy, "BGCOPY COPY=0,7");
  EXPECT_TRUE(samePixels(engine().pictures.ScreenPicture, *externalBuffer(7)));
}

}  // namespace
}  // namespace scene_test
