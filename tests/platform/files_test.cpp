/*
 * Runs the platform file functions against real files, links and FIFOs in the folder that a
 * GameFixture supplies. A test builds its tree with touch and the filesystem calls, hands over a
 * game-style name or a direct path, then compares the resolved path, the bytes read or what is
 * left on disk. The GameLinks tests run once for each way of resolving links; the switch between
 * the two lives outside the fixture, so it is set before and put back after each of them. The
 * later tests cover whole reads, replacing writes, appends, logs and seekable streams.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;
using platform::resolveGamePath;
using platform::resolveGamePathForWrite;

namespace {

// The parent folders come first because an ofstream does not create them. The temporary stream
// dies at the end of its statement, so the text is flushed and the file closed before a test looks
// at it. An existing file is emptied first.
void touch(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(GamePath, FindsFilesWhateverTheCaseAndSeparator) {
  GameFixture game;
  touch(game.dir() / "grd" / "Bg01.jpg");
  fs::path expected = game.dir() / "grd" / "Bg01.jpg";
  // The spellings mix letter case, both separators and "." components, which must drop out of the
  // walk. The result is compared with the spelling on disk, so handing back the caller's own case
  // would fail.
  for (const char* name : {"GRD\\BG01.JPG", "grd/bg01.jpg", "Grd\\bG01.Jpg", ".\\GRD\\BG01.JPG", "GRD/.\\Bg01.jpg"}) {
    auto found = resolveGamePath(game.dir(), name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(*found, expected) << name;
  }
  EXPECT_FALSE(resolveGamePath(game.dir(), "GRD\\BG02.JPG"));
  EXPECT_FALSE(resolveGamePath(game.dir(), "GRD\\BG01.JPG\\X")) << "a file is no folder";
}

TEST(GamePath, MatchesShiftJisNamesAgainstUtf8NamesOnDisk) {
  GameFixture game;
  // "表" and "ソ" end in 0x5C, the byte of "\": it must not split the name.
  touch(game.dir() / "MES" / "表示テスト.txt");
  touch(game.dir() / "ソフト" / "a.txt");
  touch(game.dir() / "ＡＢＣ.txt");

  // In Shift-JIS 表 is the bytes 0x95 0x5C, so this name holds 0x5C twice: once as the separator
  // after "mes" and once as the second half of a character. Only a walk by whole characters tells
  // them apart.
  auto scenario = resolveGamePath(game.dir(), sjis("mes\\表示テスト.TXT"));
  ASSERT_TRUE(scenario);
  EXPECT_EQ(*scenario, game.dir() / "MES" / "表示テスト.txt");
  auto inFolder = resolveGamePath(game.dir(), sjis("ソフト\\A.TXT"));
  ASSERT_TRUE(inFolder);
  EXPECT_EQ(*inFolder, game.dir() / "ソフト" / "a.txt");
  // Folding ASCII letters alone does not match these: Ａ is 0x82 0x60 and ａ is 0x82 0x81 in
  // Shift-JIS.
  auto wide = resolveGamePath(game.dir(), sjis("ａｂｃ.TXT"));
  ASSERT_TRUE(wide) << "full-width letters compare without case as well";
  EXPECT_EQ(*wide, game.dir() / "ＡＢＣ.txt");
}

TEST(GamePath, RefusesNamesThatLeaveTheFolderOrNameNothing) {
  GameFixture game;
  // The base is one level below the fixture's folder so that ".." leads to a file that exists.
  // "a\..\..\secret.txt" steps from a to inst, then to the fixture's folder, where secret.txt
  // lies, so its refusal cannot come from a missing file.
  fs::path base = game.dir() / "inst";
  touch(base / "a" / "x.txt");
  touch(game.dir() / "secret.txt");
  ASSERT_TRUE(resolveGamePath(base, "A\\X.TXT")) << "the folder itself must work for the table to mean anything";

  // Besides climbing and absolute names, the table holds drive prefixes, an empty component, a
  // trailing separator, a stream suffix and an embedded NUL. The explicit length 8 keeps that NUL
  // in the string; cut at it, the name would be the valid "a\x.txt".
  const std::string refused[] = {
      "..\\secret.txt", "a\\..\\..\\secret.txt", "a/../../secret.txt", "\\secret.txt", "/secret.txt",
      "C:\\secret.txt", "C:secret.txt", "a\\\\x.txt", "a\\", "", ".", "a\\x.txt:stream",
      std::string("a\\x.txt\0", 8), "..",
  };
  for (const std::string& name : refused) {
    EXPECT_FALSE(resolveGamePath(base, name)) << name;
    EXPECT_FALSE(resolveGamePathForWrite(base, name)) << name;
  }
}

TEST(GamePath, WriteNamesMayBeNewButTheirFoldersMustExist) {
  GameFixture game;
  touch(game.dir() / "Save" / "Save01.dat");
  auto existing = resolveGamePathForWrite(game.dir(), "SAVE\\SAVE01.DAT");
  ASSERT_TRUE(existing);
  EXPECT_EQ(*existing, game.dir() / "Save" / "Save01.dat") << "an existing file keeps its own case";
  // The folder takes its case from the disk, "Save", while the new last component keeps the
  // caller's case, ".DAT", and is converted to UTF-8.
  auto fresh = resolveGamePathForWrite(game.dir(), sjis("save\\記録02.DAT"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, game.dir() / "Save" / "記録02.DAT");
  EXPECT_FALSE(resolveGamePathForWrite(game.dir(), "NOPE\\SAVE01.DAT"));
}

// Both ways of keeping a walk below the install folder: the kernel's, and the component walk
// with real-path checks used where the kernel lacks it.
class GameLinks : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::useKernelBeneathResolution(GetParam()); }
  // The switch outlives the fixture object, so without this the tests that run after the false
  // parameter would keep using the component walk.
  void TearDown() override { platform::useKernelBeneathResolution(true); }
};

// Turns a refusal into a text of its own, so that one table column can hold either the expected
// contents or the refusal. No test file may therefore contain exactly "<refused>".
std::string gameFileText(const fs::path& base, const std::string& name) {
  std::vector<uint8_t> data;
  if (!platform::readGameFile(base, name, data)) return "<refused>";
  return std::string(data.begin(), data.end());
}

TEST_P(GameLinks, LinksOutOfTheFolderAreRefusedLinksWithinItFollowed) {
  GameFixture game;
  fs::path base = game.dir() / "inst";
  touch(game.dir() / "outside" / "START.TXT", "outside scenario");
  // "instead" begins with "inst", so a check that only compared the real path's leading characters
  // with the base would take this file for one inside it. The comparison has to end at a component
  // boundary.
  touch(game.dir() / "instead" / "X.TXT", "a sibling whose name starts like the folder");
  touch(base / "MES" / "START.TXT", "inside scenario");
  touch(base / "A.TXT", "inside");
  fs::create_directory_symlink(game.dir() / "outside", base / "GRD");
  // A relative target is resolved from the link's own folder: MES, then inst, then the fixture's
  // folder, then outside.
  fs::create_symlink("../../outside/START.TXT", base / "MES" / "OUT.TXT");
  fs::create_symlink(game.dir() / "instead" / "X.TXT", base / "MES" / "SIBLING.TXT");
  fs::create_symlink("/etc/passwd", base / "PASSWD");
  // A ".." is refused in a requested name but allowed in a link's target as long as the result
  // stays inside: from MES this one reaches A.TXT in the base.
  fs::create_symlink("../A.TXT", base / "MES" / "IN.TXT");
  fs::create_directory_symlink("MES", base / "SCENES");
  // The two links point at each other, so following them never ends; the lookup must give up and
  // refuse.
  fs::create_symlink("LOOP2", base / "LOOP1");
  fs::create_symlink("LOOP1", base / "LOOP2");

  const std::pair<const char*, const char*> cases[] = {
      {"MES\\START.TXT", "inside scenario"},   {"mes\\in.txt", "inside"},
      {"SCENES\\START.TXT", "inside scenario"}, {"GRD\\START.TXT", "<refused>"},
      {"MES\\OUT.TXT", "<refused>"},           {"MES\\SIBLING.TXT", "<refused>"},
      {"PASSWD", "<refused>"},                  {"LOOP1", "<refused>"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(gameFileText(base, name), expected) << name;
    EXPECT_EQ(resolveGamePath(base, name).has_value(), std::string(expected) != "<refused>") << name;
    EXPECT_EQ(platform::resolveGameFile(base, name).has_value(), std::string(expected) != "<refused>") << name;
  }
  EXPECT_FALSE(resolveGamePathForWrite(base, "GRD\\NEW.DAT")) << "nothing is written through a link out";
}

TEST_P(GameLinks, OnlyRegularFilesAreReadAndAFifoIsRefusedAtOnce) {
  GameFixture game;
  touch(game.dir() / "GRD" / "BG.JPG", "jpeg");
  ASSERT_EQ(::mkfifo((game.dir() / "GRD" / "FIFO.JPG").c_str(), 0600), 0);
  EXPECT_EQ(gameFileText(game.dir(), "GRD\\BG.JPG"), "jpeg");
  EXPECT_EQ(gameFileText(game.dir(), "GRD"), "<refused>") << "a folder is no file";
  // For the libraries that open a file by its path: the path of a regular file only.
  EXPECT_EQ(platform::resolveGameFile(game.dir(), "grd\\bg.jpg"), game.dir() / "GRD" / "BG.JPG");
  EXPECT_FALSE(platform::resolveGameFile(game.dir(), "GRD\\FIFO.JPG"));
  EXPECT_FALSE(platform::resolveGameFile(game.dir(), "GRD"));

  for (bool byName : {true, false}) {
    // Opening a FIFO for reading normally blocks until a writer comes, so the read runs on its own
    // thread and is given five seconds. The future from std::async waits for its task when
    // destroyed, so a stuck reader would hang the test itself.
    auto reading = std::async(std::launch::async, [&] {
      std::vector<uint8_t> data;
      return byName ? platform::readGameFile(game.dir(), "grd\\fifo.jpg", data)
                    : platform::readWholeFile(game.dir() / "GRD" / "FIFO.JPG", data);
    });
    bool answered = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!answered) {  // free the blocked reader so that the test fails instead of hanging
      // A non-blocking open for writing fails at once if no reader is there, so this cannot hang
      // in turn. Opening and closing the write end lets a blocked reader go on and see the end of
      // the data.
      int writer = ::open((game.dir() / "GRD" / "FIFO.JPG").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(answered) << "the read waited for a writer of the FIFO";
    EXPECT_FALSE(reading.get()) << "a FIFO is no file";
  }
}

INSTANTIATE_TEST_SUITE_P(Resolution, GameLinks, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "Kernel" : "RealPathChecks";
                         });

TEST(WholeFile, AppendsZeroBytesAndRefusesFolders) {
  GameFixture game;
  touch(game.dir() / "t.txt", "abc");
  std::vector<uint8_t> data;
  // The last argument is the number of zero bytes put after the contents: three bytes read plus
  // two gives five.
  ASSERT_TRUE(platform::readWholeFile(game.dir() / "t.txt", data, 2));
  EXPECT_EQ(data, (std::vector<uint8_t>{'a', 'b', 'c', 0, 0}));
  EXPECT_FALSE(platform::readWholeFile(game.dir(), data));
  EXPECT_FALSE(platform::readWholeFile(game.dir() / "missing", data));
}

TEST(SafeWrite, ReplacesTheFileKeepsItsModeAndLeavesNoTemporary) {
  GameFixture game;
  fs::path target = game.dir() / "SAVE00.DAT";
  // The old text is longer than the new one, so a write that did not replace the whole file would
  // leave a visible tail.
  touch(target, "old contents");
  ::chmod(target.c_str(), 0640);
  const std::string data = "new";
  ASSERT_TRUE(platform::writeFileSafely(target, data.data(), data.size(), "NVQSAVE.TMP"));
  EXPECT_EQ(readText(target), "new");
  EXPECT_FALSE(fs::exists(game.dir() / "NVQSAVE.TMP"));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SafeWrite, NeverWritesThroughALinkAtTheTemporaryName) {
  GameFixture game;
  touch(game.dir() / "victim.txt", "keep");
  fs::create_directories(game.dir() / "inst");
  // The link occupies the temporary name before the write starts. Opening that name in the
  // ordinary way would follow it and put "slot" into victim.txt; the write must still succeed
  // without doing so.
  fs::create_symlink(game.dir() / "victim.txt", game.dir() / "inst" / "NVQSAVE.TMP");
  const std::string data = "slot";
  ASSERT_TRUE(platform::writeFileSafely(game.dir() / "inst" / "SAVE01.DAT", data.data(), data.size(), "NVQSAVE.TMP"));
  EXPECT_EQ(readText(game.dir() / "victim.txt"), "keep");
  EXPECT_EQ(readText(game.dir() / "inst" / "SAVE01.DAT"), "slot");
}

TEST(SafeWrite, FailsWhenTheFolderIsMissing) {
  GameFixture game;
  EXPECT_FALSE(platform::writeFileSafely(game.dir() / "none" / "a.dat", "x", 1, "a.tmp"));
}

// The game's folder may hold anything under the name of a report the engine appends to: a link
// to another file is never written through, and a FIFO is refused without waiting for a reader.
TEST(Append, AddsToARegularFileOnlyNeverThroughALink) {
  GameFixture game;
  fs::path report = game.dir() / "inst" / "REPORT.TXT";
  touch(game.dir() / "outside" / "PROFILE", "kept");
  fs::create_directories(report.parent_path());
  // The report does not exist yet, only its folder: the first append creates the file and the
  // second adds to it.
  ASSERT_TRUE(platform::appendToFile(report, "one\n"));
  ASSERT_TRUE(platform::appendToFile(report, "two\n"));
  EXPECT_EQ(readText(report), "one\ntwo\n");

  fs::path linked = game.dir() / "inst" / "LINKED.TXT";
  fs::create_symlink(game.dir() / "outside" / "PROFILE", linked);
  EXPECT_FALSE(platform::appendToFile(linked, "planted\n"));
  EXPECT_EQ(readText(game.dir() / "outside" / "PROFILE"), "kept");

  fs::path fifo = game.dir() / "inst" / "FIFO.TXT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // With a reader present, even a non-blocking open for writing would succeed, so the refusal has
  // to rest on the file's type. O_NONBLOCK lets this open return without a writer.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(platform::appendToFile(fifo, "x\n"));
  char byte;
  // The read gives 0 when no writer is connected and -1 when one is but has sent nothing; a byte
  // that got through would give 1.
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reached the FIFO";
  ::close(reader);
}

TEST(OutputFile, EmptiesTheFileAndEachWriteReachesItBeforeTheClose) {
  GameFixture game;
  fs::path log = game.dir() / "run.log";
  touch(log, "an older and longer run");
  platform::OutputFile out;
  ASSERT_TRUE(out.open(log));
  EXPECT_EQ(readText(log), "") << "opening empties what was there";
  ASSERT_TRUE(out.write("I\tfirst\n"));
  EXPECT_EQ(readText(log), "I\tfirst\n") << "a crash after a write must not lose it";
  ASSERT_TRUE(out.write(std::string("E\t\0x\n", 5)));
  EXPECT_TRUE(out.close());
  EXPECT_FALSE(out.isOpen());
  // The first write is 8 bytes and the second 5, NUL included, which makes 13.
  EXPECT_EQ(readText(log), std::string("I\tfirst\nE\t\0x\n", 13)) << "bytes after a NUL are written too";
  EXPECT_FALSE(out.write("late")) << "a closed file takes nothing";

  // Opening another file closes the first: writes go to the new one only.
  ASSERT_TRUE(out.open(log));
  ASSERT_TRUE(out.open(game.dir() / "second.log"));
  ASSERT_TRUE(out.write("2"));
  // The second open of the log emptied it again, and the "2" went to the other file.
  EXPECT_EQ(readText(log), "");
  EXPECT_EQ(readText(game.dir() / "second.log"), "2");
}

TEST(OutputFile, FailsCleanlyWhereNothingCanBeWritten) {
  GameFixture game;
  platform::OutputFile out;
  EXPECT_FALSE(out.open(game.dir() / "none" / "run.log"));
  EXPECT_FALSE(out.isOpen());
  EXPECT_FALSE(out.write("x"));
  EXPECT_FALSE(out.open(game.dir())) << "a folder is no file";
}

TEST(InputStream, ReadsARegularFileAndTellsItsSize) {
  GameFixture game;
  touch(game.dir() / "DATA.PAK", std::string("pack\0age", 8));
  uint64_t size = 0;
  auto in = platform::openInputStream(game.dir() / "DATA.PAK", size);
  ASSERT_TRUE(in);
  EXPECT_EQ(size, 8u);
  // Offset 5 is just past the NUL at offset 4, so the three bytes left of the eight are "age".
  in->seekg(5);
  std::string tail(3, '?');
  in->read(tail.data(), 3);
  EXPECT_EQ(tail, "age") << "the stream is binary and seeks";
  EXPECT_FALSE(platform::openInputStream(game.dir(), size)) << "a folder is no file";
  EXPECT_FALSE(platform::openInputStream(game.dir() / "missing.pak", size));
}

TEST(ExecutableFolder, HoldsTheRunningProgram) {
  // The name must match that of the test program's executable; renaming it breaks this check.
  EXPECT_TRUE(fs::exists(platform::executableFolder() / "platform_tests"));
}
