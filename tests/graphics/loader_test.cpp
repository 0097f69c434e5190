// The image loaders on files the tests write: PDT10, GRD, JPEG and BMP, the choice by extension,
// the lookup hook, the PDT10 fallback to the installation folder, and broken files.
#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/picture_limits.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/graphics/picture_test_support.h"
#include "tests/support/game_fixture.h"

namespace {

using gfx_test::Image;
using gfx_test::Pixel;
using gfx_test::pixelOf;

// Runs the PDT10, GRD, JPEG and BMP decoders over bytes built in memory, then compares pixels and
// alpha with the source image or, for lossy JPEG, with a plain libjpeg decode. Some tests call a
// decoder directly; others load by name, and the lookup hook serves the bytes from this map. The
// hook also notes its arguments in two globals for the tests to check. The fixture empties the map
// and installs the hook before each test and removes it afterwards, so a test must put its files
// in before loading.
std::map<std::string, std::vector<uint8_t>> files;
int lastRecord = -1;
void* lastContext = nullptr;

// The arguments are noted before the search, so a name that is not found still leaves its record
// flag behind. Names match exactly, including case, and a miss leaves the output vector as it was.
bool lookupFiles(const char* name, void* context, int record, std::vector<uint8_t>& out) {
  lastRecord = record;
  lastContext = context;
  auto it = files.find(name);
  if (it == files.end()) return false;
  out = it->second;
  return true;
}

// Only the address matters: it is handed to the hook and compared with what comes back.
int context = 2;

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.clear();
    // -1 is a value no test passes as a record flag, so a later 0 shows that the hook really ran.
    lastRecord = -1;
    setImageLookup(lookupFiles, &context, "");
  }
  // The lookup outlives the fixture object, so it is taken out here to keep later tests in the
  // same program from reaching this map.
  void TearDown() override { setImageLookup(nullptr, nullptr, ""); }
};

// Rows are compared one at a time over 3 * width bytes, because picture rows are padded and image
// rows are packed: at width 5, 15 of the 16 bytes count. A fatal failure here leaves only this
// helper, and the calling test runs on.
void expectPixels(const Picture& p, const Image& image) {
  ASSERT_TRUE(p.valid());
  ASSERT_EQ(p.width(), image.width);
  ASSERT_EQ(p.height(), image.height);
  for (int32_t y = 0; y < image.height; ++y)
    ASSERT_EQ(std::memcmp(p.pixelAt(0, y), image.at(0, y), 3 * static_cast<size_t>(image.width)), 0) << "row " << y;
}

// Works on its own copy, so one good file can serve several cases. The length to keep must not
// exceed the size, as resize would then append zeros instead of cutting.
std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Each name pairs an extension with contents that either suit it or do not. NODOT loads PDT10 data
// while E.GIF with JPEG data fails, so a name without a known extension goes to the PDT10 decoder,
// and the contents never change the choice.
TEST_F(LoaderTest, ExtensionChoosesTheDecoder) {
  const Image image = gfx_test::randomImage(6, 4, 1);
  const auto jpeg = gfx_test::encodeJpeg(image);
  const auto pdt = gfx_test::encodePdt10(image);
  files["A.JPG"] = jpeg;
  files["b.jpg"] = jpeg;
  files["C.JPEG.PDT"] = pdt;  // the last '.' counts
  files["NODOT"] = pdt;
  files["E.GIF"] = jpeg;    // not a PDT10 magic
  files["F.pdt"] = jpeg;
  files["G.BMP"] = gfx_test::encodeBmp(image);
  // In GRD alpha a zero byte starts a run, so 24 bytes of 0x10 stand for 24 plain values, one for
  // each pixel of the 6 by 4 image.
  files["H.grd"] = gfx_test::writeGrd(jpeg, std::vector<uint8_t>(6 * 4, 0x10));
  const struct {
    const char* name;
    int loads;
    bool alpha;
  } cases[] = {{"A.JPG", 1, false}, {"b.jpg", 1, false}, {"C.JPEG.PDT", 1, false}, {"NODOT", 1, false},
               {"E.GIF", 0, false}, {"F.pdt", 0, false}, {"G.BMP", 1, false},     {"H.grd", 1, true},
               {"MISSING.JPG", 0, false}};
  for (const auto& c : cases) {
    Picture p;
    EXPECT_EQ(p.load(c.name, 1), c.loads) << c.name;
    // A refused file leaves this new picture without a size or alpha to check.
    if (c.loads == 0) continue;
    EXPECT_EQ(p.width(), 6) << c.name;
    EXPECT_EQ(p.hasAlpha(), c.alpha) << c.name;
  }
  EXPECT_EQ(lastContext, &context);
  Picture p;
  loadImage(p, "A.JPG", 0);
  EXPECT_EQ(lastRecord, 0) << "the record flag reaches the hook";
}

TEST_F(LoaderTest, Pdt10RoundTripKeepsRowsAligned) {
  // The widths cover different paddings: 5 pixels take 15 bytes in a 16-byte row, 7 take 21 in 24,
  // 1 takes 3 in 4, and 64 fill 192 bytes exactly.
  for (auto [w, h] : {std::pair{5, 3}, std::pair{7, 7}, std::pair{64, 9}, std::pair{1, 1}}) {
    const Image image = gfx_test::randomImage(w, h, 3, true);
    Picture p;
    // Both temporary vectors live until the whole expression ends, so the pointer stays valid
    // during the decode. The size comes from a second encoding, which relies on the encoder giving
    // the same bytes each time.
    ASSERT_EQ(decodePdt10(p, gfx_test::encodePdt10(image).data(), gfx_test::encodePdt10(image).size()), 1) << w;
    expectPixels(p, image);
    ASSERT_TRUE(p.hasAlpha());
    // The alpha plane has no row padding, so one comparison covers all of it.
    EXPECT_EQ(std::memcmp(p.alpha(), image.alpha.data(), image.alpha.size()), 0);
  }
}

// The tokens fill 40 pixels in order: three literals give pixels 0 to 2, the first copy 3 to 18,
// the second 19 and 20 across the row end, and a literal 21. The next copy fills 22 to 37, which
// leaves room for only two of the last sixteen.
TEST_F(LoaderTest, Pdt10TokensDecodeAsWritten) {
  gfx_test::Pdt10Writer writer(20, 2);
  writer.literal(0, 0, 0);         // black under flag bit 7: dropped, the green fill stays
  writer.literal(0, 0, 0);         // black under bit 6: stored
  writer.literal(10, 20, 30);
  writer.backRef(1, 16);           // the previous pixel sixteen times
  writer.backRef(19, 2);           // from the start: fill green, then black
  writer.literal(1, 2, 3);
  writer.backRef(2, 16);           // distance shorter than the count repeats the pair
  writer.backRef(2, 16);           // cut after two pixels at the image's end
  writer.alphaLiteral(7);
  writer.alphaLiteral(9);
  writer.alphaBackRef(2, 40);      // a pattern of 7, 9; cut at 40 values
  const auto file = writer.finish(true);
  Picture p;
  ASSERT_EQ(decodePdt10(p, file.data(), file.size()), 1);
  const Pixel green{0, 255, 0}, black{0, 0, 0}, colour{10, 20, 30};
  EXPECT_EQ(pixelOf(p, 0, 0), green);
  EXPECT_EQ(pixelOf(p, 1, 0), black);
  for (int32_t x = 2; x < 19; ++x) EXPECT_EQ(pixelOf(p, x, 0), colour) << x;
  EXPECT_EQ(pixelOf(p, 19, 0), green);
  EXPECT_EQ(pixelOf(p, 0, 1), black);
  EXPECT_EQ(pixelOf(p, 1, 1), (Pixel{1, 2, 3}));
  // Pixel 20 is black and pixel 21 is (1, 2, 3). Copying from two pixels back repeats that pair,
  // so even columns of the second row are black and odd ones coloured.
  for (int32_t x = 2; x < 20; ++x) EXPECT_EQ(pixelOf(p, x, 1), x % 2 == 0 ? black : (Pixel{1, 2, 3})) << x;
  ASSERT_TRUE(p.hasAlpha());
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(p.alpha()[i], i % 2 == 0 ? 7 : 9) << i;
}

TEST_F(LoaderTest, Pdt10LeavesAKeptPictureUntouched) {
  Picture p;
  p.create(3, 3, 1);
  p.fill(nullptr, 0x123456);
  const auto before = gfx_test::bytesOf(p);
  const auto file = gfx_test::encodePdt10(gfx_test::randomImage(8, 8, 4));
  // Success is reported although nothing was drawn, so the return value alone does not tell a
  // caller that the picture changed.
  EXPECT_EQ(decodePdt10(p, file.data(), file.size()), 1);
  EXPECT_EQ(p.width(), 3);
  EXPECT_EQ(gfx_test::bytesOf(p), before);
}

TEST_F(LoaderTest, BrokenPdt10FilesFail) {
  const Image image = gfx_test::randomImage(9, 5, 5, true);
  const auto good = gfx_test::encodePdt10(image);
  // In a file with alpha the last bytes belong to the alpha stream. Cutting into the colour stream
  // from the end therefore needs a file without one.
  const auto noAlpha = gfx_test::encodePdt10(gfx_test::randomImage(9, 5, 5));
  auto badMagic = good;
  badMagic[4] = '1';
  auto huge = good;
  // The width is stored low byte first and byte 15 is its highest, so 9 becomes 0x40000009.
  huge[15] = 0x40;  // width 0x40000009
  auto alphaPastEnd = good;
  alphaPastEnd[29] = 0x7F;
  gfx_test::Pdt10Writer early(4, 1);
  early.literal(1, 1, 1);
  // Only pixel 0 exists at this point, so the copy would begin at pixel -1.
  early.backRef(2, 3);  // two pixels back from pixel 1
  gfx_test::Pdt10Writer earlyAlpha(4, 1);
  // Four literals complete the 4 by 1 colour data, so the decoder gets as far as the alpha stream,
  // where a copy comes before any value.
  for (int i = 0; i < 4; ++i) earlyAlpha.literal(5, 5, 5);
  earlyAlpha.alphaBackRef(1, 4);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"bad magic", badMagic},
               {"header only", truncated(good, 32)},
               {"short header", truncated(good, 20)},
               {"colour stream cut short", truncated(noAlpha, noAlpha.size() - 2)},
               {"alpha stream cut short", truncated(good, good.size() - 1)},
               {"size beyond the limit", huge},
               {"alpha offset past the end", alphaPastEnd},
               {"back-reference before the start", early.finish(false)},
               {"alpha back-reference before the start", earlyAlpha.finish(true)}};
  for (const auto& c : cases) {
    Picture p;
    // An existing 2 by 2 picture shows what a failure does to the target. It has to survive even
    // errors that appear only at the end of the alpha stream.
    p.create(2, 2, 0);
    EXPECT_EQ(decodePdt10(p, c.bytes.data(), c.bytes.size()), 0) << c.what;
    EXPECT_EQ(p.width(), 2) << c.what << ": a failed load keeps the picture";
  }
}

TEST_F(LoaderTest, Pdt10FallsBackToTheInstallFolder) {
  GameFixture game;  // a folder of its own; "outside.pdt" lies beside the install folder
  const auto dir = game.dir() / "install";
  std::filesystem::create_directories(dir / "GRD");
  const Image image = gfx_test::randomImage(4, 4, 6);
  const auto file = gfx_test::encodePdt10(image);
  // The file is saved in lower case and asked for in upper case with a backslash, so the folder
  // search has to handle both. The temporary stream closes at the end of the statement, which puts
  // the bytes on disk before the load.
  std::ofstream(dir / "GRD" / "grdat.pdt", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                                  static_cast<std::streamsize>(file.size()));
  std::ofstream(dir.parent_path() / "outside.pdt", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // The map is empty here, so the hook misses every name and the folder is the only source left.
  setImageLookup(lookupFiles, nullptr, dir.string());
  Picture p;
  EXPECT_EQ(p.load("GRD\\GRDAT.PDT", 1), 1);
  expectPixels(p, image);
  // The file beside the folder exists and holds a good picture, so the 0 comes from the name and
  // not from a missing file.
  Picture q;
  EXPECT_EQ(q.load("..\\outside.pdt", 1), 0) << "a name may not leave the folder";
  Picture j;
  std::ofstream(dir / "A.JPG", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), 4);
  EXPECT_EQ(j.load("A.JPG", 1), 0) << "only PDT10 is read from the folder";
}

TEST_F(LoaderTest, JpegDecodesLikeLibjpegWithoutAlpha) {
  const Image image = gfx_test::photoImage(37, 21);
  for (bool progressive : {false, true}) {
    const auto jpeg = gfx_test::encodeJpeg(image, 85, progressive);
    Picture p;
    // The target starts with the keep flag and an alpha plane, so the checks below show that the
    // decode removes both.
    p.create(2, 2, 1);
    p.allocAlphaOpaque();
    ASSERT_EQ(decodeJpeg(p, jpeg.data(), jpeg.size()), 1) << progressive;
    // JPEG is lossy, so the source image cannot be the reference. The match with libjpeg's output
    // has to be exact, byte for byte.
    expectPixels(p, gfx_test::decodeJpegPlain(jpeg));
    EXPECT_FALSE(p.hasAlpha());
    EXPECT_EQ(p.keepSize(), 0) << "the JPEG loader resizes a kept picture";
  }
}

TEST_F(LoaderTest, LoadingAgainAtTheSameSizeLeavesNoOldBytes) {
  // 37 pixels: rows of 111 bytes padded to 112. The old picture's bytes must not survive a load.
  const Image image = gfx_test::photoImage(37, 5);
  const auto jpeg = gfx_test::encodeJpeg(image);
  const auto pdt = gfx_test::encodePdt10(image);
  const auto bmp = gfx_test::encodeBmp(image);
  const struct {
    const char* what;
    int (*decode)(Picture&, const uint8_t*, size_t);
    // The cases refer to the vectors above instead of copying them, so those must outlive the
    // table.
    const std::vector<uint8_t>& bytes;
  } cases[] = {{"jpeg", decodeJpeg, jpeg}, {"pdt10", decodePdt10, pdt}, {"bmp", decodeBmp, bmp}};
  for (const auto& c : cases) {
    Picture fresh, reused;
    ASSERT_EQ(c.decode(fresh, c.bytes.data(), c.bytes.size()), 1) << c.what;
    reused.create(37, 5, 0);
    // Fills the padding as well as the pixels, so any byte the decoder fails to write shows up as
    // 0xEE.
    std::memset(reused.pixels(), 0xEE, static_cast<size_t>(reused.stride()) * 5);
    ASSERT_EQ(c.decode(reused, c.bytes.data(), c.bytes.size()), 1) << c.what;
    EXPECT_EQ(gfx_test::bytesOf(reused), gfx_test::bytesOf(fresh)) << c.what;
    // Byte 111 follows the 37 pixels of the first row and is its single padding byte.
    EXPECT_EQ(reused.pixels()[111], 0) << c.what << ": padding";
  }
}

TEST_F(LoaderTest, JpegCutShortStillEndsInAPicture) {
  const Image image = gfx_test::photoImage(64, 48);
  for (bool progressive : {false, true}) {
    const auto jpeg = gfx_test::encodeJpeg(image, 85, progressive);
    // Cut halfway through the first scan's data (up to the next scan header or the end).
    auto findScan = [&](size_t from) {
      while (from + 1 < jpeg.size() && !(jpeg[from] == 0xFF && jpeg[from + 1] == 0xDA)) ++from;
      // FF DA starts a scan. Inside scan data an FF byte is followed by a stuffed 00, so the pair
      // cannot turn up there by chance. If no scan follows, the result is the last index of the
      // file.
      return from;
    };
    // The second search starts two bytes on, or it would find the same marker again. With scans at
    // 600 and 1600, the cut keeps 1100 bytes.
    const size_t scan = findScan(0), next = findScan(scan + 2);
    const auto cut = truncated(jpeg, scan + (next - scan) / 2);
    Picture p;
    ASSERT_EQ(decodeJpeg(p, cut.data(), cut.size()), 1) << progressive;
    EXPECT_EQ(p.width(), 64);
    EXPECT_EQ(p.height(), 48);
    // A progressive file's first scan holds only a coarse version of the picture, so even its top
    // rows differ from the full decode.
    if (progressive) continue;
    const Image full = gfx_test::decodeJpegPlain(jpeg);
    for (int32_t y = 0; y < 8; ++y)
      EXPECT_EQ(std::memcmp(p.pixelAt(0, y), full.at(0, y), 3 * 64), 0) << "row " << y << " was in the data";
  }
}

// The frame header's height and width (after its marker, length and precision), rewritten.
std::vector<uint8_t> claimingSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
  // The bound keeps the last access, i + 8, inside the data. C0 marks a baseline frame and C2 a
  // progressive one.
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      // Height comes before width, each with its high byte first: 8192 is written as 20 00.
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  // This records a failure without stopping, so the caller goes on with the unchanged file.
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST_F(LoaderTest, AJpegClaimingMoreThanItsDataCanHoldIsRefusedBeforeItsPictureIsMade) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const auto small = gfx_test::encodeJpeg(gfx_test::randomImage(16, 16, 3), 75, progressive);
    // At 8192 by 8192 the picture would need about 201 million bytes, claimed by a file of less
    // than 2000.
    const auto lying = claimingSize(small, 8192, 8192);
    ASSERT_LT(lying.size(), 2000u);
    const int64_t heldBefore = pictureMemoryHeld();
    // Taking the refusal also clears it, so the check below can only see one raised by this
    // decode.
    takePictureMemoryRefusal();  // a refusal that an earlier test on this thread left untaken
    Picture p;
    EXPECT_EQ(decodeJpeg(p, lying.data(), lying.size()), 0);
    EXPECT_EQ(p.pixels(), nullptr);
    EXPECT_EQ(pictureMemoryHeld(), heldBefore);
    EXPECT_FALSE(takePictureMemoryRefusal()) << "refused for its data, not for the budget";

    // A large picture of one colour is as small as real JPEG data gets: it still loads.
    Image flat;
    flat.width = flat.height = 1024;
    // The grey square sets the other bound: a check strict enough to refuse the false size must
    // still accept about a million pixels from very little data.
    flat.bgr.assign(3 * 1024 * 1024, 0x80);
    const auto flatJpeg = gfx_test::encodeJpeg(flat, 75, progressive);
    EXPECT_EQ(decodeJpeg(p, flatJpeg.data(), flatJpeg.size()), 1) << flatJpeg.size() << " bytes";
    EXPECT_EQ(p.width(), 1024);
  }
}

// libjpeg's default error handler exits the process, so the loader has to turn such errors into a
// return of 0.
TEST_F(LoaderTest, BadJpegDataFailsWithoutEndingTheProgram) {
  const Image image = gfx_test::photoImage(16, 16);
  auto noMarker = gfx_test::encodeJpeg(image);
  noMarker[0] = 0;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"no start marker", noMarker},
               {"header cut", truncated(gfx_test::encodeJpeg(image), 40)},
               {"empty", {}},
               {"one component", gfx_test::encodeJpeg(image, 90, false, true)},
               {"text", {'h', 'e', 'l', 'l', 'o'}}};
  for (const auto& c : cases) {
    Picture p;
    EXPECT_EQ(decodeJpeg(p, c.bytes.data(), c.bytes.size()), 0) << c.what;
    EXPECT_FALSE(p.valid()) << c.what;
  }
}

TEST_F(LoaderTest, GrdDecodesColourAndRunLengthAlpha) {
  // A row of width 8 coded 00 03 FF 80 00 01: four transparent pixels, 255, 128, two transparent.
  Image image = gfx_test::photoImage(8, 2);
  const auto jpeg = gfx_test::encodeJpeg(image);
  // A zero byte is followed by the run length less one: 00 03 gives four zeros and 00 00 gives
  // one. Other bytes stand for themselves. Each row must come to exactly 8 values; the second is
  // 1, 2, 3, 4, 0, 5, 6, 7.
  const std::vector<uint8_t> rows = {0x00, 0x03, 0xFF, 0x80, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x05, 0x06, 0x07};
  const auto grd = gfx_test::writeGrd(jpeg, rows);
  Picture p;
  ASSERT_EQ(decodeGrd(p, grd.data(), grd.size()), 1);
  expectPixels(p, gfx_test::decodeJpegPlain(jpeg));
  ASSERT_TRUE(p.hasAlpha());
  const uint8_t expected[16] = {0, 0, 0, 0, 255, 128, 0, 0, 1, 2, 3, 4, 0, 5, 6, 7};
  EXPECT_EQ(std::memcmp(p.alpha(), expected, 16), 0);

  int32_t w = 0, h = 0;
  files["SPRITE.GRD"] = grd;
  ASSERT_TRUE(imageSize("SPRITE.GRD", w, h));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 2);
  // The direct decode above does not go through the hook, so this 0 comes from the size query.
  EXPECT_EQ(lastRecord, 0) << "asking the size does not record the name";
  EXPECT_FALSE(imageSize("NONE.GRD", w, h));
}

TEST_F(LoaderTest, GrdRoundTripOfASprite) {
  const Image image = gfx_test::photoImage(50, 30, true);
  const auto jpeg = gfx_test::encodeJpeg(image);
  const auto grd = gfx_test::writeGrd(jpeg, gfx_test::encodeGrdAlpha(image.alpha, 50, 30));
  files["S.GRD"] = grd;
  Picture p;
  ASSERT_EQ(p.load("S.GRD", 1), 1);
  ASSERT_TRUE(p.hasAlpha());
  // Only alpha is compared with the source, since it is stored without loss while the colours pass
  // through JPEG.
  EXPECT_EQ(std::memcmp(p.alpha(), image.alpha.data(), image.alpha.size()), 0);
}

TEST_F(LoaderTest, BrokenGrdFilesFail) {
  const Image image = gfx_test::photoImage(8, 2);
  const auto jpeg = gfx_test::encodeJpeg(image);
  // Alpha of 9 throughout has no zero runs, so cutting three bytes off the end leaves the last row
  // short.
  const auto good = gfx_test::writeGrd(jpeg, gfx_test::encodeGrdAlpha(std::vector<uint8_t>(16, 9), 8, 2));
  auto endPastFile = good;
  // The end offset sits in bytes 8 to 11, low byte first. 0x70 in its second byte makes it at
  // least 28672, far past this small file.
  endPastFile[9] = 0x70;
  auto endBeforeStart = good;
  endBeforeStart[8] = 4;
  endBeforeStart[9] = endBeforeStart[10] = endBeforeStart[11] = 0;
  auto negativeStart = good;
  // Byte 7 is the top byte of the start offset, and 0x80 sets its sign bit.
  negativeStart[7] = 0x80;
  // Each case breaks one thing. The run 00 08 asks for nine zeros in a row of eight, and the grey
  // JPEG comes with valid alpha, so its failure is due to the colour data.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"end offset past the file", endPastFile},
               {"end before start", endBeforeStart},
               {"negative start", negativeStart},
               {"alpha rows cut short", truncated(good, good.size() - 3)},
               {"run past the row's end", gfx_test::writeGrd(jpeg, {0x00, 0x08, 0x00, 0x07})},
               {"grey JPEG inside", gfx_test::writeGrd(gfx_test::encodeJpeg(image, 90, false, true),
                                                       std::vector<uint8_t>(16, 1))},
               {"header cut", truncated(good, 10)}};
  for (const auto& c : cases) {
    Picture p;
    EXPECT_EQ(decodeGrd(p, c.bytes.data(), c.bytes.size()), 0) << c.what;
  }
}

TEST_F(LoaderTest, BmpRowsAreStoredBottomUp) {
  const Image image = gfx_test::randomImage(5, 3, 7);
  const auto bmp = gfx_test::encodeBmp(image);
  Picture p;
  ASSERT_EQ(decodeBmp(p, bmp.data(), bmp.size()), 1);
  // The comparison runs from the top row down, so it passes only if the decoder turns the file's
  // row order round.
  expectPixels(p, image);
  EXPECT_FALSE(p.hasAlpha());
}

TEST_F(LoaderTest, BmpIntoAKeptPictureKeepsItsSize) {
  const Image image = gfx_test::randomImage(6, 4, 8);
  const auto bmp = gfx_test::encodeBmp(image);
  Picture p;
  p.create(3, 2, 1);
  ASSERT_EQ(decodeBmp(p, bmp.data(), bmp.size()), 1);
  EXPECT_EQ(p.width(), 3);
  EXPECT_EQ(p.height(), 2);
  EXPECT_TRUE(p.valid());
  // File rows from the bottom fill the picture from its bottom row; each row as far as it holds.
  EXPECT_EQ(std::memcmp(p.pixelAt(0, 1), image.at(0, 3), 9), 0);
  EXPECT_EQ(std::memcmp(p.pixelAt(0, 0), image.at(0, 2), 9), 0);
  Picture big;
  big.create(10, 6, 1);
  ASSERT_EQ(decodeBmp(big, bmp.data(), bmp.size()), 1);
  EXPECT_EQ(big.width(), 10);
  // Here the file is the smaller one: 18 bytes are its full six-pixel row, placed at the bottom
  // left of the larger picture.
  EXPECT_EQ(std::memcmp(big.pixelAt(0, 5), image.at(0, 3), 18), 0);
  EXPECT_EQ(pixelOf(big, 9, 5), (Pixel{0, 0, 0})) << "past the file's row nothing is copied";
}

TEST_F(LoaderTest, BrokenBmpFilesFail) {
  const Image image = gfx_test::randomImage(5, 3, 9);
  auto notB = gfx_test::encodeBmp(image);
  notB[0] = 'X';
  auto negative = gfx_test::encodeBmp(image);
  negative[25] = 0xFF;  // height negative: top-down rows are not handled
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    // Failures come in two kinds. A header that is refused outright marks the picture invalid,
    // while cut rows or a negative height leave it valid. The 2 by 2 size stays in both.
    bool marksInvalid;
  } cases[] = {{"first byte not B", notB, true},
               {"16 bits per pixel", gfx_test::encodeBmp(image, 16), true},
               {"shorter than the header", truncated(gfx_test::encodeBmp(image), 20), true},
               {"rows cut short", truncated(gfx_test::encodeBmp(image), 54 + 16 * 2), false},
               {"negative height", negative, false}};
  for (const auto& c : cases) {
    Picture p;
    p.create(2, 2, 0);
    EXPECT_EQ(decodeBmp(p, c.bytes.data(), c.bytes.size()), 0) << c.what;
    EXPECT_EQ(p.valid(), !c.marksInvalid) << c.what;
    EXPECT_EQ(p.width(), 2) << c.what << ": the buffer stays";
  }
}

}  // namespace
