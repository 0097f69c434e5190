// The patch tool and the patch builder run as programs: okra-build makes a tool from two packages
// made by nvq-pack, the tool's batch form rebuilds the installed package so that nvq-pack lists the
// new one, a patch killed at any moment leaves the old or the new package whole, and the tool
// refuses to run beside the engine, without an installation or with a patch that lies.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/storage/little_endian.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "tests/patcher/patch_test_support.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

class OkraProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(run);
    // The XDG rules want the runtime folder open to its owner alone. A new folder gets its mode
    // from the umask, so the mode is set outright.
    fs::permissions(run, fs::perms::owner_all);
    fs::create_directories(install);
    fs::create_directories(work / "config");
  }

  // Both paths have counterparts in the tests: an InstanceLock made with `run` meets the lock of
  // the started tool, and a SettingsStore at config/nvq is the one the tool reads.
  std::vector<std::string> environment() const {
    return {"XDG_RUNTIME_DIR=" + run.string(), "XDG_CONFIG_HOME=" + (work / "config").string()};
  }

  // Packs `files` with nvq-pack into `package`.
  void pack(const fs::path& package, const patch_test::Files& files, const std::vector<std::string>& notes) {
    // The source folder is named after the package, src-old.dat for old.dat, so the files of the
    // old and the new package do not mix.
    fs::path source = work / ("src-" + package.filename().string());
    // A second pack under the same name must not pick up entries left from the first.
    fs::remove_all(source);
    for (const auto& [name, text] : files) patch_test::writeBytes(source / name, bytesOf(text));
    std::vector<std::string> args = {"create", package.string(), source.string(), "--banner", "test game"};
    // The notes are handed on as they come, an option followed by its value, such as "--note1",
    // "old".
    args.insert(args.end(), notes.begin(), notes.end());
    ProgramRun r = runProgram(builtProgram("nvq-pack"), args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // Returns the run without checking it, so the caller has to assert the exit code before using
  // `tool`. The finish time is fixed so that two builds from the same inputs can be compared byte
  // for byte. The key \Test\Game is the one that the tests' settings hold as Software\Test\Game.
  ProgramRun build(const fs::path& tool, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--old", (work / "old.dat").string(), "--new", (work / "new.dat").string(),
                                     "--key", "\\Test\\Game", "--target", "game.dat", "-o", tool.string(),
                                     "--finish-time", "1700000000"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProgram(builtProgram("okra-build"), args);
  }

  // An empty `args` stands for an unattended update of `install`. To leave the folder out, so that
  // the tool has to look it up in the settings, pass {"--yes"} alone; the list given then replaces
  // the default as a whole.
  ProgramRun okra(const fs::path& tool, std::vector<std::string> args = {}) {
    return runProgram(tool, args.empty() ? std::vector<std::string>{"--yes", "--install-dir", install.string()} : args,
                      environment());
  }

  // Members are initialised in the order of their declaration: `fixture` has to stay before
  // `work`, and `work` before the two paths made from it.
  GameFixture fixture;
  const fs::path work = fixture.dir();
  const fs::path run = work / "run";
  const fs::path install = work / "install";
};

// The entries of an nvq-pack listing as name and unpacked size, in name order (the offsets differ).
std::vector<std::string> listedNames(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // The prefix is looked for at position 0 only. An entry whose own name starts with "note"
    // would be dropped too, so the packages compared here have none.
    if (line.rfind("note", 0) == 0) continue;
    std::istringstream fields(line);
    std::string name, unpacked;
    // Reads the first two fields and ignores the rest of the line: a line starting "a.txt 3"
    // becomes "a.txt 3" whatever follows it.
    fields >> name >> unpacked;
    names.push_back(name + " " + unpacked);
  }
  // The rebuilt package may hold its entries in another order than the one nvq-pack made.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(OkraProgram, APatchMadeFromTwoPackagesTurnsTheOldIntoTheNew) {
  pack(work / "old.dat", {{"a.txt", "one"}, {"b.txt", "two"}, {"c.txt", "three"}},
       {"--note1", "本編", "--note2", "1.00"});
  // Against the old package a.txt is unchanged, b.txt changed, c.txt gone and d.txt new, so one
  // patch covers every kind of difference.
  pack(work / "new.dat", {{"a.txt", "one"}, {"b.txt", "two, changed"}, {"d.txt", "four"}},
       {"--note1", "修正", "--note2", "バージョン1.31", "--note4", "８月２６日公開の修正パッチ適用済"});
  patch_test::writeBytes(work / "new.ini", bytesOf("[GameData]\nStart=START.TXT\n"));
  ASSERT_EQ(build(work / "patch", {"--file", "nvq.ini=" + (work / "new.ini").string()}).exitCode, 0);
  ProgramRun again = build(work / "patch2", {"--file", "nvq.ini=" + (work / "new.ini").string()});
  ASSERT_EQ(again.exitCode, 0);
  EXPECT_EQ(patch_test::readBytes(work / "patch"), patch_test::readBytes(work / "patch2"))
      << "the same inputs give the same bytes";

  fs::copy_file(work / "old.dat", install / "game.dat");
  patch_test::writeBytes(install / "nvq.ini", bytesOf("old"));
  ProgramRun r = okra(work / "patch");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The total shown is four although this patch passes through three phases: the package and the
  // single whole file nvq.ini do not need the last one.
  for (const char* phase : {"更新中:フェーズ１／４", "更新中:フェーズ２／４", "更新中:フェーズ３／４"})
    EXPECT_NE(r.out.find(phase), std::string::npos) << phase << " in\n" << r.out;
  EXPECT_EQ(r.out.find("フェーズ４"), std::string::npos) << "there is no second whole file";

  ProgramRun listed = runProgram(builtProgram("nvq-pack"), {"list", (install / "game.dat").string()});
  ProgramRun expected = runProgram(builtProgram("nvq-pack"), {"list", (work / "new.dat").string()});
  ASSERT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listedNames(listed.out), listedNames(expected.out));
  EXPECT_NE(listed.out.find("note1: 本編\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("note2: バージョン1.31\n"), std::string::npos);
  EXPECT_NE(listed.out.find("note4: ８月２６日公開の修正パッチ適用済\n"), std::string::npos);
  // The listing gives names and sizes only, so the unpacked contents are compared as well.
  EXPECT_EQ(patch_test::contentOf(install / "game.dat"), patch_test::contentOf(work / "new.dat"));
  EXPECT_EQ(readText(install / "nvq.ini"), "[GameData]\nStart=START.TXT\n");

  // The tool has to recognise its own result: a second run on the updated package succeeds and
  // says that nothing is left to do.
  ProgramRun second = okra(work / "patch");
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_NE(second.out.find("既にアップデート済みです"), std::string::npos) << second.out;
}

TEST_F(OkraProgram, APatchKilledAtAnyMomentLeavesTheOldOrTheNewPackageWhole) {
  // Entries of noise, so that the rebuild takes long enough to be cut at many places.
  std::mt19937 random(17);
  patch_test::Files oldFiles, newFiles;
  for (int i = 0; i < 48; ++i) {
    std::string noise(24 * 1024, ' ');
    for (char& c : noise) c = static_cast<char>('a' + random() % 26);
    std::string name = "E" + std::to_string(i) + ".BIN";
    oldFiles.push_back({name, noise});
    // The remainder of i by 3 decides an entry's fate: 0 is removed, 1 kept, 2 changed. Entry 3 is
    // missing from the new package, 4 is the same and 5 ends in "changed". Of the 48 old entries
    // 32 stay, and NEW.BIN makes 33.
    if (i % 3 != 0) newFiles.push_back({name, i % 3 == 1 ? noise : noise + "changed"});
  }
  newFiles.push_back({"NEW.BIN", "added"});
  pack(work / "old.dat", oldFiles, {"--note1", "old"});
  pack(work / "new.dat", newFiles, {"--note1", "new", "--note2", "v2"});
  patch_test::writeBytes(work / "new.ini", std::vector<uint8_t>(100000, 'n'));
  ASSERT_EQ(build(work / "patch", {"--file", "nvq.ini=" + (work / "new.ini").string()}).exitCode, 0);

  const std::vector<uint8_t> oldPackage = patch_test::readBytes(work / "old.dat");
  const std::vector<uint8_t> oldIni(100000, 'o');
  // Every round starts from the old package and the old whole file, since the round before may
  // have left either one updated.
  auto reset = [&] {
    patch_test::writeBytes(install / "game.dat", oldPackage);
    patch_test::writeBytes(install / "nvq.ini", oldIni);
  };
  reset();
  auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(okra(work / "patch").exitCode, 0);
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
  // The reference is what an uninterrupted run writes, not new.dat: a rebuilt package has the same
  // content but need not have the same bytes, and the rounds below compare bytes.
  const std::vector<uint8_t> newPackage = patch_test::readBytes(install / "game.dat");
  const std::vector<uint8_t> newIni = patch_test::readBytes(install / "nvq.ini");
  // If the two were equal, the checks for "old or new" below would prove nothing.
  ASSERT_NE(newPackage, oldPackage);

  // The delays reach to one and a half times the measured run. If that took 200000 microseconds,
  // they go from 0 to 300000, so kills fall before the start of the work, within it and after its
  // end.
  std::uniform_int_distribution<long> delay(0, whole.count() * 3 / 2);
  int leftOld = 0, leftNew = 0;
  for (int round = 0; round < 40; ++round) {
    reset();
    platform::ChildProcess child;
    ASSERT_TRUE(child.start({(work / "patch").string(), "--yes", "--install-dir", install.string()}, {}, environment(), true));
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    // The wait has to follow the kill: the files may be read only when the process is gone and can
    // no longer change them.
    child.kill();
    child.wait();
    std::vector<uint8_t> package = patch_test::readBytes(install / "game.dat");
    std::vector<uint8_t> ini = patch_test::readBytes(install / "nvq.ini");
    ASSERT_TRUE(package == oldPackage || package == newPackage) << "round " << round << ": a mixed package";
    ASSERT_TRUE(ini == oldIni || ini == newIni) << "round " << round << ": a mixed whole file";
    // Tells the order of the replacements. An old package beside a new nvq.ini must not occur,
    // while a new package may still have either ini, because the kill can fall between the two
    // steps.
    if (package == oldPackage) {
      ASSERT_EQ(ini, oldIni) << "whole files are replaced only after the package";
      ++leftOld;
    } else {
      ++leftNew;
    }
    // A run after the killed one finishes the update, whatever it left.
    ASSERT_EQ(okra(work / "patch").exitCode, 0) << "round " << round;
    ASSERT_EQ(patch_test::readBytes(install / "game.dat"), newPackage) << "round " << round;
    ASSERT_EQ(patch_test::readBytes(install / "nvq.ini"), newIni) << "round " << round;
  }
  // Which state the kills hit depends on the machine; both are whole either way.
  RecordProperty("left_old", leftOld);
  RecordProperty("left_new", leftNew);

  // Kills that land while the new package is being written: as soon as its temporary appears.
  int caughtWriting = 0;
  for (int round = 0; round < 10; ++round) {
    reset();
    platform::ChildProcess child;
    ASSERT_TRUE(child.start({(work / "patch").string(), "--yes", "--install-dir", install.string()}, {}, environment(), true));
    bool writing = false;
    // The looking is bounded: 200000 turns with a sleep of 50 microseconds come to at least ten
    // seconds, after which the tool is killed even if no temporary was seen.
    for (int i = 0; i < 200000 && !writing; ++i) {
      writing = fs::exists(install / "NVQPATCH.TMP");
      if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    child.kill();
    child.wait();
    if (writing) ++caughtWriting;
    std::vector<uint8_t> package = patch_test::readBytes(install / "game.dat");
    ASSERT_TRUE(package == oldPackage || package == newPackage) << "round " << round << ": a mixed package";
    ASSERT_TRUE(patch_test::readBytes(install / "nvq.ini") == oldIni ||
                patch_test::readBytes(install / "nvq.ini") == newIni) << "round " << round;
  }
  EXPECT_GT(caughtWriting, 0) << "no kill landed while the package was written";
}

TEST_F(OkraProgram, RefusesBesideTheEngineWithoutAnInstallationAndWithALyingPatch) {
  pack(work / "old.dat", {{"a.txt", "one"}}, {});
  pack(work / "new.dat", {{"a.txt", "two"}}, {});
  ASSERT_EQ(build(work / "patch").exitCode, 0);
  fs::copy_file(work / "old.dat", install / "game.dat");
  const std::vector<uint8_t> old = patch_test::readBytes(install / "game.dat");

  {
    // The engine running on this game holds its lock.
    platform::InstanceLock engineRunning(platform::gameLockName(install), run.string());
    // Checked first, because without the lock in hand the tool would simply update the package and
    // the refusal below could not be seen.
    ASSERT_TRUE(engineRunning.acquired());
    ProgramRun r = okra(work / "patch");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("修正ファイルはゲームを終了させた状態で適用してください"), std::string::npos) << r.err;
  }

  {
    // The lock named "Okra" in the same runtime folder plays a running copy of the tool. Unlike
    // the engine's lock it leads to exit code 0 and no text at all, yet the package must stay as
    // it was.
    platform::InstanceLock anotherCopy("Okra", run.string());
    ProgramRun r = okra(work / "patch");
    EXPECT_EQ(r.exitCode, 0) << "a second copy ends silently";
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(patch_test::readBytes(install / "game.dat"), old);
  }

  // The install folder comes from the value the engine writes in the game's settings.
  ProgramRun notInstalled = okra(work / "patch", {"--yes"});
  // This run has to come before the settings are saved further down: with neither an option nor a
  // stored folder, the tool has nowhere to look.
  EXPECT_EQ(notInstalled.exitCode, 1);
  EXPECT_NE(notInstalled.err.find("ゲームがインストールされていません"), std::string::npos) << notInstalled.err;

  // The plain okra program is started here, not a tool made by okra-build, so it carries no patch.
  ProgramRun noPatch = okra(builtProgram("okra"));
  EXPECT_EQ(noPatch.exitCode, 1);
  EXPECT_NE(noPatch.err.find("パッチデータが含まれていません"), std::string::npos) << noPatch.err;

  std::vector<uint8_t> lying = patch_test::readBytes(work / "patch");
  // Overwrites the four bytes that start 12 before the end with the size of the whole file. In a
  // tool of 5000 bytes, offset 4988 would then hold 5000. The tool has to report damaged patch
  // data and stop before it touches the package or creates its temporary.
  putU32(lying.data() + lying.size() - 12, static_cast<uint32_t>(lying.size()));
  patch_test::writeBytes(work / "lying", lying);
  // The altered copy is written as plain data and needs the execute permission before it can be
  // started.
  fs::permissions(work / "lying", fs::perms::owner_all);
  ProgramRun refused = okra(work / "lying");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("パッチデータが壊れています"), std::string::npos) << refused.err;
  EXPECT_EQ(patch_test::readBytes(install / "game.dat"), old);
  EXPECT_FALSE(fs::exists(install / "NVQPATCH.TMP"));

  platform::SettingsStore settings("Software\\Test\\Game", work / "config" / "nvq");
  settings.setString("InstallFolder", install.string());
  ASSERT_TRUE(settings.save());
  // The same arguments as in the run that found no installation; what has changed is the
  // InstallFolder setting, so the success shows that it was read.
  ProgramRun found = okra(work / "patch", {"--yes"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(patch_test::contentOf(install / "game.dat"), patch_test::contentOf(work / "new.dat"));
}

TEST_F(OkraProgram, RefusesWhileTheEngineRunsThatGame) {
  pack(work / "old.dat", {{"a.txt", "one"}}, {});
  pack(work / "new.dat", {{"a.txt", "two"}}, {});
  ASSERT_EQ(build(work / "patch").exitCode, 0);
  GameFixture game;
  GameFixture::simple(game, "待っています<P>");
  fs::copy_file(work / "old.dat", game.path("game.dat"));
  const fs::path log = work / "engine.log";

  // The engine waits for a click until it is ended; its log shows the text once it runs.
  platform::ChildProcess engine;
  // The engine gets the same environment as the tool. Both must use one runtime folder, or the
  // tool would not see the engine's lock.
  ASSERT_TRUE(engine.start({builtProgram("nvq").string(), "--headless", "--log", log.string(), "--timeout", "240000",
                            game.dir().string()},
                           {}, environment(), true));
  // Polls the log for the scenario's text, for at least 240 seconds (12000 turns of 20
  // milliseconds). Starting the tool any earlier could overtake the engine before it holds its
  // lock.
  bool running = false;
  for (int i = 0; i < 12000 && !running; ++i) {
    running = readText(log).find("待っています") != std::string::npos;
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(running) << readText(log);

  // The folder named another way than the engine was given it is the same game.
  ProgramRun refused = okra(work / "patch", {"--yes", "--install-dir", (game.dir() / "." / "").string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("修正ファイルはゲームを終了させた状態で適用してください"), std::string::npos) << refused.err;
  EXPECT_EQ(patch_test::readBytes(game.path("game.dat")), patch_test::readBytes(work / "old.dat"));

  // With the engine ended and waited for, the same patch goes through on the same folder, which
  // shows that the running engine was the reason for the refusal.
  engine.kill();
  engine.wait();
  ProgramRun after = okra(work / "patch", {"--yes", "--install-dir", game.dir().string()});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(patch_test::contentOf(game.path("game.dat")), patch_test::contentOf(work / "new.dat"));
}

TEST_F(OkraProgram, FindsTheInstallationThatTheEngineWroteIntoItsSettings) {
  pack(work / "old.dat", {{"a.txt", "one"}}, {});
  pack(work / "new.dat", {{"a.txt", "two"}}, {});
  ASSERT_EQ(build(work / "patch").exitCode, 0);
  // A game under the settings key of the patch, in a folder with a Japanese name.
  GameFixture made;
  // KEY has to equal the --key that build() passes, since the tool looks for the install folder
  // under the key stored in its patch.
  made.ini("START.TXT").scenario("START.TXT", "終わり")
      .extensionSettings("TITLE=\"Test\"\nKEY=\"\\Test\\Game\"\nSCREENSIZE=640,480\nMSGWND=0\n");
  const fs::path game = work / "ゲーム";
  fs::copy(made.dir(), game, fs::copy_options::recursive);
  fs::copy_file(work / "old.dat", game / "game.dat");
  // One run of the engine up to the scenario's end is enough for it to record the folder it was
  // started from.
  ProgramRun played = runGame(game, {"--exit-on-stop"});
  ASSERT_EQ(played.exitCode, 0) << played.err;

  // okra() does not serve here, as its environment points to the fixture's own config folder. The
  // engine's settings lie in the game's "settings" folder, and no install folder is given on the
  // command line.
  ProgramRun r = runProgram(work / "patch", {"--yes"},
                            {"XDG_RUNTIME_DIR=" + run.string(), "XDG_CONFIG_HOME=" + (game / "settings").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(game.string()), std::string::npos) << "the folder is shown as it is named\n" << r.out;
  EXPECT_EQ(patch_test::contentOf(game / "game.dat"), patch_test::contentOf(work / "new.dat"));
}

// The window drawn once into a BMP by the tool `tool` for the installation `folder`: its height,
// and the counts of its text pixels (dark) and of its link's (blue).
struct WindowShot {
  uint32_t height = 0;
  int dark = 0, blue = 0;
};

// Draws without a display through SDL's offscreen driver. When the shot is missing or is no BMP,
// the result keeps its zeros, and the callers' lower bounds then fail.
WindowShot windowOf(const fs::path& tool, const fs::path& folder, std::vector<std::string> environment,
                    const fs::path& shot) {
  environment.push_back("SDL_VIDEODRIVER=offscreen");
  ProgramRun r = runProgram(tool, {"--install-dir", folder.string(), "--snapshot", shot.string()}, environment);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint8_t> bmp = patch_test::readBytes(shot);
  WindowShot out;
  // A BMP starts with 54 bytes of headers, 14 for the file and 40 for the image; a file no longer
  // than that has no pixels.
  if (bmp.size() <= 54 || bmp[0] != 'B') return out;
  out.height = getU32(bmp.data() + 22);
  // The header gives the start of the pixels at offset 10 and the height at 22. Each pixel takes
  // four bytes in the order blue, green, red and a fourth that is ignored.
  for (size_t i = getU32(bmp.data() + 10); i + 3 < bmp.size(); i += 4) {
    uint8_t b = bmp[i], g = bmp[i + 1], red = bmp[i + 2];
    // The limits leave room for softened edges: a pixel of 40, 40, 40 counts as text and one of
    // 255, 0, 0 (blue first) as link, while a pale mixture of text and background counts as
    // neither.
    if (b < 80 && g < 80 && red < 80) ++out.dark;
    if (b > 200 && g < 60 && red < 60) ++out.blue;
  }
  return out;
}

TEST_F(OkraProgram, TheWindowShowsThePatchWithItsTexts) {
  pack(work / "old.dat", {{"a.txt", "one"}}, {});
  pack(work / "new.dat", {{"a.txt", "two"}}, {"--note1", "修正"});
  ASSERT_EQ(build(work / "patch").exitCode, 0);
  fs::copy_file(work / "old.dat", install / "game.dat");
  // This shot also serves as the measure for the folded one below, which is compared with its
  // height and its dark pixels.
  WindowShot shown = windowOf(work / "patch", install, environment(), work / "window.bmp");
  EXPECT_GT(shown.dark, 500) << "the texts are drawn";
  EXPECT_GT(shown.blue, 50) << "the link to the maker's page is drawn in blue";
  EXPECT_EQ(patch_test::readBytes(install / "game.dat"), patch_test::readBytes(work / "old.dat"))
      << "showing the window changes nothing";

  // A description of the longest kind and a deep folder are folded, and the window grows to hold
  // them with its buttons and link below.
  std::string longest;  // CP932: 14 times 18 bytes and a full stop, 254 bytes
  while (longest.size() + 18 <= 254) longest += sjis("修正パッチの説明文");
  // The loop stops at 14 times 18, or 252 bytes, because another 18 would make 270. The full stop
  // takes two bytes in CP932 and brings the text to exactly 254.
  longest += sjis("。");
  // The text is measured in CP932 but passed as UTF-8, the encoding in which the tests give their
  // other command line texts.
  ASSERT_EQ(build(work / "long", {"--description", utf8(longest)}).exitCode, 0);
  const fs::path deep = install / "とても長い名前のインストールフォルダ" / "ゲーム本体" / "データ";
  fs::create_directories(deep);
  fs::copy_file(work / "old.dat", deep / "game.dat");
  WindowShot folded = windowOf(work / "long", deep, environment(), work / "long.bmp");
  EXPECT_GT(folded.height, shown.height);
  EXPECT_GT(folded.dark, shown.dark * 2) << "the whole text is drawn";
  EXPECT_GT(folded.blue, 50) << "the link is still drawn below them";
}

TEST_F(OkraProgram, TheWindowUpdatesOnItsFirstButtonAndLeavesOnItsSecond) {
  pack(work / "old.dat", {{"a.txt", "one"}, {"b.txt", "two"}}, {"--note1", "本編"});
  pack(work / "new.dat", {{"a.txt", "one, changed"}, {"c.txt", "three"}}, {"--note2", "v2"});
  ASSERT_EQ(build(work / "patch").exitCode, 0);
  fs::copy_file(work / "old.dat", install / "game.dat");
  std::vector<std::string> env = environment();
  env.push_back("SDL_VIDEODRIVER=offscreen");

  // Escape is "やめる": the window closes and nothing changes.
  ProgramRun left = runProgram(work / "patch", {"--install-dir", install.string(), "--press", "Escape"}, env);
  EXPECT_EQ(left.exitCode, 0) << left.err;
  EXPECT_EQ(patch_test::readBytes(install / "game.dat"), patch_test::readBytes(work / "old.dat"));

  // Return is "続ける": the worker rebuilds the package, then the window closes.
  ProgramRun updated = runProgram(work / "patch", {"--install-dir", install.string(), "--press", "Return"}, env);
  EXPECT_EQ(updated.exitCode, 0) << updated.err;
  PackageDirectory directory;
  EXPECT_EQ(patch_test::contentOf(install / "game.dat", &directory), patch_test::contentOf(work / "new.dat"));
  // The old package has only note1 and the new one only note2. The result holds both: a note that
  // the new package lacks is kept from the old. Notes are stored in CP932, hence sjis() for the
  // Japanese one, while "v2" is the same in either encoding.
  EXPECT_EQ(directory.notes[0], sjis("本編"));
  EXPECT_EQ(directory.notes[1], "v2");
  EXPECT_FALSE(fs::exists(install / "NVQPATCH.TMP"));
}

}  // namespace
