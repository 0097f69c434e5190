/*
 * Checks how a resource name becomes bytes in the two storage modes. In folder mode the kind
 * selects the subfolder to look in; in package mode the registered packages are searched and the
 * kind has no say. Names can be read in two ways: readResourcePages falls back to loose files in
 * the root, readResourceBlock does not. A test puts its files or packages into the fixture's
 * folder, registers the packages if it has any, and then reads. Reads made with the record flag
 * share one set of seen names, which several threads may fill at once.
 */
#include "engine/storage/resources.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/engine.h"
#include "tests/storage/storage_test_support.h"

namespace {

using storage_test::StorageTest;
using storage_test::textOf;

std::string pagesText(std::string_view name, ResourceKind kind = 0, bool record = false) {
  auto block = readResourcePages(name, kind, record);
  return block ? textOf(*block) : "<none>";
}
// The same for the stricter read, so a test can set the two side by side for one name.
std::string blockText(std::string_view name, ResourceKind kind = 0, bool record = false) {
  auto block = readResourceBlock(name, kind, record);
  return block ? textOf(*block) : "<none>";
}

// "古い" / "新しい" error texts, as the player sees them.
const std::string kOldText =
    "\x82\xB1\x82\xCC\x83V\x83X\x83" "e\x83\x80\x82\xC5\x82\xCD\x8C\xC3\x82\xA2\x83" "f\x81[\x83^\x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x91\xCE\x89\x9E\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B\n\x83"
    "f\x81[\x83^\x82\xC9\x91\xCE\x89\x9E\x82\xB5\x82\xBD\x83V\x83X\x83" "e\x83\x80\x82\xF0\x97p\x88\xD3\x82\xB5"
    "\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";
// The literals are split because a hex escape takes in as many hex digits as follow: "\x83e" would
// be one escape with the value 0x83E, not the byte 0x83 and the letter e. Keep the splits when
// changing the text.
const std::string kNewText =
    "\x82\xB1\x82\xCC\x83V\x83X\x83" "e\x83\x80\x82\xC5\x82\xCD\x90V\x82\xB5\x82\xA2\x83" "f\x81[\x83^\x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x91\xCE\x89\x9E\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n\x8D\xC5\x90V\x94\xC5\x82\xCC\x83V\x83X\x83" "e\x83\x80\x82\xF0\x93\xFC\x8E\xE8\x82\xB5\x82\xC4\x82\xAD"
    "\x82\xBE\x82\xB3\x82\xA2\x81" "B";

using FolderMode = StorageTest;

TEST_F(FolderMode, KindFoldersThenRootForPagesKindFolderOnlyForBlocks) {
  put("MES/START.TXT", "scenario");
  put("GRD/BG.BMP", "image");
  put("SND/SE.WAV", "sound");
  put("KOE/V1.WAV", "voice");
  put("ROOT.TXT", "root only");
  put("MES/BOTH.TXT", "from MES");
  put("BOTH.TXT", "from root");

  // Holds the expected result of both reads. They differ for ROOT.TXT, which has no copy in the
  // kind's folder: pages finds it in the root and block gives nothing. BG.BMP asked for as a
  // scenario fails both ways, since the folders of other kinds are not tried.
  struct Case {
    const char* name;
    ResourceKind kind;
    const char* pages;
    const char* block;
  } cases[] = {
      {"START.TXT", resourceKind::Scenario, "scenario", "scenario"},
      {"START.TXT", resourceKind::Settings, "scenario", "scenario"},
      {"BG.BMP", resourceKind::Image, "image", "image"},
      {"SE.WAV", resourceKind::Sound, "sound", "sound"},
      {"V1.WAV", resourceKind::Voice, "voice", "voice"},
      {"V1.WAV", 9, "voice", "voice"},  // every kind above Voice is a voice
      {"ROOT.TXT", resourceKind::Scenario, "root only", "<none>"},
      {"BOTH.TXT", resourceKind::Scenario, "from MES", "from MES"},
      {"BG.BMP", resourceKind::Scenario, "<none>", "<none>"},
      {"MISSING.TXT", resourceKind::Scenario, "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pagesText(c.name, c.kind), c.pages) << c.name << " kind " << c.kind;
    EXPECT_EQ(blockText(c.name, c.kind), c.block) << c.name << " kind " << c.kind;
  }
}

TEST_F(FolderMode, NamesIgnoreCaseAndTheSeenSetKeepsUpperCase) {
  // Folder, file name and request all differ in letter case. The seen set stores the upper-cased
  // request, so a later question in any case finds it.
  put("mes/Start.txt", "text");
  EXPECT_EQ(pagesText("START.TXT", resourceKind::Scenario, true), "text");
  EXPECT_EQ(blockText("start.TXT", resourceKind::Settings, false), "text");
  EXPECT_EQ(seenResources(), std::vector<std::string>{"START.TXT"}) << "only the recorded read";
  EXPECT_TRUE(wasResourceRead("start.txt"));

  EXPECT_EQ(pagesText("NONE.TXT", resourceKind::Scenario, true), "<none>");
  EXPECT_FALSE(wasResourceRead("NONE.TXT")) << "a failed read is not recorded";
}

TEST_F(FolderMode, ShiftJisNamesFindUtf8FilesOnDisk) {
  put("GRD/\xE8\x83\x8C\xE6\x99\xAF.bmp", "utf8 name");  // "背景.bmp"
  // The request is Shift_JIS and the file name UTF-8, so one must be converted before they can
  // match. The second bytes here, 0x77 and 0x69, are also the codes of "w" and "i"; folding case
  // byte by byte would turn them into different characters.
  EXPECT_EQ(blockText("\x94\x77\x8C\x69.BMP", resourceKind::Image), "utf8 name");
}

TEST_F(FolderMode, NamesCannotLeaveTheInstallFolder) {
  std::filesystem::path outside = folder.parent_path() / (folder.filename().string() + "-outside.txt");
  storage_test::writeFile(outside, "secret");
  std::string escape = "..\\" + outside.filename().string();
  EXPECT_EQ(pagesText(escape), "<none>");
  EXPECT_EQ(pagesText(outside.string()), "<none>") << "absolute path";
  // Lies outside the fixture's folder, so the test removes it itself.
  std::filesystem::remove(outside);
}

TEST_F(FolderMode, BlocksEndWithNul) {
  put("MES/A.TXT", "abc");
  auto block = readResourcePages("A.TXT", resourceKind::Scenario, false);
  ASSERT_NE(block, nullptr);
  // The size counts just the data. The NUL behind it needs a fourth byte, and that is what allows
  // text() to be used as a C string.
  EXPECT_EQ(block->size, 3u);
  ASSERT_GE(block->bytes.size(), 4u);
  EXPECT_STREQ(block->text(), "abc");
}

TEST_F(FolderMode, NotesSayThereIsNoPackage) {
  setFolderModeNotes();
  EXPECT_EQ(engine().config.packageNotes[0],
            "\x82\xB1\x82\xCC\x83V\x83i\x83\x8A\x83I\x82\xCD\x83p\x83" "b\x83P\x81[\x83W\x83t\x83@\x83"
            "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
  EXPECT_EQ(engine().config.packageNotes[1], "");
  EXPECT_EQ(engine().config.packageNotes[3], "");
}

// The same fixture with package mode switched on before each test body. No package is registered
// yet; the tests do that, because the order of registration is part of what they check.
class PackageMode : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    engine().config.packageMode = true;
  }
};

TEST_F(PackageMode, FirstRegistrationOfANameWins) {
  PackageBuildOptions first;
  first.notes = {"data notes", "", "", ""};
  PackageBuildOptions second;
  second.notes = {"data0 notes", "two", "", ""};
  putPackage("DATA.PAK", {{"SHARED.TXT", "from Data"}, {"ONLY1.TXT", "one"}}, first);
  putPackage("DATA0.PAK", {{"SHARED.TXT", "from Data0"}, {"ONLY2.TXT", "two"}}, second);
  ASSERT_EQ(registerPackage("DATA.PAK"), 0);
  ASSERT_EQ(registerPackage("data0.pak"), 0);

  // SHARED.TXT is in both packages and the first one registered keeps it. The notes go the other
  // way: each successful registration replaces them.
  EXPECT_EQ(blockText("shared.txt"), "from Data");
  EXPECT_EQ(pagesText("SHARED.TXT"), "from Data");
  EXPECT_EQ(blockText("ONLY1.TXT"), "one");
  EXPECT_EQ(blockText("ONLY2.TXT"), "two");
  EXPECT_EQ(engine().config.packageNotes[0], "data0 notes") << "the last package's notes are shown";
  EXPECT_EQ(engine().config.packageNotes[1], "two");
  EXPECT_TRUE(errors.empty());
}

// Pages looks in the packages first and then in the root; block stops after the packages. A loose
// copy therefore can't override a packed name, and files in kind folders are out of reach.
TEST_F(PackageMode, UnpackedNamesFallBackToTheRootForPagesOnly) {
  putPackage("DATA.PAK", {{"IN.TXT", "packed"}, {"ALSO.TXT", "packed wins"}});
  put("LOOSE.TXT", "loose root file");
  put("ALSO.TXT", "loose copy");
  put("MES/KIND.TXT", "in a kind folder");
  ASSERT_EQ(registerPackage("DATA.PAK"), 0);

  EXPECT_EQ(pagesText("IN.TXT", resourceKind::Image), "packed") << "the kind has no effect";
  EXPECT_EQ(pagesText("ALSO.TXT"), "packed wins");
  EXPECT_EQ(pagesText("loose.txt"), "loose root file");
  EXPECT_EQ(blockText("LOOSE.TXT"), "<none>");
  EXPECT_EQ(pagesText("KIND.TXT", resourceKind::Scenario), "<none>") << "kind folders are not searched in package mode";
}

TEST_F(PackageMode, RecordedReadsFromPackagesAndRootAreSeen) {
  putPackage("DATA.PAK", {{"SE.WAV", "riff"}});
  put("LOOSE.TXT", "x");
  ASSERT_EQ(registerPackage("DATA.PAK"), 0);
  EXPECT_EQ(pagesText("se.wav", resourceKind::Sound, true), "riff");
  EXPECT_EQ(pagesText("Loose.txt", resourceKind::Scenario, true), "x");
  // The list is sorted and not in the order of reading: SE.WAV was read first but comes second.
  EXPECT_EQ(seenResources(), (std::vector<std::string>{"LOOSE.TXT", "SE.WAV"}));
}

TEST_F(PackageMode, VersionErrorsAreReportedAndThePackageIsNotCounted) {
  for (auto [version, code, text] : {std::tuple{5, errorCode::PackageTooOld, kOldText}, std::tuple{7, errorCode::PackageTooNew, kNewText}}) {
    // Without this the GOOD.PAK of the first round would still be registered in the second and
    // would answer for A.TXT where nothing is expected.
    engine().resources.forgetAll();
    errors.clear();
    engine().reports.closeRequested = false;  // each refused version asks afresh
    engine().config.packageNotes = {"kept", "", "", ""};
    PackageBuildOptions options;
    options.version = static_cast<uint8_t>(version);
    options.notes = {"not shown", "", "", ""};
    putPackage("OLD.PAK", {{"A.TXT", "a"}}, options);
    putPackage("GOOD.PAK", {{"A.TXT", "good"}}, PackageBuildOptions{.banner = "", .notes = {"good", "", "", ""}});

    // Returns 0 although the package is refused, so the result alone doesn't show it. The evidence
    // is the reported error, the close request, the unchanged notes and the missing entry.
    EXPECT_EQ(registerPackage("OLD.PAK"), 0) << version;
    ASSERT_EQ(errors.size(), 1u) << version;
    EXPECT_EQ(errors[0].code, code);
    EXPECT_EQ(errors[0].text, text);
    EXPECT_TRUE(closeRequestedByError()) << "the engine window is told to close";
    EXPECT_EQ(engine().config.packageNotes[0], "kept");
    EXPECT_EQ(blockText("A.TXT"), "<none>");

    // A refused package takes no package number: the next one still registers and is read.
    EXPECT_EQ(registerPackage("GOOD.PAK"), 0);
    EXPECT_EQ(blockText("A.TXT"), "good");
  }
}

TEST_F(PackageMode, MissingAndBrokenPackagesRegisterNothing) {
  // -2 stands for a package that can't be found, which includes names that lead out of the folder.
  // The files below exist but can't be read as packages and give -1.
  EXPECT_EQ(registerPackage("NONE.PAK"), -2);
  EXPECT_EQ(registerPackage("..\\escape.pak"), -2);

  auto good = storage_test::makePackage({{"A.TXT", "a"}});
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  storage_test::writeFile(folder / "CUT.PAK", truncated);
  put("NOBANNER.PAK", "text without an empty line\n");
  EXPECT_EQ(registerPackage("CUT.PAK"), -1);
  EXPECT_EQ(registerPackage("NOBANNER.PAK"), -1);
  EXPECT_EQ(blockText("A.TXT"), "<none>");
  EXPECT_TRUE(errors.empty()) << "traced, not shown to the player";
  EXPECT_FALSE(traces.empty());
}

TEST_F(PackageMode, EntriesOutsideTheFileAreDroppedSoLaterPackagesCanSupplyThem) {
  auto file = storage_test::makePackage({{"A.TXT", "broken"}, {"B.TXT", "fine"}});
  // The first directory entry's offset (after the banner's line feeds, version, count and four
  // empty notes) is pointed past the end of the file.
  size_t offsetAt = 2 + 1 + 4 + 4 * 4 + 28;
  // The same byte four times gives 0xEEEEEEEE, roughly 4 GB, which is far beyond this small file.
  for (int i = 0; i < 4; ++i) file[offsetAt + i] = 0xEE;
  storage_test::writeFile(folder / "DATA.PAK", file);
  putPackage("DATA0.PAK", {{"A.TXT", "from the next package"}});
  ASSERT_EQ(registerPackage("DATA.PAK"), 0);
  ASSERT_EQ(registerPackage("DATA0.PAK"), 0);
  // The bad entry is dropped during registration, so it doesn't claim the name under the rule that
  // the first one wins. B.TXT shows that the rest of the package stays usable.
  EXPECT_EQ(blockText("A.TXT"), "from the next package");
  EXPECT_EQ(blockText("B.TXT"), "fine");
}

TEST_F(PackageMode, ASeventeenthPackageIsRefused) {
  for (int i = 0; i < 17; ++i) {
    std::string name = "P" + std::to_string(i) + ".PAK";
    putPackage(name, {{"FILE" + std::to_string(i) + ".TXT", "package " + std::to_string(i)}});
    // Packages 0 to 15 fill the sixteen places, and number 16 is turned away.
    EXPECT_EQ(registerPackage(name), i < 16 ? 0 : -1) << i;
  }
  // The refusal leaves the last accepted package readable.
  EXPECT_EQ(blockText("FILE15.TXT"), "package 15");
  EXPECT_EQ(blockText("FILE16.TXT"), "<none>");
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces.back().level, TraceLevel::Error);
}

TEST_F(PackageMode, ABrokenEntryIsNotReplacedByALooseFile) {
  auto file = storage_test::makePackage({{"A.TXT", "some packed text of a scene"}});
  // Flips bits near the end of the last entry's stream. Directory and sizes remain intact, so the
  // package registers normally and the fault appears on reading.
  file[file.size() - 6] ^= 0x5A;  // damage the stream
  storage_test::writeFile(folder / "DATA.PAK", file);
  put("A.TXT", "loose");
  ASSERT_EQ(registerPackage("DATA.PAK"), 0);
  // A package lists the name, so the search ends there even though unpacking fails. The root is
  // tried just for names that no package holds, and the failed read isn't recorded as seen.
  EXPECT_EQ(pagesText("A.TXT", resourceKind::Scenario, true), "<none>");
  EXPECT_FALSE(wasResourceRead("A.TXT"));
}

TEST_F(PackageMode, TwoThreadsRecordReadsTogether) {
  putPackage("DATA.PAK", {{"QUICK.WAV", "q"}, {"SCENE.TXT", "s"}});
  ASSERT_EQ(registerPackage("DATA.PAK"), 0);
  // The UI thread reads the quick-save sound while the game thread reads scenarios.
  std::thread ui([] {
    for (int i = 0; i < 200; ++i) readResourcePages("QUICK.WAV", resourceKind::Sound, true);
  });
  // Adds 200 different names while the other thread records one name 200 times, so the set must
  // end with 201 entries. A lost insertion would make the count smaller.
  for (int i = 0; i < 200; ++i) markResourceRead("SEEN" + std::to_string(i));
  // Has to come before the checks, so that the other thread has finished recording when the set is
  // counted.
  ui.join();
  EXPECT_TRUE(wasResourceRead("quick.wav"));
  EXPECT_TRUE(wasResourceRead("seen199"));
  EXPECT_EQ(seenResources().size(), 201u);
}

}  // namespace
