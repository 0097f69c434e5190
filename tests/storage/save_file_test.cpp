/*
 * Pins down the save slot file: 70 bytes of notice text, a title between two 0xFF 0xFF pairs, a
 * four-byte unpacked size and a zlib-packed payload. A filled sample slot is written, read back
 * and compared, which shows that writer and reader agree, while checks at fixed offsets and a file
 * put together by hand show that they agree on the right bytes. Further tests cover what is cut or
 * refused when writing, and damage that must make reading fail. Offsets behind the title shift
 * with its length n.
 */
#include "engine/storage/save_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/system_values.h"
#include "engine/storage/zlib_blocks.h"

namespace {

// The values make a slip in width, sign or byte order show after a round trip: 0x85 and 0xBEEF
// turn negative in signed types of the same width, -42 and -5 must keep their sign, and 0x01020304
// has four different bytes. The scenario text holds a NUL at index 5, so its length has to come
// from the stored count. Other tests hard-code the record counts and text lengths used here, so
// change them together.
SaveSlot sampleSlot() {
  SaveSlot slot;
  slot.title = "\x91\xE6\x88\xEA\x98\x62";  // CP932 bytes
  slot.identity = "identity of the package";
  slot.scenarioName = "abcdefghijklmnopqrstuvwxyz01";  // 28 characters: no terminator
  slot.formatMark = 2;
  slot.backgroundName = "BG_ROOM.BMP";
  slot.resumeOffset = 0x01020304;
  slot.blockState = 3;
  slot.cdState = 0x85;
  slot.commandCode = 0x1234;
  slot.windowOpen = 1;
  slot.effectType = 7;
  slot.effectPower = 9;
  slot.effectSpeed = 0xBEEF;
  slot.numbers = {{"_sys", 5}, {"count", -42}};
  slot.strings = {{"name", "Taro"}, {"empty", ""}};
  slot.pageText = "<P>The page text";
  slot.scenarioText = {'<', 'P', '>', 'a', '\n', 0, 'b'};
  slot.history = {{1, 10, 20, 300, 400, "first page", "V001.WAV"}, {0, 0, 0, 0, 0, "", ""}};
  slot.characters = {{"hero", 120, 200, "HERO.BMP"}, {"friend", -5, 64, "FRIEND.BMP"}};
  slot.sounds = {{"BGM01.WAV", "CD", 0, savedSoundFlag::Loop},
                 {"SE.WAV", "effect", 80, savedSoundFlag::StateOne},
                 {"SONG.MID", "sequencer", 100, savedSoundFlag::Loop}};
  return slot;
}

// Compares field by field so that a failure names the member that differs. The sizes are asserted
// before the loops because these index both lists by a's length and would run past the end of a
// shorter b. A failed ASSERT leaves only this helper; the calling test goes on.
void expectSameSlot(const SaveSlot& a, const SaveSlot& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.identity, b.identity);
  EXPECT_EQ(a.scenarioName, b.scenarioName);
  EXPECT_EQ(a.formatMark, b.formatMark);
  EXPECT_EQ(a.backgroundName, b.backgroundName);
  EXPECT_EQ(a.resumeOffset, b.resumeOffset);
  EXPECT_EQ(a.blockState, b.blockState);
  EXPECT_EQ(a.cdState, b.cdState);
  EXPECT_EQ(a.commandCode, b.commandCode);
  EXPECT_EQ(a.windowOpen, b.windowOpen);
  EXPECT_EQ(a.effectType, b.effectType);
  EXPECT_EQ(a.effectPower, b.effectPower);
  EXPECT_EQ(a.effectSpeed, b.effectSpeed);
  EXPECT_EQ(a.numbers, b.numbers);
  EXPECT_EQ(a.strings, b.strings);
  EXPECT_EQ(a.pageText, b.pageText);
  EXPECT_EQ(a.scenarioText, b.scenarioText);
  ASSERT_EQ(a.history.size(), b.history.size());
  for (size_t i = 0; i < a.history.size(); ++i) {
    EXPECT_EQ(a.history[i].windowOpen, b.history[i].windowOpen);
    EXPECT_EQ(a.history[i].left, b.history[i].left);
    EXPECT_EQ(a.history[i].top, b.history[i].top);
    EXPECT_EQ(a.history[i].right, b.history[i].right);
    EXPECT_EQ(a.history[i].bottom, b.history[i].bottom);
    EXPECT_EQ(a.history[i].text, b.history[i].text);
    EXPECT_EQ(a.history[i].voice, b.history[i].voice);
  }
  ASSERT_EQ(a.characters.size(), b.characters.size());
  for (size_t i = 0; i < a.characters.size(); ++i) {
    EXPECT_EQ(a.characters[i].alias, b.characters[i].alias);
    EXPECT_EQ(a.characters[i].x, b.characters[i].x);
    EXPECT_EQ(a.characters[i].width, b.characters[i].width);
    EXPECT_EQ(a.characters[i].image, b.characters[i].image);
  }
  ASSERT_EQ(a.sounds.size(), b.sounds.size());
  for (size_t i = 0; i < a.sounds.size(); ++i) {
    EXPECT_EQ(a.sounds[i].name, b.sounds[i].name);
    EXPECT_EQ(a.sounds[i].channel, b.sounds[i].channel);
    EXPECT_EQ(a.sounds[i].level, b.sounds[i].level);
    EXPECT_EQ(a.sounds[i].flags, b.sounds[i].flags);
  }
}

// Stores v with the lowest byte first, whatever the machine's own order: 0x01020304 gives 04 03 02
// 01. The vector must already reach at + 4, since nothing here grows it.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void putBytes(std::vector<uint8_t>& b, size_t at, const char* text) { std::memcpy(&b[at], text, std::strlen(text)); }

TEST(SaveSlotFile, RoundTripsEveryField) {
  SaveSlot slot = sampleSlot();
  std::vector<uint8_t> file;
  ASSERT_TRUE(writeSlot(slot, file));
  SaveSlot back;
  ASSERT_TRUE(readSlot(file.data(), file.size(), back));
  expectSameSlot(slot, back);

  // The empty case: no scenario text, no title, no records.
  SaveSlot empty;
  // file still holds the sample's bytes here and back still holds its records. The checks below
  // therefore also show that writeSlot replaces old content instead of appending, and that
  // readSlot clears lists left from an earlier load.
  ASSERT_TRUE(writeSlot(empty, file));
  EXPECT_EQ(file[72], 0xFF) << "an empty title gives two adjacent pairs";
  EXPECT_EQ(file[73], 0xFF);
  ASSERT_TRUE(readSlot(file.data(), file.size(), back));
  expectSameSlot(empty, back);
}

TEST(SaveSlotFile, HeaderAndPayloadLieWhereTheFormatPutsThem) {
  SaveSlot slot = sampleSlot();
  std::vector<uint8_t> file;
  ASSERT_TRUE(writeSlot(slot, file));
  ASSERT_EQ(std::memcmp(file.data(), kSaveNoticeText, 70), 0);
  size_t n = slot.title.size();
  EXPECT_EQ(file[70], 0xFF);
  EXPECT_EQ(file[71], 0xFF);
  EXPECT_EQ(std::string(file.begin() + 72, file.begin() + 72 + static_cast<long>(n)), slot.title);
  EXPECT_EQ(file[72 + n], 0xFF);
  EXPECT_EQ(file[73 + n], 0xFF);
  uint32_t stated = file[74 + n] | (file[75 + n] << 8) | (file[76 + n] << 16) | (static_cast<uint32_t>(file[77 + n]) << 24);
  // (V + S + 9) * 512 + history (49 + text) + L + 297 K + 292 N
  size_t expected = (2 + 2 + 9) * 512 + (49 + 10) + 49 + 7 + 297 * 2 + 292 * 3;
  // For the sample this is 6656 + 59 + 49 + 7 + 594 + 876 = 8241 bytes. The 9 in the formula is
  // one 512-byte header block plus the eight blocks of the 4096-byte page text.
  EXPECT_EQ(stated, expected);
  EXPECT_EQ(file[78 + n], 0x78) << "a zlib stream";

  std::vector<uint8_t> payload(stated);
  ASSERT_EQ(inflateBlock(&file[78 + n], file.size() - 78 - n, payload.data(), payload.size()), static_cast<long>(stated));
  // A name of 28 characters fills offsets 80 to 107 and the format mark follows at 108, so the
  // reader has to stop by length, as no NUL ends the name.
  EXPECT_EQ(std::memcmp(&payload[80], "abcdefghijklmnopqrstuvwxyz01", 28), 0);
  EXPECT_EQ(payload[108], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&payload[112])), "BG_ROOM.BMP");
  for (size_t i = 141; i < 176; ++i) ASSERT_EQ(payload[i], 0) << i;
  EXPECT_EQ(payload[181], 0x85);
  EXPECT_EQ(payload[182], 0x34);
  EXPECT_EQ(payload[201], 2);
  EXPECT_EQ(payload[202], 2);
  EXPECT_EQ(payload[203], 3);
  for (size_t i = 208; i < 512; ++i) ASSERT_EQ(payload[i], 0) << i;
  // The last sound record's flag byte is the payload's last byte.
  EXPECT_EQ(payload.back(), savedSoundFlag::Loop);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&payload[stated - 292])), "SONG.MID");
}

// A file put together here from the format's offsets alone.
TEST(SaveSlotFile, ReadsAFileBuiltByteByByte) {
  // A history entry is five 32-bit numbers, the text with its NUL, and 28 bytes for the voice
  // name: 20 + 5 + 1 + 28 = 54 for "hello".
  const size_t historySize = 49 + 5;
  std::vector<uint8_t> payload((1 + 1 + 9) * 512 + 4 + historySize + 297 + 292, 0);
  putBytes(payload, 0, "ID");
  putBytes(payload, 80, "START.TXT");
  put32(payload, 108, 2);
  putBytes(payload, 112, "SKY.JPG");
  put32(payload, 176, 3);
  payload[180] = 1;
  payload[181] = 4;
  put32(payload, 188, 1);
  put32(payload, 192, 1);
  put32(payload, 196, 4);
  payload[200] = 1;
  payload[201] = 1;
  payload[202] = 1;
  payload[203] = 1;
  payload[204] = 2;
  payload[205] = 3;
  payload[206] = 0x10;
  payload[207] = 0x01;
  // The sections follow one another without a table of offsets, so at has to advance by the exact
  // size of each: 512 per variable, 4096 for the page text, then the parts whose length varies.
  size_t at = 512;
  putBytes(payload, at, "x");
  put32(payload, at + 256, 0xFFFFFFFF);
  at += 512;
  putBytes(payload, at, "s");
  putBytes(payload, at + 256, "value");
  at += 512;
  putBytes(payload, at, "<P>page");
  at += 4096;
  putBytes(payload, at, "text");
  at += 4;
  put32(payload, at, 1);
  put32(payload, at + 4, 1);
  put32(payload, at + 8, 2);
  put32(payload, at + 12, 3);
  put32(payload, at + 16, 4);
  putBytes(payload, at + 20, "hello");
  putBytes(payload, at + 26, "VOICE.WAV");
  at += historySize;
  putBytes(payload, at, "girl");
  put32(payload, at + 261, 50);
  put32(payload, at + 265, 60);
  putBytes(payload, at + 269, "GIRL.BMP");
  at += 297;
  putBytes(payload, at, "RAIN.WAV");
  putBytes(payload, at + 28, "rain");
  payload[at + 289] = 70;
  payload[at + 291] = 3;
  ASSERT_EQ(at + 292, payload.size());

  std::vector<uint8_t> packed;
  ASSERT_TRUE(compressBlock(payload.data(), payload.size(), 9, packed));
  std::vector<uint8_t> file(kSaveNoticeText, kSaveNoticeText + 70);
  for (uint8_t b : std::vector<uint8_t>{0xFF, 0xFF, 'T', 't', 0xFF, 0xFF}) file.push_back(b);
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(payload.size() >> (8 * i)));
  file.insert(file.end(), packed.begin(), packed.end());

  SaveSlot slot;
  ASSERT_TRUE(readSlot(file.data(), file.size(), slot));
  EXPECT_EQ(slot.title, "Tt");
  EXPECT_EQ(slot.identity, "ID");
  EXPECT_EQ(slot.scenarioName, "START.TXT");
  EXPECT_EQ(slot.backgroundName, "SKY.JPG");
  EXPECT_EQ(slot.resumeOffset, 3u);
  EXPECT_EQ(slot.blockState, 1);
  EXPECT_EQ(slot.cdState, 4);
  EXPECT_EQ(slot.windowOpen, 1);
  EXPECT_EQ(slot.effectType, 2);
  EXPECT_EQ(slot.effectPower, 3);
  EXPECT_EQ(slot.effectSpeed, 0x0110);
  ASSERT_EQ(slot.numbers.size(), 1u);
  EXPECT_EQ(slot.numbers[0], (std::pair<std::string, int32_t>{"x", -1}));
  ASSERT_EQ(slot.strings.size(), 1u);
  EXPECT_EQ(slot.strings[0], (std::pair<std::string, std::string>{"s", "value"}));
  EXPECT_EQ(slot.pageText, "<P>page");
  EXPECT_EQ(std::string(slot.scenarioText.begin(), slot.scenarioText.end()), "text");
  ASSERT_EQ(slot.history.size(), 1u);
  EXPECT_EQ(slot.history[0].text, "hello");
  EXPECT_EQ(slot.history[0].voice, "VOICE.WAV");
  EXPECT_EQ(slot.history[0].bottom, 4);
  ASSERT_EQ(slot.characters.size(), 1u);
  EXPECT_EQ(slot.characters[0].alias, "girl");
  EXPECT_EQ(slot.characters[0].x, 50);
  EXPECT_EQ(slot.characters[0].width, 60);
  EXPECT_EQ(slot.characters[0].image, "GIRL.BMP");
  ASSERT_EQ(slot.sounds.size(), 1u);
  EXPECT_EQ(slot.sounds[0].name, "RAIN.WAV");
  EXPECT_EQ(slot.sounds[0].channel, "rain");
  EXPECT_EQ(slot.sounds[0].level, 70);
  EXPECT_EQ(slot.sounds[0].flags, 3);
}

// Overlong text is cut to its field and writing still succeeds. The identity keeps 79 of 80 bytes,
// a variable's name or value 255 and the page text 4095, which leaves room for a NUL, while the
// background name uses 28. Of 300 history entries the first 45 are dropped, so entry 45 becomes
// the first and 299 stays last.
TEST(SaveSlotFile, CutsLongFieldsAndKeepsTheNewest255HistoryEntries) {
  SaveSlot slot;
  slot.identity = std::string(100, 'i');
  slot.backgroundName = std::string(40, 'b');
  slot.numbers = {{std::string(300, 'n'), 1}};
  slot.strings = {{"s", std::string(300, 'v')}};
  slot.pageText = std::string(5000, 'p');
  for (int i = 0; i < 300; ++i) slot.history.push_back({0, 0, 0, 0, 0, std::to_string(i), ""});
  std::vector<uint8_t> file;
  ASSERT_TRUE(writeSlot(slot, file));
  SaveSlot back;
  ASSERT_TRUE(readSlot(file.data(), file.size(), back));
  EXPECT_EQ(back.identity, std::string(79, 'i'));
  EXPECT_EQ(back.backgroundName, std::string(28, 'b'));
  EXPECT_EQ(back.numbers[0].first, std::string(255, 'n'));
  EXPECT_EQ(back.strings[0].second, std::string(255, 'v'));
  EXPECT_EQ(back.pageText, std::string(4095, 'p'));
  ASSERT_EQ(back.history.size(), 255u);
  EXPECT_EQ(back.history.front().text, "45");
  EXPECT_EQ(back.history.back().text, "299");

  SaveSlot tooMany;
  // Characters are refused instead of cut: 256 does not fit the one-byte count, which would wrap
  // to 0.
  tooMany.characters.resize(256);
  EXPECT_FALSE(writeSlot(tooMany, file));
  SaveSlot badTitle;
  // A pair inside the title could not be told from the separator that ends it. The literal is
  // split because b is a hex digit and would otherwise join the \xFF escape.
  badTitle.title = "a\xFF\xFF" "b";
  EXPECT_FALSE(writeSlot(badTitle, file));
}

// Every damaged form is refused without reading past the buffer (the sanitizer build checks it).
TEST(SaveSlotFile, RefusesDamagedFiles) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(writeSlot(sampleSlot(), good));
  size_t n = sampleSlot().title.size();
  size_t sizeAt = 74 + n;
  auto withSize = [&](uint32_t size) {
    std::vector<uint8_t> f = good;
    for (int i = 0; i < 4; ++i) f[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
    return f;
  };
  uint32_t stated = good[sizeAt] | (good[sizeAt + 1] << 8) | (good[sizeAt + 2] << 16);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"notice only", std::vector<uint8_t>(good.begin(), good.begin() + 72)},
      {"no second pair", std::vector<uint8_t>(good.begin(), good.begin() + 72 + static_cast<long>(n))},
      {"size cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(sizeAt) + 2)},
      {"stream cut", std::vector<uint8_t>(good.begin(), good.end() - 10)},
      {"size larger than the stream", withSize(stated + 1)},
      {"size smaller than the stream", withSize(stated - 1)},
      {"huge size", withSize(0xFFFFFFF0u)},
  };
  // A payload whose counts lie: more records than it holds, and bytes left over.
  auto withPayload = [&](auto change) {
    // Only the payload is altered: the header comes from the good file, the stated size matches
    // and the zlib check is right. Decompression therefore succeeds, and the record parsing has to
    // refuse. EXPECT_TRUE is used because ASSERT_TRUE returns without a value, which a lambda
    // returning a vector does not allow.
    std::vector<uint8_t> payload;
    EXPECT_TRUE(buildSlotPayload(sampleSlot(), payload));
    change(payload);
    std::vector<uint8_t> packed;
    EXPECT_TRUE(compressBlock(payload.data(), payload.size(), 9, packed));
    std::vector<uint8_t> f(good.begin(), good.begin() + static_cast<long>(sizeAt));
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(payload.size() >> (8 * i)));
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
  };
  cases.push_back({"numeric count too large", withPayload([](std::vector<uint8_t>& p) { p[188] = 200; })});
  // Setting the top byte makes the count 0x80000002. Times 512 in 32-bit arithmetic that wraps to
  // 1024, the size of the two real strings, so the bound must be checked without overflow.
  cases.push_back({"string count huge", withPayload([](std::vector<uint8_t>& p) { p[195] = 0x80; })});
  cases.push_back({"text length huge", withPayload([](std::vector<uint8_t>& p) { p[199] = 0x7F; })});
  cases.push_back({"history count too large", withPayload([](std::vector<uint8_t>& p) { p[202] = 200; })});
  cases.push_back({"character count too large", withPayload([](std::vector<uint8_t>& p) { p[201] = 9; })});
  cases.push_back({"sound count too large", withPayload([](std::vector<uint8_t>& p) { p[203] = 4; })});
  // Two records end inside the payload, but the 292 bytes of the third remain behind them, and
  // leftover bytes are refused too.
  cases.push_back({"sound count too small", withPayload([](std::vector<uint8_t>& p) { p[203] = 2; })});
  // The fill starts at 8241 - 876 - 594 - 59 - 49 + 20 = 6683, so the search for the text's end
  // must stop where the payload does.
  cases.push_back({"history text without end", withPayload([](std::vector<uint8_t>& p) {
                     // From the first entry's text to the end, no NUL is left.
                     std::fill(p.end() - 292 * 3 - 297 * 2 - (49 + 10) - 49 + 20, p.end(), uint8_t('x'));
                   })});
  for (const Case& c : cases) {
    SaveSlot slot;
    EXPECT_FALSE(readSlot(c.bytes.data(), c.bytes.size(), slot)) << c.what;
  }
  SaveSlot slot;
  EXPECT_TRUE(readSlot(good.data(), good.size(), slot)) << "the unchanged file still reads";
}

// readSlotLabelTitle works on the first bytes of a file, here 256. It compares the notice text,
// which readSlot does not insist on, so one flipped bit costs the label but not the load.
TEST(SaveSlotFile, LabelTitleNeedsTheNoticeAndItsSeparator) {
  std::vector<uint8_t> file;
  SaveSlot slot = sampleSlot();
  ASSERT_TRUE(writeSlot(slot, file));
  std::string title;
  EXPECT_TRUE(readSlotLabelTitle(file.data(), 256, title));
  EXPECT_EQ(title, slot.title);

  std::vector<uint8_t> edited = file;
  edited[3] ^= 1;
  EXPECT_FALSE(readSlotLabelTitle(edited.data(), 256, title)) << "an edited notice labels the slot empty";
  SaveSlot loaded;
  EXPECT_TRUE(readSlot(edited.data(), edited.size(), loaded)) << "but the game still loads";
  EXPECT_FALSE(readSlotLabelTitle(file.data(), 71, title));
  // An empty title is a success with an empty string, so a caller must tell an unlabelled slot by
  // the return value, not by the title.
  slot.title.clear();
  ASSERT_TRUE(writeSlot(slot, file));
  EXPECT_TRUE(readSlotLabelTitle(file.data(), 256, title));
  EXPECT_EQ(title, "");
}

}  // namespace
