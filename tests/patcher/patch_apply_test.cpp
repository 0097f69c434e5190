// Applying a patch to an installation in a temporary folder: the rebuilt package holds the new
// package's entries with the old note 1 and the patch's notes, whole files are replaced, and a
// patch whose names would leave the install folder changes nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <sstream>

#include "engine/engine.h"
#include "engine/storage/little_endian.h"
#include "engine/storage/resources.h"
#include "patcher/patch_apply.h"
#include "platform/replacement_file.h"
#include "tests/patcher/patch_test_support.h"

namespace fs = std::filesystem;

namespace {

using patch_test::Files;

// Between them the two lists cover the cases a diff meets: A.TXT and Z.BMP stay, B.TXT changes
// content, C.TXT goes, D.TXT and E.WAV come. E.WAV stands after the kept Z.BMP, so additions are
// not all in one place.
const Files kOld = {{"A.TXT", "same in both"}, {"B.TXT", "old b"}, {"C.TXT", "dropped"}, {"Z.BMP", "kept"}};
const Files kNew = {{"A.TXT", "same in both"}, {"B.TXT", "new b, longer"}, {"D.TXT", "added"},
                    {"Z.BMP", "kept"},         {"E.WAV", "added too"}};

// While it lives, files this process writes cannot grow past `bytes`: a full disk. The signal
// the kernel sends for such a write is ignored, so that the write only falls short.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit takes effect, since its default action would end the
  // test process. Only the soft limit is lowered: the hard one stays, so the destructor may raise
  // the soft limit again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in reverse order: the limit goes first, so there is no moment at which the limit holds
  // and the signal has its old action back.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the limit and the handler a second time, possibly while the first object
  // still needs them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

class PatchApply : public ::testing::Test {
 protected:
  // Both packages stay in the work folder as sources for diffs, and the installation gets its own
  // copy. That copy is named in lower case while the patches name GAME.DAT, so applying them also
  // depends on finding the target without regard to case. The first notes differ, which shows
  // later whose note survives.
  void SetUp() override {
    patch_test::writeBytes(work / "old.dat", patch_test::package(kOld, {sjis("ゲーム本編"), "1.00", "old 3", "old 4"}));
    patch_test::writeBytes(work / "new.dat", patch_test::package(kNew, {sjis("新しい説明"), sjis("バージョン1.31"), "", "n4"}));
    fs::create_directories(install);
    fs::copy_file(work / "old.dat", install / "game.dat");
  }

  // Applies the patch made from `input` to the installation; `edit` may change its bytes first.
  PatchOutcome apply(const PatchBuildInput& input, const std::function<void(std::vector<uint8_t>&)>& edit = {}) {
    std::vector<uint8_t> bytes = patch_test::toolWithPatch(input);
    // The edit has to come before the copy into `text`, because the reader and applyPatch both
    // work on the stream made from that copy.
    if (edit) edit(bytes);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream tool(text);
    PatchData patch;
    std::string problem;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and this method
    // has to return an outcome. The edits made here must therefore leave a patch that still reads
    // as ok.
    EXPECT_EQ(readPatchData(tool, bytes.size(), patch, problem), PatchReadStatus::ok) << problem;
    // A test may call apply several times; without this the phases of an earlier run would stand
    // in front of the new ones.
    phases.clear();
    return applyPatch(tool, patch, install, [&](const PatchProgress& progress) {
      // Repeated reports of one phase are folded into one, so reports of 1, 1, 2, 3, 3 leave {1,
      // 2, 3}. A phase that came back later would be listed again, so the order is checked as
      // well.
      if (phases.empty() || phases.back() != progress.phase) phases.push_back(progress.phase);
      lastDone = progress.done;
    });
  }

  // Every file below the work folder with its bytes.
  std::map<fs::path, std::vector<uint8_t>> snapshot() const {
    std::map<fs::path, std::vector<uint8_t>> out;
    // The iterator lists linked folders without entering them, and folders themselves are not
    // recorded. A linked file counts as a regular file and is recorded with its target's bytes.
    for (auto& entry : fs::recursive_directory_iterator(work))
      if (entry.is_regular_file()) out[entry.path()] = patch_test::readBytes(entry.path());
    return out;
  }

  GameFixture fixture;
  // These members are initialised in the order they are declared: the fixture makes the folder,
  // `work` takes its path and `install` builds on `work`. Reordering them would read a member
  // before it exists.
  const fs::path work = fixture.dir();
  const fs::path install = work / "install";
  std::vector<int> phases;
  double lastDone = 0;
};

// Runs one patch three times on the same installation: the full update, a run that finds only the
// whole file out of date, and a run with nothing left to do. Later steps depend on the state the
// earlier ones leave behind.
TEST_F(PatchApply, TheOldPackageBecomesTheNewOneEntryForEntryWithTheOldNoteOne) {
  PatchBuildInput input = patch_test::diffOf(work / "old.dat", work / "new.dat");
  EXPECT_EQ(input.removalNames, (std::vector<std::string>{"B.TXT", "C.TXT"})) << "a replaced name is removed too";
  // The patch spells the name in upper case while the file on disk is in lower case, so the
  // replacement must find the existing file instead of putting a second one beside it.
  input.wholeFiles = {{"NVQ.INI", patchFileTimeOf(int64_t{1600000000} * 1000000000), bytesOf("new ini")}};
  patch_test::writeBytes(install / "nvq.ini", bytesOf("old ini"));

  PatchOutcome outcome = apply(input);
  ASSERT_EQ(outcome.kind, PatchOutcomeKind::updated) << outcome.message;
  EXPECT_EQ(phases, (std::vector<int>{1, 2, 3}));
  EXPECT_DOUBLE_EQ(lastDone, 1.0);

  PackageDirectory directory;
  // This call also fills `directory`, and only when the package could be read to its end, so it
  // has to come before the checks below.
  EXPECT_EQ(patch_test::contentOf(install / "game.dat", &directory), patch_test::contentOf(kNew));
  // The map compared above keeps one content per name and would hide a duplicate entry; the count
  // of 5 would not.
  EXPECT_EQ(directory.entries.size(), kNew.size()) << "the count is the number of entries written";
  EXPECT_EQ(directory.version, 6);
  EXPECT_EQ(directory.notes[0], sjis("ゲーム本編")) << "note 1 stays the old package's, byte for byte";
  EXPECT_EQ(directory.notes[1], sjis("バージョン1.31"));
  EXPECT_EQ(directory.notes[2], "");
  EXPECT_EQ(directory.notes[3], "n4");
  // The rebuilt package carries the patch's finish time as its write time, which is what the last
  // run below recognises.
  EXPECT_EQ(platform::lastWriteNanoseconds(install / "game.dat"), unixNanosecondsOf(input.finishTime));
  EXPECT_EQ(patch_test::readBytes(install / "game.dat").front(), 'p') << "the old banner is kept";

  EXPECT_EQ(readText(install / "nvq.ini"), "new ini") << "the whole file replaced the file of any case";
  // Where file names ignore case, both spellings exist but are the same file, so the check fails
  // only when two separate files are there.
  EXPECT_FALSE(fs::exists(install / "NVQ.INI") && fs::exists(install / "nvq.ini") &&
               !fs::equivalent(install / "NVQ.INI", install / "nvq.ini"));
  EXPECT_EQ(platform::lastWriteNanoseconds(install / "nvq.ini"), int64_t{1600000000} * 1000000000);
  EXPECT_FALSE(fs::exists(install / kPatchTempName));

  // The engine reads the new package as its own.
  engine().config.installFolder = install;
  engine().config.packageMode = true;
  ASSERT_EQ(registerPackage("GAME.DAT"), 0);
  for (const auto& [name, text] : kNew) {
    SCOPED_TRACE(name);
    auto block = readResourceBlock(name, resourceKind::Scenario, false);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block->text(), block->size), text);
  }
  EXPECT_EQ(readResourceBlock("c.txt", resourceKind::Scenario, false), nullptr);

  // A run cut off after the package's rename left the old whole file: a second run writes it.
  std::vector<uint8_t> rebuilt = patch_test::readBytes(install / "game.dat");
  // Only the ini file is put back; game.dat keeps its finish time. The run must therefore look at
  // the whole file too and not stop at the package's time.
  patch_test::writeBytes(install / "nvq.ini", bytesOf("old ini"));
  PatchOutcome finish = apply(input);
  EXPECT_EQ(finish.kind, PatchOutcomeKind::updated) << utf8(finish.message);
  EXPECT_EQ(phases, (std::vector<int>{3})) << "only the whole file is written again";
  EXPECT_EQ(readText(install / "nvq.ini"), "new ini");
  EXPECT_EQ(patch_test::readBytes(install / "game.dat"), rebuilt);

  // A second run finds the finish time and leaves everything as it is.
  auto before = snapshot();
  PatchOutcome again = apply(input);
  EXPECT_EQ(again.kind, PatchOutcomeKind::alreadyUpdated);
  EXPECT_EQ(again.message, sjis("既にアップデート済みです"));
  // The companion may run after an update that was already in place, just as after a new one; only
  // the failed outcomes in this document's tests refuse it.
  EXPECT_TRUE(again.runCompanion());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PatchApply, ASecondWholeFileWithoutAFirstIsWrittenInPhaseFour) {
  PatchBuildInput input = patch_test::diffOf(work / "old.dat", work / "new.dat");
  input.wholeFiles = {{"NVQ.EXE", 0, bytesOf("new program")}};
  // The header's flags F1 and F2 follow the version, the two texts and the counts R and A.
  const size_t flags = patch_test::toolImage().size() + 1 + input.registrySubkey.size() + 1 +
                       input.targetName.size() + 1 + 8;
  PatchOutcome outcome = apply(input, [&](std::vector<uint8_t>& tool) {
    // The builder has marked its single record as the first whole file. Clearing F1 and setting F2
    // leaves the record where it is but makes it the second, so phase 3 is skipped and phase 4
    // writes it.
    putU32(tool.data() + flags, 0);
    putU32(tool.data() + flags + 4, 1);
  });
  ASSERT_EQ(outcome.kind, PatchOutcomeKind::updated) << utf8(outcome.message);
  EXPECT_EQ(phases, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(readText(install / "NVQ.EXE"), "new program");
}

TEST_F(PatchApply, EdgesOfTheEntryLists) {
  struct Case {
    const char* what;
    std::vector<std::string> removals;
    std::vector<std::string> added;  // names whose content is "added <name>"
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"nothing removed or added rewrites the same entries", {}, {}, patch_test::contentOf(kOld)},
      {"a removal name the package lacks changes nothing",
       {"NOT.HERE", "C.TXT"},
       {},
       {{"A.TXT", "same in both"}, {"B.TXT", "old b"}, {"Z.BMP", "kept"}}},
      {"an added name that is also kept: the kept old entry comes first and wins",
       {},
       {"A.TXT"},
       patch_test::contentOf(kOld)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the old package back for the next case. Otherwise the package of the case before would
    // still carry the finish time, and the run would report alreadyUpdated.
    fs::copy_file(work / "old.dat", install / "game.dat", fs::copy_options::overwrite_existing);
    // Diffing the old package with itself gives a patch with nothing to add, so the lists set
    // below are the only changes in it.
    PatchBuildInput input = patch_test::diffOf(work / "old.dat", work / "old.dat");
    input.notes = {"two", "three", "four"};
    input.version = 6;
    input.removalNames = c.removals;
    for (const std::string& name : c.added) {
      std::vector<uint8_t> packed;
      // An added entry needs its content in packed form. A package with just this entry is built
      // and its packed bytes are lifted out, which spares the test a packer of its own.
      std::vector<uint8_t> package = patch_test::package({{name, "added " + name}}, {});
      PackageDirectory d;
      patch_test::writeBytes(work / "one.dat", package);
      readPackageDirectory(work / "one.dat", d);
      uint32_t unpacked = 0, size = 0;
      std::ifstream in(work / "one.dat", std::ios::binary);
      readPackageEntrySizes(in, d.fileSize, d.entries[0].offset, unpacked, size);
      packed.resize(size);
      // Reads on from where readPackageEntrySizes left the stream, directly at the packed bytes; a
      // seek or read between the two calls would break this.
      in.read(reinterpret_cast<char*>(packed.data()), size);
      input.added.push_back({name, unpacked, packed});
    }
    ASSERT_EQ(apply(input).kind, PatchOutcomeKind::updated);
    PackageDirectory directory;
    EXPECT_EQ(patch_test::contentOf(install / "game.dat", &directory), c.expected);
    size_t kept = kOld.size();
    for (const std::string& r : c.removals) kept -= r == "C.TXT" ? 1 : 0;
    // Only C.TXT lowers the count, so the second case expects 3 entries although it names two
    // removals. The last case expects 4 + 1 = 5: A.TXT is in the package twice, and contentOf
    // shows the first of them.
    EXPECT_EQ(directory.entries.size(), kept + c.added.size());
    EXPECT_EQ(directory.notes[0], sjis("ゲーム本編"));
    // The patch's three notes fill places 2 to 4, so input.notes[0] arrives at index 1, behind the
    // old note at index 0.
    EXPECT_EQ(directory.notes[1], "two");
    EXPECT_EQ(directory.notes[3], "four");
  }
}

TEST_F(PatchApply, ANameThatWouldLeaveTheInstallFolderChangesNothing) {
  fs::create_directories(work / "outside");
  patch_test::writeBytes(work / "outside" / "victim.txt", bytesOf("must stay"));
  // A real old package, so that a target outside the folder would be patched successfully if its
  // name were let through. The refusal then comes from the name and not from a missing or
  // unreadable file.
  patch_test::writeBytes(work / "outside" / "GAME.DAT", patch_test::readBytes(work / "old.dat"));
  fs::create_directory_symlink(work / "outside", install / "linked");
  fs::create_symlink(work / "outside" / "GAME.DAT", install / "LINK.DAT");

  struct Case {
    const char* what;
    std::string target;
    std::string wholeFile;  // empty: none
  } cases[] = {
      {"a target above the folder", "..\\outside\\GAME.DAT", ""},
      {"an absolute target", "/tmp/GAME.DAT", ""},
      {"a target on a drive", "C:\\GAME.DAT", ""},
      {"a target through a link that points outside", "LINK.DAT", ""},
      {"a whole file above the folder", "GAME.DAT", "..\\outside\\victim.txt"},
      {"a whole file that climbs out of a subfolder", "GAME.DAT", "sub\\..\\..\\outside\\victim.txt"},
      {"a whole file with forward slashes", "GAME.DAT", "../outside/victim.txt"},
      {"a whole file through a linked folder", "GAME.DAT", "linked\\victim.txt"},
      {"an absolute whole file", "GAME.DAT", "/tmp/victim.txt"},
  };
  // One snapshot serves the whole loop, since no case may change anything. It covers the folder
  // `outside` too, because that lies below the work folder.
  auto before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatchBuildInput input = patch_test::diffOf(work / "old.dat", work / "new.dat");
    input.targetName = c.target;
    if (!c.wholeFile.empty()) input.wholeFiles = {{c.wholeFile, 0, bytesOf("evil")}};
    PatchOutcome outcome = apply(input);
    EXPECT_EQ(outcome.kind, PatchOutcomeKind::failed);
    EXPECT_NE(outcome.message.find(sjis("インストールフォルダの外")), std::string::npos) << utf8(outcome.message);
    EXPECT_FALSE(outcome.runCompanion());
    // In the whole-file cases the target is a proper one, and its package would be rebuilt in
    // phases 1 and 2 before the whole file's turn. No phase at all means that the names are
    // checked before that work begins.
    EXPECT_TRUE(phases.empty()) << "nothing was started";
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(PatchApply, FailuresLeaveTheOldPackageAsItWas) {
  auto before = snapshot();
  PatchBuildInput input = patch_test::diffOf(work / "old.dat", work / "new.dat");

  input.targetName = "MISSING.DAT";
  PatchOutcome missing = apply(input);
  EXPECT_EQ(missing.kind, PatchOutcomeKind::failed);
  EXPECT_EQ(missing.message, sjis("差分対象のファイル(MISSING.DAT)が見つかりません\nインストールされたフォルダで実行してください"));

  // The temporary's name is taken by a folder: it cannot be created.
  input.targetName = "GAME.DAT";
  fs::create_directory(install / kPatchTempName);
  before = snapshot();
  PatchOutcome blocked = apply(input);
  EXPECT_EQ(blocked.kind, PatchOutcomeKind::failed);
  EXPECT_EQ(blocked.message, sjis("一時ファイルの作成に失敗しました\n書き込み禁止のディスクではないか、空き容量があるか確認してください"));
  EXPECT_EQ(snapshot(), before);
  // The folder has to go before the next step, which would otherwise fail for this reason and give
  // the same message without the full disk playing a part.
  fs::remove(install / kPatchTempName);

  // The disk fills up while the new package is written: every write past 100 bytes falls short.
  before = snapshot();
  {
    // The tool is read from memory and the limit does not touch reading, so only the output is
    // hit. The block ends the limit before the test writes its own damaged package below.
    FileSizeLimit diskFull(100);
    PatchOutcome filled = apply(input);
    EXPECT_EQ(filled.kind, PatchOutcomeKind::failed);
    EXPECT_EQ(filled.message, blocked.message);
  }
  EXPECT_EQ(snapshot(), before) << "the old package stays, and the temporary is gone";

  // An old package whose entry lies outside the file is not rebuilt.
  std::vector<uint8_t> broken = patch_test::readBytes(install / "game.dat");
  // Three bytes off the end leave the directory intact but let the last entry's data run past the
  // end of the file. The patch itself was made from the undamaged copy in the work folder.
  broken.resize(broken.size() - 3);
  patch_test::writeBytes(install / "game.dat", broken);
  before = snapshot();
  PatchOutcome damaged = apply(input);
  EXPECT_EQ(damaged.kind, PatchOutcomeKind::failed);
  EXPECT_FALSE(damaged.message.empty());
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
