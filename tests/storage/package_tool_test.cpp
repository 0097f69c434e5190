// The packing tool run as a program: what it packs the engine reads, what it unpacks stays in the
// output folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/storage/package_file.h"
#include "engine/engine.h"
#include "tests/storage/storage_test_support.h"

namespace {

using storage_test::StorageTest;

// Runs the tool through the shell and throws its output away, so the returned status is all a test
// sees: 0 means success. Callers must quote the arguments themselves.
int runPack(const std::string& arguments) {
  std::string command = std::string("'") + NVQ_PACK_PROGRAM + "' " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

// Single quotes keep spaces and other shell characters in the path literal. The path itself must
// not contain a single quote.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }


using PackageTool = StorageTest;

TEST_F(PackageTool, PacksAFolderTreeByBareNamesThatTheEngineReads) {
  std::filesystem::path source = folder / "source";
  storage_test::writeFile(source / "MES/start.txt", "<p>scenario");
  storage_test::writeFile(source / "GRD/Bg01.bmp", "BM image");
  storage_test::writeFile(source / "KOE/\xE5\xA3\xB0.wav", "voice");  // "声.wav"
  storage_test::writeFile(source / "NVQEX.INI", "RESOURCE=x");
  ASSERT_EQ(runPack("create " + quoted(folder / "DATA.PAK") + " " + quoted(source) +
                    " --banner 'test banner' --note1 '\xE8\xAA\xAC\xE6\x98\x8E' --note4 last"),
            0);

  PackageDirectory directory;
  ASSERT_EQ(readPackageDirectory(folder / "DATA.PAK", directory), PackageReadStatus::ok);
  std::vector<std::string> names;
  for (const auto& entry : directory.entries) names.push_back(entry.name);
  // Folders are dropped, names are upper-cased and the entries come out in byte order, so 声,
  // stored as 90 BA in CP932, follows the ASCII names.
  EXPECT_EQ(names, (std::vector<std::string>{"BG01.BMP", "NVQEX.INI", "START.TXT", "\x90\xBA.WAV"}));
  EXPECT_EQ(directory.notes[0], "\x90\xE0\x96\xBE") << "notes are stored in CP932";
  EXPECT_EQ(directory.notes[3], "last");

  // Makes the reads below go to registered packages instead of folders. The names are given in
  // other letter case than they are stored, and must still match.
  engine().config.packageMode = true;
  ASSERT_EQ(registerPackage("data.pak"), 0);
  auto voice = readResourceBlock("\x90\xBA.wav", resourceKind::Voice, false);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(storage_test::textOf(*voice), "voice");

  std::filesystem::path out = folder / "out";
  ASSERT_EQ(runPack("extract " + quoted(folder / "DATA.PAK") + " " + quoted(out)), 0);
  EXPECT_EQ(readText(out / "START.TXT"), "<p>scenario");
  // Extraction turns the CP932 name back into UTF-8 but keeps the stored upper case, hence .WAV.
  EXPECT_EQ(readText(out / "\xE5\xA3\xB0.WAV"), "voice");
}

TEST_F(PackageTool, RefusesNamesThePackageCannotHold) {
  // The third case needs the length counted after conversion: 27 letters and 声 make 29 bytes in
  // CP932, one too many. In the first, the folders keep the files apart on disk, but both become
  // A.TXT in the package.
  struct Case {
    const char* what;
    std::vector<std::string> files;
  } cases[] = {
      {"two files with one bare name", {"MES/a.txt", "GRD/A.TXT"}},
      {"a name over 28 bytes", {"MES/" + std::string(29, 'n')}},
      {"a name over 28 bytes in CP932", {"MES/" + std::string(27, 'n') + "\xE5\xA3\xB0"}},
      {"a name CP932 cannot write", {"MES/\xF0\x9F\x98\x80.txt"}},
  };
  for (const Case& c : cases) {
    std::filesystem::path source = folder / "refused";
    // Files left over from an earlier case could cause the refusal in place of the ones under
    // test.
    std::filesystem::remove_all(source);
    for (const std::string& file : c.files) storage_test::writeFile(source / file, "x");
    EXPECT_NE(runPack("create " + quoted(folder / "BAD.PAK") + " " + quoted(source)), 0) << c.what;
    EXPECT_FALSE(std::filesystem::exists(folder / "BAD.PAK")) << c.what;
  }
}

TEST_F(PackageTool, ExtractWritesOnlyPlainNamesInsideTheOutputFolder) {
  // Names from a package are outside data: separators and dot names must not place files.
  storage_test::writeFile(folder / "EVIL.PAK",
                          storage_test::makePackage({{"..", "dots"}, {"..\\ESCAPE.TXT", "up"}, {"../ESCAPE2.TXT", "up"},
                                                     {"GOOD.TXT", "good"}}));
  // The output folder lies one level deeper, so a name with ".." that got through would land in
  // "deep", where the checks below look.
  std::filesystem::path out = folder / "deep" / "out";
  // The unsafe names make the run fail as a whole, yet the good entry is still written.
  EXPECT_NE(runPack("extract " + quoted(folder / "EVIL.PAK") + " " + quoted(out)), 0) << "unsafe names are failures";
  EXPECT_EQ(readText(out / "GOOD.TXT"), "good");
  EXPECT_FALSE(std::filesystem::exists(folder / "deep" / "ESCAPE2.TXT"));
  EXPECT_FALSE(std::filesystem::exists(folder / "deep" / "ESCAPE.TXT"));
  size_t written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) written += entry.is_regular_file() ? 1 : 0;
  // Counting the files also catches an unsafe name written inside the folder, for instance one
  // with its backslash kept as an ordinary character.
  EXPECT_EQ(written, 1u);
}

}  // namespace
