/*
 * Exercises the platform file functions on real files: lookup of names in the game's spelling,
 * whole-file reads, replacement of a file through a temporary, a log writer and a seekable input
 * stream. The lookup tests create files with touch and then ask for them in other spellings, so
 * the disk decides how the answer is spelled. Apart from the last test, which looks for the
 * running binary itself, every test makes its own GameFixture folder and shares no files with the
 * others.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;
using platform::resolveGamePath;
using platform::resolveGamePathForWrite;

namespace {

// Folders come first because ofstream does not create them. The stream is a temporary, so the file
// is flushed and closed when the statement ends and the code under test sees its full contents. A
// NUL inside text is written too, since the string carries its length.
void touch(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(GamePath, FindsFilesWhateverTheCaseAndSeparator) {
  GameFixture game;
  touch(game.dir() / "grd" / "Bg01.jpg");
  fs::path expected = game.dir() / "grd" / "Bg01.jpg";
  // Both separators may be mixed within one name, and a "." part is skipped at the start as well
  // as in the middle.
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

  // In Shift-JIS this is "mes", a separator 0x5C, then 0x95 0x5C for the first character. Only the
  // first 0x5C may split the name, so the lookup has to step over two-byte characters as pairs.
  auto scenario = resolveGamePath(game.dir(), sjis("mes\\表示テスト.TXT"));
  ASSERT_TRUE(scenario);
  EXPECT_EQ(*scenario, game.dir() / "MES" / "表示テスト.txt");
  auto inFolder = resolveGamePath(game.dir(), sjis("ソフト\\A.TXT"));
  ASSERT_TRUE(inFolder);
  EXPECT_EQ(*inFolder, game.dir() / "ソフト" / "a.txt");
  auto wide = resolveGamePath(game.dir(), sjis("ａｂｃ.TXT"));
  ASSERT_TRUE(wide) << "full-width letters compare without case as well";
  EXPECT_EQ(*wide, game.dir() / "ＡＢＣ.txt");
}

TEST(GamePath, RefusesNamesThatLeaveTheFolderOrNameNothing) {
  GameFixture game;
  // The base lies one level below the fixture, so "..\secret.txt" points at a file that really
  // exists. Its refusal therefore cannot come from a missing file.
  fs::path base = game.dir() / "inst";
  touch(base / "a" / "x.txt");
  touch(game.dir() / "secret.txt");
  ASSERT_TRUE(resolveGamePath(base, "A\\X.TXT")) << "the folder itself must work for the table to mean anything";

  // Refused are names that climb out, start at a root or drive, contain an empty part or a colon,
  // or name no file. The explicit length 8 keeps the NUL after the 7 characters of a\x.txt;
  // without it the string would end early and be a name that resolves.
  const std::string refused[] = {
      "..\\secret.txt", "a\\..\\..\\secret.txt", "a/../../secret.txt", "\\secret.txt", "/secret.txt",
      "C:\\secret.txt", "C:secret.txt", "a\\\\x.txt", "a\\", "", ".", "a\\x.txt:stream",
      std::string("a\\x.txt\0", 8), "..",
  };
  for (const std::string& name : refused) {
    EXPECT_FALSE(resolveGamePath(base, name)) << name;
    // The write lookup accepts files that do not exist yet, so a missing file cannot explain a
    // refusal here: the form of the name has to.
    EXPECT_FALSE(resolveGamePathForWrite(base, name)) << name;
  }
}

TEST(GamePath, WriteNamesMayBeNewButTheirFoldersMustExist) {
  GameFixture game;
  touch(game.dir() / "Save" / "Save01.dat");
  auto existing = resolveGamePathForWrite(game.dir(), "SAVE\\SAVE01.DAT");
  ASSERT_TRUE(existing);
  EXPECT_EQ(*existing, game.dir() / "Save" / "Save01.dat") << "an existing file keeps its own case";
  auto fresh = resolveGamePathForWrite(game.dir(), sjis("save\\記録02.DAT"));
  ASSERT_TRUE(fresh);
  // The folder takes its spelling from the disk ("Save" for "save"), while the new file keeps the
  // caller's case and is converted to UTF-8.
  EXPECT_EQ(*fresh, game.dir() / "Save" / "記録02.DAT");
  EXPECT_FALSE(resolveGamePathForWrite(game.dir(), "NOPE\\SAVE01.DAT"));
}

TEST(WholeFile, AppendsZeroBytesAndRefusesFolders) {
  GameFixture game;
  touch(game.dir() / "t.txt", "abc");
  std::vector<uint8_t> data;
  // The last argument asks for two zero bytes behind the contents, so 3 bytes read give a vector
  // of 5.
  ASSERT_TRUE(platform::readWholeFile(game.dir() / "t.txt", data, 2));
  EXPECT_EQ(data, (std::vector<uint8_t>{'a', 'b', 'c', 0, 0}));
  EXPECT_FALSE(platform::readWholeFile(game.dir(), data));
  EXPECT_FALSE(platform::readWholeFile(game.dir() / "missing", data));
}

TEST(SafeWrite, ReplacesTheFileKeepsItsModeAndLeavesNoTemporary) {
  GameFixture game;
  fs::path target = game.dir() / "SAVE00.DAT";
  // The old text is longer than the new one, so a write that did not shorten the file would leave
  // a tail behind.
  touch(target, "old contents");
  ::chmod(target.c_str(), 0640);
  const std::string data = "new";
  ASSERT_TRUE(platform::writeFileSafely(target, data.data(), data.size(), "NVQSAVE.TMP"));
  EXPECT_EQ(readText(target), "new");
  EXPECT_FALSE(fs::exists(game.dir() / "NVQSAVE.TMP"));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds and leaves the permissions set
  // above.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SafeWrite, NeverWritesThroughALinkAtTheTemporaryName) {
  GameFixture game;
  touch(game.dir() / "victim.txt", "keep");
  fs::create_directories(game.dir() / "inst");
  // Opening the temporary name for plain writing would follow this link and overwrite victim.txt.
  // The save must still succeed with the link in its way.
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

TEST(OutputFile, EmptiesTheFileAndEachWriteReachesItBeforeTheClose) {
  GameFixture game;
  fs::path log = game.dir() / "run.log";
  touch(log, "an older and longer run");
  platform::OutputFile out;
  ASSERT_TRUE(out.open(log));
  EXPECT_EQ(readText(log), "") << "opening empties what was there";
  ASSERT_TRUE(out.write("I\tfirst\n"));
  // The file is read through a second handle while out is still open, so text held back in a
  // buffer would be missing here.
  EXPECT_EQ(readText(log), "I\tfirst\n") << "a crash after a write must not lose it";
  // The length 5 counts E, tab, NUL, x and newline. With the 8 bytes of the first line that makes
  // the 13 expected below.
  ASSERT_TRUE(out.write(std::string("E\t\0x\n", 5)));
  EXPECT_TRUE(out.close());
  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(readText(log), std::string("I\tfirst\nE\t\0x\n", 13)) << "bytes after a NUL are written too";
  EXPECT_FALSE(out.write("late")) << "a closed file takes nothing";

  // Opening another file closes the first: writes go to the new one only.
  ASSERT_TRUE(out.open(log));
  ASSERT_TRUE(out.open(game.dir() / "second.log"));
  ASSERT_TRUE(out.write("2"));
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
  // Offset 5 is the first byte after the NUL in "pack\0age". The '?' filler would show up in the
  // comparison if the read came back short.
  in->seekg(5);
  std::string tail(3, '?');
  in->read(tail.data(), 3);
  EXPECT_EQ(tail, "age") << "the stream is binary and seeks";
  EXPECT_FALSE(platform::openInputStream(game.dir(), size)) << "a folder is no file";
  EXPECT_FALSE(platform::openInputStream(game.dir() / "missing.pak", size));
}

TEST(ExecutableFolder, HoldsTheRunningProgram) {
  // The name must match that of the built test binary; renaming the build target breaks this
  // check.
  EXPECT_TRUE(fs::exists(platform::executableFolder() / "platform_tests"));
}
