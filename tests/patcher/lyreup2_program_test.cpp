// The disc movie updater run as a program: it copies the movie from a fixture "disc" folder (given
// as an option, as a setting, or found by its label among mounted discs), never over a file that is
// there, and the patch tool starts it after an update.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mounted_discs.h"
#include "platform/process.h"
#include "platform/replacement_file.h"
#include "platform/settings_store.h"
#include "tests/patcher/patch_test_support.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

class Lyreup2 : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(install);
    patch_test::writeBytes(disc / "GAMEDATA" / "LYRE.MPG", bytesOf("movie from the disc"));
    fs::permissions(disc / "GAMEDATA" / "LYRE.MPG", fs::perms::owner_read | fs::perms::group_read);
  }

  ProgramRun lyreup2(std::vector<std::string> args) {
    args.push_back("--yes");
    return runProgram(builtProgram("lyreup2"), args, {"XDG_CONFIG_HOME=" + (work / "config").string()});
  }

  GameFixture fixture;
  const fs::path work = fixture.dir();
  const fs::path install = work / "install";
  const fs::path disc = work / "disc";
};

TEST_F(Lyreup2, CopiesTheMovieFromTheDiscFolderAndClearsItsReadOnlyBits) {
  ProgramRun r = lyreup2({"--install-dir", install.string(), "--disc", disc.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("アップデート完了"), std::string::npos);
  EXPECT_EQ(readText(install / "lyre.mpg"), "movie from the disc");
  EXPECT_TRUE((fs::status(install / "lyre.mpg").permissions() & fs::perms::owner_write) != fs::perms::none);
  EXPECT_FALSE(fs::exists(install / "NVQMOVIE.TMP"));
}

TEST_F(Lyreup2, NeverOverwritesAMovieThatIsThere) {
  for (const char* name : {"lyre.mpg", "LYRE.MPG"}) {
    SCOPED_TRACE(name);
    patch_test::writeBytes(install / name, bytesOf("the player's own"));
    ProgramRun r = lyreup2({"--install-dir", install.string(), "--disc", disc.string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("アップデート完了"), std::string::npos) << "only the completion message";
    EXPECT_EQ(readText(install / name), "the player's own");
    EXPECT_EQ(std::distance(fs::directory_iterator(install), fs::directory_iterator()), 1);
    fs::remove(install / name);
  }
  // The copy refuses a name that appeared while it ran, too.
  patch_test::writeBytes(install / "lyre.mpg", bytesOf("mine"));
  EXPECT_EQ(platform::copyFileNoOverwrite(disc / "GAMEDATA" / "LYRE.MPG", install / "lyre.mpg", install / "t.tmp"),
            platform::CopyResult::targetExists);
  EXPECT_EQ(readText(install / "lyre.mpg"), "mine");
}

// A copy that cannot be made is told, and the completion message does not follow: a disc
// without the movie, and a game folder where the temporary file cannot be written.
TEST_F(Lyreup2, ACopyThatFailsIsToldInsteadOfTheCompletion) {
  struct Case {
    bool noMovie;  // else the temporary file cannot be written
    const char* message;
  } cases[] = {{true, "ディスクのムービーファイルを読めませんでした"},
               {false, "ムービーファイルをゲームのフォルダに書けませんでした"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const bool noMovie = c.noMovie;
    const fs::path movie = disc / "GAMEDATA" / "LYRE.MPG", away = work / "LYRE.MPG";
    if (noMovie) fs::rename(movie, away);
    if (!noMovie) fs::create_directories(install / "NVQMOVIE.TMP");  // a folder in the temporary's place
    ProgramRun r = lyreup2({"--install-dir", install.string(), "--disc", disc.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("アップデート完了"), std::string::npos);
    EXPECT_FALSE(fs::exists(install / "lyre.mpg"));
    if (noMovie) fs::rename(away, movie);
    fs::remove_all(install / "NVQMOVIE.TMP");
  }
}

TEST_F(Lyreup2, FindsTheInstallationAndTheDiscThroughTheSettingsAndTheMountedDiscs) {
  ProgramRun none = lyreup2({"--key", "Software\\Test\\Game"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("ゲームがインストールされていません"), std::string::npos) << none.err;

  platform::SettingsStore settings("Software\\Test\\Game", work / "config" / "nvq");
  settings.setString("InstallFolder", install.string());
  ASSERT_TRUE(settings.save());
  ProgramRun noDisc = lyreup2({"--key", "Software\\Test\\Game", "--mounts", (work / "no-mounts").string()});
  EXPECT_EQ(noDisc.exitCode, 1) << "no disc and no way to ask: the program ends without the completion message";
  EXPECT_NE(noDisc.err.find("LyreのCD-ROMディスクを、ドライブにセットしてください"), std::string::npos);
  EXPECT_EQ(noDisc.out.find("アップデート完了"), std::string::npos);

  // A disc mounted at a folder named after its label, in capitals: accepted.
  fs::create_directories(work / "media");
  fs::rename(disc, work / "media" / "LYRE");
  patch_test::writeBytes(work / "mounts", bytesOf("/dev/sda1 / ext4 rw 0 0\n"
                                                   "/dev/loop7 " + (work / "media" / "OTHER").string() + " iso9660 ro 0 0\n"
                                                   "/dev/loop8 " + (work / "media" / "LYRE").string() + " iso9660 ro 0 0\n"));
  ProgramRun mounted = lyreup2({"--key", "Software\\Test\\Game", "--mounts", (work / "mounts").string()});
  EXPECT_EQ(mounted.exitCode, 0) << mounted.err;
  EXPECT_EQ(readText(install / "lyre.mpg"), "movie from the disc");

  // The setting that names a disc folder.
  fs::remove(install / "lyre.mpg");
  settings.setString("DiscFolder", (work / "media" / "LYRE").string());
  ASSERT_TRUE(settings.save());
  ProgramRun bySetting = lyreup2({"--key", "Software\\Test\\Game", "--mounts", (work / "no-mounts").string()});
  EXPECT_EQ(bySetting.exitCode, 0) << bySetting.err;
  EXPECT_EQ(readText(install / "lyre.mpg"), "movie from the disc");
}

// The first sectors of an ISO 9660 disc: its primary volume descriptor, carrying `label`, and the
// descriptor set's terminator. Enough for the label to be read from the "device".
std::vector<uint8_t> discImage(const std::string& label) {
  constexpr size_t kSector = 2048;
  std::vector<uint8_t> image(18 * kSector, 0);
  auto descriptor = [&](size_t sector, uint8_t type) {
    uint8_t* d = image.data() + sector * kSector;
    d[0] = type;
    std::memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    return d;
  };
  uint8_t* primary = descriptor(16, 1);
  std::memset(primary + 8, ' ', 64);  // system and volume identifiers, padded with spaces
  std::memcpy(primary + 40, label.data(), label.size());
  descriptor(17, 255);
  return image;
}

TEST_F(Lyreup2, TheDiscIsTheMountedFileSystemWhoseVolumeLabelMatches) {
  // The label is read from the device: a disc labelled otherwise is passed over even where its
  // mount point bears the name, and the labelled one is found under any folder name.
  patch_test::writeBytes(work / "other.iso", discImage("OTHER"));
  patch_test::writeBytes(work / "lyre.iso", discImage("LYRE"));
  patch_test::writeBytes(work / "media" / "Lyre" / "GAMEDATA" / "lyre.mpg", bytesOf("movie of another disc"));
  fs::create_directories(work / "media");
  fs::rename(disc, work / "media" / "cdrom");
  patch_test::writeBytes(work / "mounts", bytesOf((work / "other.iso").string() + " " + (work / "media" / "Lyre").string() +
                                                  " iso9660 ro 0 0\n" + (work / "lyre.iso").string() + " " +
                                                  (work / "media" / "cdrom").string() + " udf ro 0 0\n"));
  std::vector<platform::MountedVolume> discs = platform::mountedDiscs(work / "mounts");
  ASSERT_EQ(discs.size(), 2u);
  EXPECT_EQ(discs[0].label, "OTHER");
  EXPECT_EQ(discs[1].label, "LYRE");

  ProgramRun r = lyreup2({"--install-dir", install.string(), "--mounts", (work / "mounts").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readText(install / "lyre.mpg"), "movie from the disc");
}

TEST(MountedDiscs, MountLinesAreReadWithTheirEscapes) {
  auto volumes = platform::parseMounts("/dev/sr0 /media/me/GAME\\040DISC iso9660 ro,nosuid 0 0\nbroken\n"
                                       "tmpfs /tmp tmpfs rw 0 0\n");
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].device, "/dev/sr0");
  EXPECT_EQ(volumes[0].mountPoint, "/media/me/GAME DISC");
  EXPECT_EQ(volumes[0].type, "iso9660");
  EXPECT_EQ(volumes[1].type, "tmpfs");
}

TEST(PatchCompanion, ThePatchToolStartsTheUpdaterBesideItAndWaitsForIt) {
  GameFixture fixture;
  const fs::path work = fixture.dir();
  const fs::path install = work / "install";
  fs::create_directories(work / "run");
  fs::permissions(work / "run", fs::perms::owner_all);
  patch_test::writeBytes(work / "old.dat", patch_test::package({{"A.TXT", "a"}}, {}));
  patch_test::writeBytes(work / "new.dat", patch_test::package({{"A.TXT", "b"}}, {}));
  patch_test::writeBytes(install / "game.dat", patch_test::readBytes(work / "old.dat"));
  patch_test::writeBytes(work / "disc" / "GAMEDATA" / "lyre.mpg", bytesOf("movie"));
  fs::create_directories(work / "tool");
  ProgramRun built = runProgram(builtProgram("okra-build"),
                                {"--old", (work / "old.dat").string(), "--new", (work / "new.dat").string(), "--key",
                                 "\\Test\\Game", "--target", "GAME.DAT", "-o", (work / "tool" / "patch").string()});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  fs::copy_file(builtProgram("lyreup2"), work / "tool" / "lyreup2.bin");
  platform::SettingsStore settings("Software\\Test\\Game", work / "config" / "nvq");
  settings.setString("DiscFolder", (work / "disc").string());
  ASSERT_TRUE(settings.save());

  const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + (work / "run").string(),
                                                 "XDG_CONFIG_HOME=" + (work / "config").string()};
  // The install folder named relative to the folder the tool is started in: the updater, which
  // runs in the install folder, still finds it.
  platform::ChildProcess relative;
  ASSERT_TRUE(relative.start({(work / "tool" / "patch").string(), "--yes", "--install-dir", "install"}, work,
                             environment, true));
  EXPECT_EQ(relative.wait(), 0);
  EXPECT_EQ(readText(install / "lyre.mpg"), "movie");
  EXPECT_NE(patch_test::contentOf(install / "game.dat"), patch_test::contentOf(work / "old.dat"));

  // Run again: the package is already updated; the updater runs and waits for it.
  fs::remove(install / "lyre.mpg");
  ProgramRun r = runProgram(work / "tool" / "patch", {"--yes", "--install-dir", install.string()}, environment);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("アップデート完了"), std::string::npos) << "the updater ran before the tool ended\n" << r.out;
  EXPECT_NE(r.out.find("既にアップデート済みです"), std::string::npos) << r.out;
  EXPECT_EQ(readText(install / "lyre.mpg"), "movie");
}

}  // namespace
