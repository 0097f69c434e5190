// Loading the extension module named by RESOURCE=: a Windows library is replaced by the engine's
// own module, a native one from the game's files runs only when the player allows it, and it is
// loaded through a private temporary file that is gone afterwards. Then the module's tags run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/variables.h"
#include "engine/shell/module_loader.h"
#include "engine/shell/window_procedure.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "tests/support/script_harness.h"

namespace fs = std::filesystem;

namespace {

// EXPECT instead of ASSERT, because gtest's fatal assertions need a function returning void. After
// a failed read the caller still gets a vector and goes on.
std::vector<uint8_t> ownModuleBytes() {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(platform::readWholeFile(NVQ_OWN_MODULE, bytes));
  return bytes;
}

// The start of a Windows library: the MZ header pointing at a PE header for x86.
std::vector<uint8_t> windowsLibraryBytes() {
  std::vector<uint8_t> bytes(1024, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // The PE header's offset is a little-endian 32-bit value at 0x3C: 80 00 00 00 gives 0x80. The
  // zeros already in the vector complete it, as they do the signature "PE\0\0". The machine field
  // below reads 4C 01 as 0x014C.
  bytes[0x3C] = 0x80;
  bytes[0x80] = 'P';
  bytes[0x81] = 'E';
  bytes[0x84] = 0x4C;
  bytes[0x85] = 0x01;
  return bytes;
}

// Takes its own copy, so the caller's bytes stay whole. A size beyond the end would pad with zeros
// instead of cutting.
std::vector<uint8_t> cutOff(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // Drops the file type bits but keeps setuid, setgid and sticky, so a stray special bit fails the
  // comparison too: a regular file's 0100600 becomes 0600.
  return info.st_mode & 07777;
}

// Temporary files go to a folder of the test's own, so that what a load leaves behind shows.
class TemporaryFolder {
 public:
  // The path is worked out before TMPDIR changes, since temp_directory_path reads that variable
  // itself. The process id keeps test programs running side by side apart.
  TemporaryFolder() : path_(fs::temp_directory_path() / ("nvq-module-test-" + std::to_string(getpid()))) {
    fs::create_directories(path_);
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer getenv gave.
    if (old != nullptr) saved_ = old;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~TemporaryFolder() {
    // An empty saved_ stands for a variable that was not set. The environment is restored before
    // the folder goes, so TMPDIR does not name a deleted folder.
    if (saved_.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", saved_.c_str(), 1);
    fs::remove_all(path_);
  }
  bool empty() const { return fs::is_empty(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::string saved_;
};

TEST(SharedLibraries, OnlyAnElfSharedObjectOfThisMachineIsNative) {
  std::vector<uint8_t> native = ownModuleBytes();
  // The cases below change header bytes up to offset 18 without a bounds check, so a failed read
  // has to end the test here.
  ASSERT_GT(native.size(), 64u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool native;
  };
  // Twenty bytes still hold the magic, word size, byte order, type and machine fields (offsets 0
  // to 19), so the last case is refused for its length and not for a wrong field.
  std::vector<Case> cases = {{"the built module", native, true},
                             {"a Windows library", windowsLibraryBytes(), false},
                             {"an empty file", {}, false},
                             {"a cut-off header", cutOff(native, 20), false}};
  auto changed = [&](size_t offset, uint8_t value) {
    std::vector<uint8_t> bytes = native;
    bytes[offset] = value;
    return bytes;
  };
  // Byte 4 of an ELF file is its class, 1 for 32-bit and 2 for 64-bit; the case picks the one this
  // build is not.
  cases.push_back({"another word size", changed(4, sizeof(void*) == 8 ? 1 : 2), false});
  cases.push_back({"another byte order", changed(5, 2), false});
  // The type field starts at 16: a shared object has 3, a relocatable object 1.
  cases.push_back({"a relocatable object", changed(16, 1), false});
  // Flipping a bit gives a different machine on whatever host built the module: x86-64's 0x3E
  // becomes 0x7E.
  cases.push_back({"another machine", changed(18, static_cast<uint8_t>(native[18] ^ 0x40)), false});
  for (const Case& c : cases) EXPECT_EQ(platform::isNativeSharedLibrary(c.bytes.data(), c.bytes.size()), c.native) << c.what;
}

TEST(SharedLibraries, ThePrivateTemporaryFileIsTheUsersAloneAndGoesCompletely) {
  TemporaryFolder temporary;
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  std::string error;
  auto path = platform::writePrivateTemporaryFile(bytes.data(), bytes.size(), error);
  ASSERT_TRUE(path) << error;
  // Two levels up, because the call makes a private folder under TMPDIR and puts the file inside
  // it.
  EXPECT_EQ(path->parent_path().parent_path(), temporary.path());
  EXPECT_EQ(modeOf(*path), 0600u);
  EXPECT_EQ(modeOf(path->parent_path()), 0700u);
  std::vector<uint8_t> back;
  ASSERT_TRUE(platform::readWholeFile(*path, back));
  EXPECT_EQ(back, bytes);
  // Gets the file's path but must take the enclosing folder away as well, since a leftover empty
  // folder would also make empty() false.
  platform::removePrivateTemporaryFile(*path);
  EXPECT_TRUE(temporary.empty());
}

// loaded with fromGameData false means that the engine's own module was opened in place of the
// game's file.
struct LoadCase {
  const char* what;
  std::vector<uint8_t> resource;  // empty: the resource is missing
  bool allowed;
  bool loaded;
  bool fromGameData;
  const char* logged;  // a part of the trace line that says what happened
};

TEST(ModuleLoading, TheResourceDecidesWhichModuleRuns) {
  // Permission matters only for a native file. The damaged one keeps 200 bytes, so its ELF header
  // is whole and it gets as far as the system's loader; its failure does not bring in the engine's
  // own module.
  const std::vector<LoadCase> cases = {
      {"a Windows library", windowsLibraryBytes(), false, true, false, "is not a shared library of this platform"},
      {"a Windows library, allowed", windowsLibraryBytes(), true, true, false, "the engine's own module takes its place"},
      {"a native library", ownModuleBytes(), false, true, false, "not run without the player's permission"},
      {"a native library, allowed", ownModuleBytes(), true, true, true, "as allowed"},
      {"a damaged native library, allowed", cutOff(ownModuleBytes(), 200), true, false, false, "cannot be loaded"},
      {"no resource", {}, true, false, false, "is not in the game's data"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture game;
    TemporaryFolder temporary;
    if (!c.resource.empty()) game.file("MES/GAME.DLL", c.resource);
    ScriptHarness harness(game);
    engine().extension.resource = "GAME.DLL";
    EXPECT_EQ(loadExtensionModule({NVQ_OWN_MODULE, c.allowed}), c.loaded);
    EXPECT_EQ(engine().module.library.isOpen(), c.loaded);
    EXPECT_EQ(engine().module.fromGameData, c.fromGameData);
    // Checked while the library is still open: on POSIX systems a mapped file can be deleted and
    // its code keeps running. The check also covers the loads that fail.
    EXPECT_TRUE(temporary.empty()) << "the temporary copy is removed once loaded";
    bool said = false;
    for (const TraceLine& line : harness.traces) said = said || line.text.find(c.logged) != std::string::npos;
    EXPECT_TRUE(said) << c.logged;
    if (c.loaded) {
      EXPECT_NE(engine().state.screenHandlers[2], nullptr) << "LoadScreen bound by name";
      EXPECT_EQ(engine().tags.names.count("SETMAP"), 1u);
    }
    // Also runs after a failed load, so unloading has to cope with no open library. It keeps one
    // case's module out of the next.
    unloadExtensionModule();
    EXPECT_FALSE(engine().module.library.isOpen());
  }
}

// The version dialog closes with the module's report of the machine; without a module it has none.
TEST(ModuleLoading, TheVersionTextEndsWithTheModulesReportOfTheMachine) {
  GameFixture game;
  game.file("MES/GAME.DLL", windowsLibraryBytes());
  ScriptHarness harness(game);
  // Asked before loading, to show that the report comes from the module and not from the engine's
  // own text.
  EXPECT_EQ(versionText().find("MEMORY:"), std::string::npos);
  engine().extension.resource = "GAME.DLL";
  ASSERT_TRUE(loadExtensionModule({NVQ_OWN_MODULE, false}));
  std::string text = versionText();
  size_t memory = text.find("MEMORY:");
  ASSERT_NE(memory, std::string::npos) << text;
  // The subtraction cannot wrap: the assertion above found "MEMORY:", so the text has at least
  // seven characters.
  EXPECT_EQ(text.compare(text.size() - 4, 4, "MB\r\n"), 0) << "the report is the text's last part";
  unloadExtensionModule();
}

TEST(ModuleLoading, WithoutAResourceEntryThereIsNoModule) {
  GameFixture game;
  ScriptHarness harness(game);
  // Permission is given here, so the refusal can come only from the missing entry.
  EXPECT_FALSE(loadExtensionModule({NVQ_OWN_MODULE, true}));
  EXPECT_EQ(engine().state.screenHandlers[3], nullptr);
  EXPECT_EQ(engine().tags.names.count("SETCHAR"), 0u);
}

// The module's tags run through the engine's dispatcher and reach the engine only through the
// links: findKey and readValue, the variables, the trace and the command code.
TEST(ModuleTags, RunInTheScriptThroughTheLinks) {
  GameFixture game;
  game.file("MES/GAME.DLL", windowsLibraryBytes());
  game.scenario("START.TXT",
                "<SET HK_P=3><SET YE_P=9><SET KH_P=2>"
                "<SETMAP SRC=\"MAP1.GRD\"><SETMAP><CHECKSCORE><SETCHAR POINT=4 CHAR=1 HREF=\"A.TXT\">END");
  ScriptHarness harness(game, registerScriptTags);
  engine().extension.resource = "GAME.DLL";
  ASSERT_TRUE(loadExtensionModule({NVQ_OWN_MODULE, false}));
  harness.start("START.TXT");
  // The limit on turns lets a script that never stops fail the checks below instead of hanging the
  // test.
  for (int i = 0; i < 100000 && getCommandCode() != code::Stopped; ++i) gameThreadTurn();
  EXPECT_TRUE(harness.traced(TraceLevel::Info, "マップ設定:MAP1.GRD"));
  // Of the scores 3, 9 and 2 set by the script, CHECKSCORE finds 9 in YE_P and stores 1 in SEL.
  EXPECT_EQ(getVariable("SEL", nullptr), 1) << "YE_P holds the highest score";
  EXPECT_EQ(getVariable("YE_P", nullptr), 9) << "the scores stay as they were";
  EXPECT_EQ(harness.typedRuns.size() > 0 ? harness.typedRuns[0] : "", "END") << "the script went on after the tags";
  // The searched text is the engine's complaint about an unsupported command; finding it would
  // mean that a tag had reached no handler.
  for (const std::string& line : harness.tracesAt(TraceLevel::Warning))
    EXPECT_EQ(line.find("ｻﾎﾟｰﾄされていない命令"), std::string::npos) << line;
}

}  // namespace
