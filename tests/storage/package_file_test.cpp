/*
 * Builds packages in memory, reads them back, then changes single fields or bytes to see what the
 * reader refuses. The tests depend on the layout: banner, two line feeds, a version byte, a 32-bit
 * entry count, four notes with a length before each, the directory, and then the entries, which
 * begin with their unpacked and packed sizes. readDirectory supplies the offsets that readEntry
 * needs, so a valid directory is read before entries are read or broken. The last test turns to
 * the writer, which must refuse input that the reader could not return unchanged.
 */
#include "engine/storage/package_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "engine/storage/package_writer.h"
#include "tests/storage/storage_test_support.h"

namespace {

using storage_test::makePackage;

// The bytes go into the string as a range, so NULs inside the package survive. The size is passed
// separately, which gives the reader a bound to check the header fields against.
PackageReadStatus readDirectory(const std::vector<uint8_t>& file, PackageDirectory& directory) {
  std::istringstream in(std::string(file.begin(), file.end()));
  return readPackageDirectory(in, file.size(), directory);
}

// Opens a new stream for each call, so no read position or error state carries over from an
// earlier read. The offset counts from the start of the package, and a refused entry comes back as
// null.
std::unique_ptr<ResourceBlock> readEntry(const std::vector<uint8_t>& file, uint32_t offset) {
  std::istringstream in(std::string(file.begin(), file.end()));
  return readPackageEntry(in, file.size(), offset);
}

// Stores the lowest byte first: 0x10000000 becomes 00 00 00 10. Nothing is inserted or checked, so
// the four bytes from at must already exist in file.
void putWord(std::vector<uint8_t>& file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the directory starts in a package built with the given banner and notes.
size_t directoryStart(const PackageBuildOptions& options) {
  // The banner is followed by two line feeds, one version byte and four count bytes; each note
  // then adds a four-byte length and its text. An empty banner with four empty notes gives 2 + 1 +
  // 4 + 16 = 23.
  size_t at = options.banner.size() + 2 + 1 + 4;
  for (const std::string& note : options.notes) at += 4 + note.size();
  return at;
}

TEST(PackageFile, ReadsWhatTheWriterBuilt) {
  PackageBuildOptions options;
  options.banner = "NVQ package\r\nmade for tests";
  options.notes = {"first", "", "third note", "4"};
  // Exactly fills the 28-byte name field, so the reader has to stop at the field's end without
  // finding a terminator.
  std::string fullName(28, 'Q');
  auto file = makePackage({{"bg01.jpg", "jpeg bytes"}, {fullName, "twenty-eight"}, {"empty.txt", ""}}, options);

  PackageDirectory directory;
  ASSERT_EQ(readDirectory(file, directory), PackageReadStatus::ok);
  EXPECT_EQ(directory.version, 6);
  EXPECT_EQ(directory.notes, options.notes) << "the empty note stays empty";
  ASSERT_EQ(directory.entries.size(), 3u);
  EXPECT_EQ(directory.entries[0].name, "BG01.JPG") << "stored upper-cased";
  EXPECT_EQ(directory.entries[1].name, fullName) << "a 28-byte name has no terminator";
  EXPECT_EQ(directory.entries[2].name, "EMPTY.TXT");

  const std::string expected[] = {"jpeg bytes", "twenty-eight", ""};
  for (size_t i = 0; i < 3; ++i) {
    auto block = readEntry(file, directory.entries[i].offset);
    ASSERT_NE(block, nullptr) << i;
    EXPECT_EQ(storage_test::textOf(*block), expected[i]);
    // Must hold before the next line may index the byte behind the data, which also applies to the
    // empty entry.
    ASSERT_GT(block->bytes.size(), block->size);
    EXPECT_EQ(block->bytes[block->size], 0) << "a NUL follows the data";
  }
}

TEST(PackageFile, NamesAreStoredComplementedWithFillerIgnoredAfterTheTerminator) {
  PackageBuildOptions options;
  auto file = makePackage({{"ab.txt", "x"}}, options);
  size_t at = directoryStart(options);
  // Complementing turns 'A' (0x41) into 0xBE. AB.TXT fills bytes 0 to 5, and the terminator at
  // byte 6 is a complemented zero, 0xFF, the same as the filler behind it.
  EXPECT_EQ(file[at], static_cast<uint8_t>(~'A'));
  EXPECT_EQ(file[at + 5], static_cast<uint8_t>(~'T'));
  for (size_t i = 6; i < 28; ++i) EXPECT_EQ(file[at + i], 0xFF) << "terminator and filler at " << i;

  // Other writers leave other bytes behind the terminator; readers stop at it.
  for (size_t i = 7; i < 28; ++i) file[at + i] = static_cast<uint8_t>(i * 37);
  PackageDirectory directory;
  ASSERT_EQ(readDirectory(file, directory), PackageReadStatus::ok);
  EXPECT_EQ(directory.entries[0].name, "AB.TXT");
}

TEST(PackageFile, BannerEndsOnlyAtTwoLineFeedsInARow) {
  // "\r\n\r\n" is not an empty line for the reader: were it taken as the end, "m" would be read as
  // the version byte and the package refused.
  PackageBuildOptions options;
  options.banner = "title\r\n\r\nmore text";
  auto file = makePackage({{"A.TXT", "a"}}, options);
  PackageDirectory directory;
  ASSERT_EQ(readDirectory(file, directory), PackageReadStatus::ok);
  EXPECT_EQ(directory.entries.size(), 1u);

  // Has line feeds in plenty but no two next to each other, since a carriage return or text always
  // stands between them. The reader therefore reaches the end without finding where the banner
  // stops.
  std::vector<uint8_t> noEnd = bytesOf("banner\r\n\r\nwithout\nan end\n");
  EXPECT_EQ(readDirectory(noEnd, directory), PackageReadStatus::noBanner);
  EXPECT_EQ(readDirectory({}, directory), PackageReadStatus::noBanner);
}

TEST(PackageFile, VersionOtherThanSixIsRefused) {
  PackageDirectory directory;
  // Takes the neighbours of version 6 and both ends of the byte's range. The version found is
  // stored even when the package is refused, so a caller can still report it, but no entries are.
  for (auto [version, status] : {std::pair{5, PackageReadStatus::oldVersion}, std::pair{0, PackageReadStatus::oldVersion},
                                 std::pair{7, PackageReadStatus::newVersion}, std::pair{255, PackageReadStatus::newVersion}}) {
    PackageBuildOptions options;
    options.version = static_cast<uint8_t>(version);
    EXPECT_EQ(readDirectory(makePackage({{"A.TXT", "a"}}, options), directory), status) << version;
    EXPECT_EQ(directory.version, version);
    EXPECT_TRUE(directory.entries.empty());
  }
}

TEST(PackageFile, EveryTruncationFailsCleanly) {
  PackageBuildOptions options;
  options.banner = "b";
  options.notes = {"n1", "n2", "", "n4"};
  auto file = makePackage({{"ONE.TXT", std::string(300, 'o')}, {"TWO.TXT", "second entry"}}, options);
  PackageDirectory whole;
  ASSERT_EQ(readDirectory(file, whole), PackageReadStatus::ok);
  // The first length at which the whole directory is present. Any shorter cut loses part of the
  // header and must fail; from here on the directory reads well, because its status says nothing
  // about whether the entries' data is complete.
  size_t headerEnd = directoryStart(options) + 2 * kPackageDirectoryEntryBytes;

  for (size_t length = 0; length < file.size(); ++length) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(length));
    PackageDirectory directory;
    PackageReadStatus status = readDirectory(cut, directory);
    if (length < headerEnd) {
      EXPECT_NE(status, PackageReadStatus::ok) << "cut at " << length;
      continue;
    }
    ASSERT_EQ(status, PackageReadStatus::ok) << "cut at " << length;
    // The last entry lies at the end of the file, so it is always cut short.
    EXPECT_EQ(readEntry(cut, whole.entries[1].offset), nullptr) << "cut at " << length;
  }
}

TEST(PackageFile, LyingHeaderFieldsAreRefused) {
  PackageBuildOptions options;
  auto file = makePackage({{"A.TXT", "some text that is long enough to compress"}}, options);
  // Skips the banner, its two line feeds and the version byte to reach the entry count. The first
  // note's length comes four bytes later.
  size_t countAt = options.banner.size() + 3;
  size_t firstNote = countAt + 4;
  PackageDirectory directory;

  auto hugeCount = file;
  // Claims 268,435,456 entries, far more than a file of this size can hold.
  putWord(hugeCount, countAt, 0x10000000);
  EXPECT_EQ(readDirectory(hugeCount, directory), PackageReadStatus::truncated) << "directory past the end";

  auto longNote = file;
  // One over the limit of 255, so the note is refused for its length alone, whatever the file
  // contains.
  putWord(longNote, firstNote, 256);
  EXPECT_EQ(readDirectory(longNote, directory), PackageReadStatus::noteTooLong);

  auto noteOutside = file;
  // 255 is a permitted length, so this time the file's end has to catch it: after the cut 40 bytes
  // remain from the length field on, just 36 of them for text.
  putWord(noteOutside, firstNote, 255);
  auto shortFile = std::vector<uint8_t>(noteOutside.begin(), noteOutside.begin() + static_cast<long>(firstNote) + 40);
  EXPECT_EQ(readDirectory(shortFile, directory), PackageReadStatus::truncated) << "note past the end";
}

TEST(PackageFile, LyingEntryFieldsAndBrokenStreamsGiveNothing) {
  const std::string text = "the text of the only entry, long enough for a real stream";
  auto file = makePackage({{"A.TXT", text}});
  PackageDirectory directory;
  ASSERT_EQ(readDirectory(file, directory), PackageReadStatus::ok);
  uint32_t offset = directory.entries[0].offset;
  // The single entry reaches to the end of the file, so what is left after its two four-byte sizes
  // is the packed stream.
  uint32_t packed = static_cast<uint32_t>(file.size() - offset - 8);
  ASSERT_NE(readEntry(file, offset), nullptr);

  // Offset addresses the unpacked size and offset + 4 the packed size. The wrapping case matters
  // for 32-bit sums: 8 + 0xFFFFFFF8 is 0, so the end of the entry would seem to lie at its start
  // and pass a simple range check.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"unpacked size larger than the stream", offset, static_cast<uint32_t>(text.size() + 1)},
      {"unpacked size smaller than the stream", offset, static_cast<uint32_t>(text.size() - 1)},
      {"unpacked size no stream can reach", offset, 0xFFFFFFFFu},
      {"packed size past the end", offset + 4, packed + 1},
      {"packed size wrapping around", offset + 4, 0xFFFFFFF8u},
      {"packed size cutting the stream", offset + 4, packed - 4},
  };
  for (const Case& c : cases) {
    auto broken = file;
    putWord(broken, c.at, c.value);
    EXPECT_EQ(readEntry(broken, offset), nullptr) << c.what;
  }
  // Seven bytes are left at this offset, one too few for the two sizes.
  EXPECT_EQ(readEntry(file, static_cast<uint32_t>(file.size() - 7)), nullptr) << "offset at the very end";
  EXPECT_EQ(readEntry(file, 0xFFFFFFFFu), nullptr) << "offset past the end";

  auto badStream = file;
  // Flips bits in the middle of the stream, behind the two sizes. They stay true, so the damage
  // has to be noticed while unpacking.
  badStream[offset + 8 + packed / 2] ^= 0xA5;
  EXPECT_EQ(readEntry(badStream, offset), nullptr) << "damaged stream";
}

TEST(PackageWriter, RefusesWhatTheReaderCouldNotTakeBack) {
  struct Case {
    const char* what;
    std::vector<PackageSourceEntry> entries;
    PackageBuildOptions options;
  };
  PackageBuildOptions longNote;
  longNote.notes[2] = std::string(256, 'n');
  PackageBuildOptions emptyLine;
  // The reader would end this banner after "one" and take the "t" of "two" for the version byte.
  emptyLine.banner = "one\n\ntwo";
  PackageBuildOptions trailingLineFeed;
  // With the two line feeds that close the banner this makes three in a row. The reader would stop
  // after the second and read the third, value 10, as the version.
  trailingLineFeed.banner = "one\n";
  std::vector<Case> cases = {
      {"a name over 28 bytes", {{std::string(29, 'A'), {}}}, {}},
      {"an empty name", {{"", {}}}, {}},
      {"a NUL in a name", {{std::string("A\0B", 3), {}}}, {}},
      {"names equal after upper-casing", {{"a.txt", {}}, {"A.TXT", {}}}, {}},
      {"a note over 255 bytes", {}, longNote},
      {"an empty line in the banner", {}, emptyLine},
      {"a banner ending in a line feed", {}, trailingLineFeed},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(buildPackage(c.entries, c.options, out, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  PackageBuildOptions limits;
  // Goes right up to both limits, a 255-byte note and a 28-byte name, so a check that is off by
  // one shows here.
  limits.notes[0] = std::string(255, 'n');
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(buildPackage({{std::string(28, 'A'), {}}}, limits, out, error)) << "the limits themselves are fine";
}

}  // namespace
