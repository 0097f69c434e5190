// The patch data behind the tool: what the builder lays out the reader gives back field for field,
// and a patch that lies about any count, length or offset is refused before anything is used.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/storage/little_endian.h"
#include "patcher/patch_builder.h"
#include "patcher/patch_data.h"
#include "tests/patcher/patch_test_support.h"

namespace {


// Fills every part of the layout: two removal names, two added entries and both whole files, with
// one note empty. The tests below compute byte positions from these sizes, so changing a name or a
// count here moves what they expect.
PatchBuildInput sampleInput() {
  PatchBuildInput input;
  input.version = 6;
  input.registrySubkey = "\\Test\\Game";
  input.targetName = "GAME.DAT";
  input.finishTime = 0x01D9'1234'5678'9ABCull;
  input.description = sjis("修正パッチ");
  input.notes = {sjis("バージョン1.31"), "", sjis("適用済")};
  input.removalNames = {"OLD.TXT", "GONE.BMP"};
  // Eleven packed bytes that unpack to three. Both entries share them, and the tests below use
  // both numbers.
  std::vector<uint8_t> zlibOfAbc = {0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
  input.added = {{"NEW.TXT", 3, zlibOfAbc}, {"MORE.TXT", 3, zlibOfAbc}};
  input.wholeFiles = {{"nvq.ini", 0x01D9'0000'0000'0001ull, bytesOf("[GameData]\r\n")},
                      {"SUB\\exe.bin", 0x01D9'0000'0000'0002ull, std::vector<uint8_t>(5000, 7)}};
  return input;
}

// What one reading of a tool gave, together with the tool's bytes, so that a test can open a fresh
// stream on them and follow the positions in `patch`.
struct ReadBack {
  PatchReadStatus status;
  PatchData patch;
  std::string problem;
  std::string bytes;
};

ReadBack readBack(const std::vector<uint8_t>& tool) {
  ReadBack r;
  r.bytes.assign(tool.begin(), tool.end());
  std::istringstream in(r.bytes);
  r.status = readPatchData(in, tool.size(), r.patch, r.problem);
  return r;
}

TEST(PatchData, TheReaderGivesBackWhatTheBuilderLaidOut) {
  PatchBuildInput input = sampleInput();
  std::vector<uint8_t> tool = patch_test::toolWithPatch(input);
  ReadBack r = readBack(tool);
  ASSERT_EQ(r.status, PatchReadStatus::ok) << r.problem;
  const PatchData& p = r.patch;
  EXPECT_EQ(p.start, patch_test::toolImage().size()) << "the patch data begins right behind the image";
  // Nothing may lie between the data and the trailer or behind it: start, length and trailer
  // together make up the whole tool.
  EXPECT_EQ(p.start + p.length + kPatchMagicBytes, tool.size());
  EXPECT_EQ(p.version, 6);
  EXPECT_EQ(p.registrySubkey, "\\Test\\Game");
  EXPECT_EQ(p.targetName, "GAME.DAT");
  EXPECT_EQ(p.finishTime, input.finishTime);
  EXPECT_EQ(p.description, input.description);
  EXPECT_EQ(p.notes, input.notes);
  EXPECT_EQ(p.removalNames, input.removalNames);
  ASSERT_EQ(p.added.size(), 2u);
  EXPECT_EQ(p.added[1].name, "MORE.TXT");
  EXPECT_EQ(p.added[1].unpacked, 3u);
  EXPECT_EQ(p.added[1].packed, 11u);
  // A block is two 32-bit sizes, unpacked then packed, followed by the packed bytes, so the second
  // begins 8 + 11 = 19 bytes after the first. These offsets count from the start of the patch
  // data.
  EXPECT_EQ(p.added[1].offset, p.added[0].offset + 8 + 11) << "the blocks lie one after another";
  ASSERT_EQ(p.wholeFiles.size(), 2u);
  EXPECT_EQ(p.wholeFiles[1].path, "SUB\\exe.bin");
  EXPECT_EQ(p.wholeFiles[1].time, input.wholeFiles[1].time);
  EXPECT_EQ(p.wholeFiles[1].unpacked, 5000u);

  std::istringstream in(r.bytes);
  std::string problem;
  EXPECT_TRUE(checkPatchStreams(in, p, problem)) << problem;
  std::string inflated;
  EXPECT_TRUE(inflatePatchStream(in, p.wholeFiles[0].packedAt, p.wholeFiles[0].packed, p.wholeFiles[0].unpacked,
                                 [&](const uint8_t* data, size_t size) {
                                   // Appending keeps the result right whether the content arrives
                                   // in one piece or in several; returning true asks for the next
                                   // one.
                                   inflated.append(reinterpret_cast<const char*>(data), size);
                                   return true;
                                 }));
  EXPECT_EQ(inflated, "[GameData]\r\n");
}

TEST(PatchData, WithoutAddedEntriesTheFirstWholeFileFollowsTheRemovalNames) {
  PatchBuildInput input = sampleInput();
  input.added.clear();
  input.wholeFiles.resize(1);
  ReadBack r = readBack(patch_test::toolWithPatch(input));
  ASSERT_EQ(r.status, PatchReadStatus::ok) << r.problem;
  // version, two texts, four counts, the time, four notes, the removal names, then the record.
  size_t header = 1 + input.registrySubkey.size() + 1 + input.targetName.size() + 1 + 16 + 8;
  for (const std::string& note : {input.description, input.notes[0], input.notes[1], input.notes[2]})
    header += 4 + note.size();
  // A removal name takes a fixed 28 bytes whatever its length, so the two names take 56. With no
  // added entries there is neither a table nor a block between them and the record.
  size_t recordStart = header + 2 * 28;
  // The record is the path with its zero, 8 bytes, then the 64-bit time and the two 32-bit sizes.
  // Unlike an added entry's offset, packedAt counts from the start of the tool, hence the added
  // start.
  EXPECT_EQ(r.patch.wholeFiles[0].packedAt, r.patch.start + recordStart + sizeof "nvq.ini" + 16);
}

TEST(PatchData, AToolWithoutTheTrailerHoldsNoPatch) {
  EXPECT_EQ(readBack(patch_test::toolImage()).status, PatchReadStatus::noPatch);
  // Shorter than the trailer itself, so the reader must cope with a file in which there is no room
  // to look for one.
  EXPECT_EQ(readBack({'N', 'V', 'Q'}).status, PatchReadStatus::noPatch);
  std::vector<uint8_t> tool = patch_test::toolWithPatch(sampleInput());
  tool.back() = 'X';
  EXPECT_EQ(readBack(tool).status, PatchReadStatus::noPatch);
}

TEST(PatchData, APatchThatLiesAboutACountALengthOrAnOffsetIsRefused) {
  const std::vector<uint8_t> good = patch_test::toolWithPatch(sampleInput());
  ReadBack r = readBack(good);
  ASSERT_EQ(r.status, PatchReadStatus::ok);
  const PatchData& p = r.patch;
  const size_t start = p.start;
  // sizeof counts the terminating zero, so the counts begin 1 + 11 + 9 = 21 bytes into the data.
  // R, A, F1 and F2 follow at steps of 4.
  const size_t counts = start + 1 + sizeof "\\Test\\Game" + sizeof "GAME.DAT";  // R, A, F1, F2
  const size_t description = counts + 16 + 8;
  // The table of added entries ends where the first block begins, so its start is found by going
  // back two rows from there.
  const size_t table = start + p.added[0].offset - 2 * kPatchAddedEntryBytes;
  const size_t size = good.size();
  struct Lie {
    const char* what;
    size_t at;
    uint32_t value;
  } lies[] = {
      {"a length past the start of the file", size - 12, static_cast<uint32_t>(size)},
      {"a length of nothing", size - 12, 0},
      {"more removal names than the data holds", counts, 0x08000000},
      {"more added entries than the data holds", counts + 4, 0x04000000},
      {"a description over 255 bytes", description, 256},
      {"an added entry that starts inside the one before", table + 32 + 28, p.added[1].offset - 1},
      {"an added entry's offset far past the end", table + 28, 0xFFFFFF00},
      {"an added entry's data past the end", start + p.added[1].offset + 4, 0x7FFFFFFF},
      {"a whole file's data past the end", static_cast<size_t>(p.wholeFiles[1].packedAt - 4), 0x7FFFFFFF},
  };
  for (const Lie& lie : lies) {
    std::vector<uint8_t> tool = good;
    putU32(tool.data() + lie.at, lie.value);
    ReadBack lied = readBack(tool);
    EXPECT_EQ(lied.status, PatchReadStatus::broken) << lie.what;
    EXPECT_FALSE(lied.problem.empty()) << lie.what << ": the refusal says why";
  }

  // A flag for a record with nothing behind it.
  PatchBuildInput one = sampleInput();
  one.wholeFiles.resize(1);
  std::vector<uint8_t> tool = patch_test::toolWithPatch(one);
  ReadBack oneRecord = readBack(tool);
  // F2 is the fourth count, 12 bytes after R. Dropping the second record leaves the header
  // unchanged, so the distance found above still holds in this tool.
  putU32(tool.data() + oneRecord.patch.start + (counts - start) + 12, 1);
  EXPECT_EQ(readBack(tool).status, PatchReadStatus::broken) << "F2 set with no second record";
}

// The reader checks only that sizes and positions fit; whether a stream unpacks to its stated size
// shows when checkPatchStreams inflates it. Each damage here must pass the first check and fail
// the second.
TEST(PatchData, BrokenStreamsAreFoundBeforeAnythingIsWritten) {
  const std::vector<uint8_t> good = patch_test::toolWithPatch(sampleInput());
  const PatchData p = readBack(good).patch;
  struct Damage {
    const char* what;
    size_t at;
    bool word;
    uint32_t value;
  } damages[] = {
      {"a flipped byte in an added entry's stream", static_cast<size_t>(p.added[0].packedAt + 3), false, 0x55},
      {"an added entry's unpacked size too small", static_cast<size_t>(p.added[1].packedAt - 8), true, 2},
      {"an added entry's unpacked size too large", static_cast<size_t>(p.added[1].packedAt - 8), true, 4},
      {"a whole file's unpacked size wrong", static_cast<size_t>(p.wholeFiles[1].packedAt - 8), true, 4999},
  };
  for (const Damage& damage : damages) {
    std::vector<uint8_t> tool = good;
    if (damage.word) {
      putU32(tool.data() + damage.at, damage.value);
    } else {
      // XOR with a value other than zero changes the byte whatever it held, so the damage cannot
      // turn out to be no change.
      tool[damage.at] ^= static_cast<uint8_t>(damage.value);
    }
    ReadBack r = readBack(tool);
    ASSERT_EQ(r.status, PatchReadStatus::ok) << damage.what << ": sizes that fit pass the first reading";
    std::istringstream in(r.bytes);
    std::string problem;
    EXPECT_FALSE(checkPatchStreams(in, r.patch, problem)) << damage.what;
    EXPECT_FALSE(problem.empty());
  }
}

TEST(PatchData, FileTimesConvertBothWays) {
  EXPECT_EQ(unixNanosecondsOf(116444736000000000ull), 0);
  EXPECT_EQ(unixNanosecondsOf(116444736000000001ull), 100);
  // File times count units of 100 nanoseconds: 1700000000 seconds are 17000000000000000 units and
  // the 500 nanoseconds are 5 more, on top of the value that stands for 1970.
  EXPECT_EQ(patchFileTimeOf(int64_t{1700000000} * 1000000000 + 500), 116444736000000000ull + 17000000000000000ull + 5);
}

}  // namespace
