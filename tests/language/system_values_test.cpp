// The system-values file SAVE00.DAT and the read-text registry: the byte layout, the round trip,
// damaged files and write failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/script/registration.h"
#include "engine/engine.h"
#include "engine/storage/resources.h"
#include "engine/storage/system_values.h"
#include "engine/storage/zlib_blocks.h"
#include "platform/files.h"
#include "tests/language/language_test_support.h"
#include "engine/engine.h"

namespace {

using SystemValues = LanguageTest;

// Reads four bytes, lowest first: E8 03 00 00 gives 1000. The top byte is widened to unsigned
// before the shift, since 0x80 or more moved up by 24 would not fit a signed int.
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// Reads a fixed-width text field up to its first zero byte, or over its full width if there is
// none. Bytes after the zero are not looked at, so tests that care about the padding check it
// themselves.
std::string field(const uint8_t* p, size_t size) {
  const void* nul = std::memchr(p, 0, size);
  return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : size);
}

// Takes the unpacked size from offset 72 and the zlib stream from offset 80 to the end. The file
// must hold at least those 80 bytes; a stream that unpacks to another length fails the calling
// test.
std::vector<uint8_t> inflatePayload(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> payload(u32(file.data() + 72));
  long got = inflateBlock(file.data() + 80, file.size() - 80, payload.data(), payload.size());
  EXPECT_EQ(got, static_cast<long>(payload.size()));
  return payload;
}

TEST(ReadTextRegistry, SerialFormListsFilesWithAscendingOffsets) {
  ReadTextRegistry registry;
  // Marked out of order and with 300 twice, so the form must sort the names, sort the offsets
  // within a name and store a repeated offset once.
  registry.markRead("B.TXT", 300);
  registry.markRead("A.TXT", 20);
  registry.markRead("B.TXT", 10);
  registry.markRead("B.TXT", 300);
  std::vector<uint8_t> s = registry.serialize();
  // A count of files, then for each file a 28-byte name, a count and four bytes per offset: 4 + 36
  // + 40 = 80 bytes. So A.TXT begins at 4 and B.TXT at 40, with its count at 68.
  ASSERT_EQ(s.size(), 4u + (28 + 4 + 4) + (28 + 4 + 8));
  EXPECT_EQ(u32(s.data()), 2u);
  EXPECT_EQ(field(s.data() + 4, 28), "A.TXT");
  EXPECT_EQ(u32(s.data() + 32), 1u);
  EXPECT_EQ(u32(s.data() + 36), 20u);
  EXPECT_EQ(field(s.data() + 40, 28), "B.TXT");
  EXPECT_EQ(u32(s.data() + 68), 2u);
  EXPECT_EQ(u32(s.data() + 72), 10u);
  EXPECT_EQ(u32(s.data() + 76), 300u);

  ReadTextRegistry copy;
  ASSERT_TRUE(copy.restore(s.data(), s.size()));
  EXPECT_TRUE(copy.wasRead("B.TXT", 10));
  EXPECT_FALSE(copy.wasRead("B.TXT", 11));
  EXPECT_FALSE(copy.restore(s.data(), s.size() - 1)) << "a cut form is refused whole";
  std::vector<uint8_t> lying = s;
  lying[68] = 0xFF;  // more offsets than the form holds
  // A fresh registry, because A.TXT comes before the damage and is intact: an empty result shows
  // that restore takes nothing at all from a form it refuses.
  ReadTextRegistry untouched;
  EXPECT_FALSE(untouched.restore(lying.data(), lying.size()));
  EXPECT_TRUE(untouched.entries().empty());
}

TEST(ReadTextRegistry, LongFileNamesAreKeptAsTheFileStoresThem) {
  ReadTextRegistry registry;
  // Longer than the 28-byte name field. The lookup after the restore still uses all 30 characters,
  // so the shortening has to apply to marking and asking alike.
  std::string longName(30, 'N');
  registry.markRead(longName, 5);
  std::vector<uint8_t> s = registry.serialize();
  ReadTextRegistry copy;
  ASSERT_TRUE(copy.restore(s.data(), s.size()));
  EXPECT_TRUE(copy.wasRead(longName, 5)) << "the position stays read after a restart";
}

TEST_F(SystemValues, TheFileFollowsItsLayout) {
  SystemValuesContent content;
  content.variables.numbers = {{"_A", -2}, {"_B", 7}};
  content.variables.strings = {{"_S", "text"}};
  content.seenNames = {"BG01.JPG", std::string(40, 'L')};
  ReadTextRegistry registry;
  registry.markRead("START.TXT", 120);
  content.registry = registry.serialize();
  HardwareRecord hw;
  hw.vendorCode = 3;
  hw.family = 6;
  hw.model = 10;
  hw.stepping = 2;
  hw.cpuMhz = 2400;
  hw.memoryMb = 16384;
  std::vector<uint8_t> payload = buildSystemValuesPayload(content, hw);
  // A 256-byte header, 512 bytes for each of the three variables, 28 for each seen name, the
  // registry and one closing zero byte. The registry therefore starts at 256 + 1536 + 56 = 1848.
  ASSERT_EQ(payload.size(), 257u + 512 * 3 + 28 * 2 + content.registry.size());

  const uint8_t* p = payload.data();
  // The header opens with the counts of numbers, strings and seen names, in that order; they are
  // what tells where each following section ends.
  EXPECT_EQ(u32(p), 2u);
  EXPECT_EQ(u32(p + 4), 1u);
  EXPECT_EQ(u32(p + 8), 2u);
  EXPECT_EQ(p[12], 3);
  EXPECT_EQ(p[13], 6);
  EXPECT_EQ(p[14], 10);
  EXPECT_EQ(p[15], 2);
  EXPECT_EQ(u32(p + 16), 2400u);
  EXPECT_EQ(p[20] | p[21] << 8, 16384);
  for (int i = 24; i < 255; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(p[255], 0xFF);
  EXPECT_EQ(field(p + 256, 256), "_A");
  // A number's record has the name in its first 256 bytes and the value in the next four, as two's
  // complement, so -2 comes back through the cast. The rest of the record must be zero.
  EXPECT_EQ(static_cast<int32_t>(u32(p + 256 + 256)), -2);
  for (int i = 260; i < 512; ++i) ASSERT_EQ(p[256 + i], 0) << i;
  EXPECT_EQ(field(p + 768, 256), "_B");
  EXPECT_EQ(field(p + 1280, 256), "_S");
  EXPECT_EQ(field(p + 1280 + 256, 256), "text");
  EXPECT_EQ(field(p + 1792, 28), "BG01.JPG");
  EXPECT_EQ(field(p + 1820, 28), std::string(27, 'L')) << "a seen name keeps 27 characters";
  EXPECT_EQ(std::memcmp(p + 1848, content.registry.data(), content.registry.size()), 0);
  EXPECT_EQ(payload.back(), 0);

  std::vector<uint8_t> file;
  ASSERT_TRUE(buildSystemValuesFile(payload, file));
  // The file's own header is 80 bytes: 70 of notice text, two 0xFF, the unpacked size, four zero
  // bytes. The compressed payload follows.
  EXPECT_EQ(std::memcmp(file.data(), kSaveNoticeText, 70), 0);
  EXPECT_EQ(file[70], 0xFF);
  EXPECT_EQ(file[71], 0xFF);
  EXPECT_EQ(u32(file.data() + 72), payload.size());
  EXPECT_EQ(u32(file.data() + 76), 0u);
  EXPECT_EQ(inflatePayload(file), payload);
  // 35 characters of two bytes each in Shift-JIS fill the 70 bytes exactly, so there is no room
  // for a terminating zero.
  EXPECT_EQ(utf8(std::string(kSaveNoticeText, 70)), "このファイルはセーブデータです。書き換えると正しく動作しなくなります。");
}

TEST_F(SystemValues, SystemVariablesSeenNamesAndReadTextSurviveARestart) {
  GameFixture game;
  engine().config.installFolder = game.dir();
  registerScriptTags();  // installs the variable access of the file
  setNumericVariable("_X", 5);
  setStringVariable("_NAME", sjis("名前").c_str());
  setNumericVariable("LOCAL", 1);
  markResourceRead("BG01.JPG");
  engine().readTexts.markRead("START.TXT", 120);
  ASSERT_EQ(saveSystemValues(), 1);
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE00.DAT")));
  // The temporary file must be gone once the save has succeeded.
  EXPECT_FALSE(std::filesystem::exists(game.path("NVQSAVE.TMP")));

  // Empties all three stores in memory, so whatever is found after the load can only have come
  // from the file.
  eraseAllVariables();
  engine().resources.forgetAll();
  engine().readTexts.clear();
  loadSystemValues();
  EXPECT_EQ(number("_X"), 5);
  EXPECT_EQ(text("_NAME"), "名前");
  EXPECT_FALSE(hasNumber("LOCAL")) << "only names beginning with _ are kept";
  EXPECT_TRUE(wasResourceRead("BG01.JPG"));
  EXPECT_TRUE(engine().readTexts.wasRead("START.TXT", 120));
}

TEST_F(SystemValues, DamagedFilesRestoreOnlyWholeSections) {
  SystemValuesContent content;
  content.variables.numbers = {{"_A", 1}};
  content.seenNames = {"X.BMP"};
  std::vector<uint8_t> payload = buildSystemValuesPayload(content, HardwareRecord{});
  std::vector<uint8_t> file;
  ASSERT_TRUE(buildSystemValuesFile(payload, file));

  SystemValuesContent out;
  EXPECT_TRUE(parseSystemValuesFile(file.data(), file.size(), out));
  EXPECT_EQ(out.variables.numbers.size(), 1u);
  EXPECT_EQ(out.seenNames, std::vector<std::string>{"X.BMP"});

  // Claim 1000 seen names in a payload that holds one.
  std::vector<uint8_t> lying = payload;
  // The count of seen names sits at offset 8, lowest byte first: E8 03 is 1000.
  lying[8] = 0xE8;
  lying[9] = 0x03;
  std::vector<uint8_t> lyingFile;
  ASSERT_TRUE(buildSystemValuesFile(lying, lyingFile));
  EXPECT_FALSE(parseSystemValuesFile(lyingFile.data(), lyingFile.size(), out));
  EXPECT_EQ(out.variables.numbers.size(), 1u) << "the variables before the damage are kept";
  // `out` still held X.BMP from the successful parse above, so an empty list also shows that a new
  // parse does not leave old content behind.
  EXPECT_TRUE(out.seenNames.empty());

  // The first three cuts end inside the 80-byte header, and the cut at 80 leaves a header with no
  // stream after it. Each must be reported as damage.
  for (size_t cut : {size_t{0}, size_t{10}, size_t{79}, size_t{80}, file.size() / 2}) {
    EXPECT_FALSE(parseSystemValuesFile(file.data(), cut, out)) << cut;
  }
  std::vector<uint8_t> hugeSize = file;
  // Byte 75 is the top byte of the size field; the stream is untouched, so the claimed size alone
  // must get the file refused.
  hugeSize[75] = 0x7F;  // a payload size of about 2 GB
  EXPECT_FALSE(parseSystemValuesFile(hugeSize.data(), hugeSize.size(), out));
}

// Files whose damage comes at the end: the zlib stream cut short, and a registry that claims one
// file more than it holds. Each keeps what lies before the damage.
TEST_F(SystemValues, ADamagedFileIsKeptBesideItsWholeSectionsRestoredAndThePlayerToldOnce) {
  SystemValuesContent content;
  content.variables.numbers = {{"_A", 7}};
  content.variables.strings = {{"_S", "kept"}};
  // Forty distinct names, the last with the number 39 × 7919 = 308841, which is looked up below to
  // show that the section was restored to its end.
  for (int i = 0; i < 40; ++i) content.seenNames.push_back("SEEN" + std::to_string(i * 7919) + ".BMP");
  ReadTextRegistry registry;
  registry.markRead("START.TXT", 10);
  registry.markRead("START.TXT", 20);
  registry.markRead("B.TXT", 5);
  content.registry = registry.serialize();
  std::vector<uint8_t> payload = buildSystemValuesPayload(content, HardwareRecord{});
  std::vector<uint8_t> whole;
  ASSERT_TRUE(buildSystemValuesFile(payload, whole));
  std::vector<uint8_t> cutShort(whole.begin(), whole.end() - 10);  // into the registry's last file
  std::vector<uint8_t> lyingPayload = payload;
  // Counted back from the end: the registry is followed only by the closing zero byte. Its first
  // four bytes are the number of files.
  size_t registryAt = payload.size() - 1 - content.registry.size();
  lyingPayload[registryAt] = 3;  // three files, two held
  std::vector<uint8_t> lyingRegistry;
  ASSERT_TRUE(buildSystemValuesFile(lyingPayload, lyingRegistry));

  struct Case {
    const char* name;
    const std::vector<uint8_t>& file;
    // Whether offset 20 of START.TXT is expected back. Names are stored sorted, so START.TXT comes
    // after B.TXT and is what a cut at the end damages first.
    bool registryKept;
  };
  for (const Case& c : {Case{"cut short", cutShort, false}, Case{"registry lies", lyingRegistry, true}}) {
    SCOPED_TRACE(c.name);
    // This flag is what keeps the message to one; it stays set in the engine after the first case,
    // and the second would then report nothing.
    engine().systemValues.damageReported = false;
    GameFixture game;
    engine().config.installFolder = game.dir();
    registerScriptTags();
    eraseAllVariables();
    engine().resources.forgetAll();
    engine().readTexts.clear();
    game.file("SAVE00.DAT", c.file);
    TraceCapture capture;
    loadSystemValues();

    EXPECT_EQ(number("_A"), 7);
    EXPECT_EQ(text("_S"), "kept");
    EXPECT_TRUE(wasResourceRead("SEEN0.BMP"));
    EXPECT_TRUE(wasResourceRead("SEEN308841.BMP")) << "the last seen name";
    EXPECT_EQ(engine().readTexts.wasRead("START.TXT", 20), c.registryKept) << "the registry's last file";
    if (c.registryKept) {
      EXPECT_TRUE(engine().readTexts.wasRead("B.TXT", 5));
    }

    std::vector<std::filesystem::path> kept;
    // Found by prefix, because the test does not fix what follows it in the name.
    for (const auto& entry : std::filesystem::directory_iterator(game.dir()))
      if (entry.path().filename().string().rfind("SAVE00.DAT.damaged-", 0) == 0) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "the damaged file is kept beside";
    std::vector<uint8_t> keptBytes;
    ASSERT_TRUE(platform::readWholeFile(kept[0], keptBytes));
    EXPECT_EQ(keptBytes, c.file);
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_EQ(capture.errors[0].first, errorCode::Notice);
    EXPECT_NE(capture.errors[0].second.find(kept[0].filename().string()), std::string::npos)
        << "the message names the kept file: " << capture.errors[0].second;

    loadSystemValues();
    EXPECT_EQ(capture.errors.size(), 1u) << "the player is told once";
    // Saving after the damaged load must produce a file that loads again without a second message,
    // which the last two checks confirm.
    ASSERT_EQ(saveSystemValues(), 1);
    eraseAllVariables();
    loadSystemValues();
    EXPECT_EQ(number("_A"), 7) << "what was restored is written back whole";
    EXPECT_EQ(capture.errors.size(), 1u);
  }
}

TEST_F(SystemValues, AFailedWriteReportsTheDiskMessageUnlessRunningFromCd) {
  TraceCapture capture;
  // The folder does not exist, so the save fails on any attempt to create a file there.
  engine().config.installFolder = "/nonexistent-nvq-folder/game";
  EXPECT_EQ(saveSystemValues(), 0);
  ASSERT_EQ(capture.errors.size(), 1u);
  EXPECT_EQ(capture.errors[0].first, errorCode::DiskWriteFailed);
  EXPECT_EQ(capture.errors[0].second, utf8(kDiskWriteFailedText));
  // Only the message depends on this flag: the save still fails and still returns 0.
  engine().systemValues.runFromCd = true;
  EXPECT_EQ(saveSystemValues(), 0);
  EXPECT_EQ(capture.errors.size(), 1u) << "silent when running from a CD";
}

TEST_F(SystemValues, AMissingFileRestoresNothing) {
  // Nothing puts a SAVE00.DAT into this folder, as on the first start of a game; the load has to
  // cope and leave the stores empty.
  GameFixture game;
  engine().config.installFolder = game.dir();
  registerScriptTags();
  loadSystemValues();
  EXPECT_TRUE(engine().variables.numbers.empty());
  EXPECT_TRUE(engine().readTexts.entries().empty());
}

}  // namespace
