// The check for memory editors: which names count, the programs that watch a process read from a
// process folder, and the engine ending the game when the module finds one (not in debug mode).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/shell/module_links.h"
#include "engine/shell/module_loader.h"
#include "engine/shell/window_procedure.h"
#include "module/memory_tools.h"
#include "platform/process_watchers.h"
#include "tests/support/script_harness.h"

namespace fs = std::filesystem;

namespace {

TEST(MemoryTools, OnlyKnownMemoryEditorsCount) {
  // Case does not matter, but a longer or shorter name does not match: scanmem2 and scan are
  // refused. "GameConqueror.p" has 15 characters, the most Linux keeps of a process name, so a
  // script name cut off there still has to count.
  struct Case {
    const char* name;
    bool editor;
  } cases[] = {{"scanmem", true},       {"ScanMem", true},      {"GameConqueror", true}, {"PINCE", true},
               {"cheatengine-x86", true}, {"gdb", false},       {"lldb", false},         {"lldb-server", false},
               {"strace", false},       {"scanmem2", false},    {"scan", false},         {"", false},
               {"bash", false},         {"GameConqueror.p", true}, {"PINCE.py", true}, {"python3", false},
               {"gdb.py", false}};
  for (const Case& c : cases) EXPECT_EQ(lyre::isMemoryEditingTool(c.name), c.editor) << c.name;
  // The debuggers ahead of it in the list are passed over, and an empty string means that nothing
  // was found.
  EXPECT_EQ(lyre::foundMemoryTool({"gdb", "bash", "scanmem"}), "scanmem");
  EXPECT_EQ(lyre::foundMemoryTool({"gdb", "lldb"}), "");
}

// A process folder laid out as the system's: "self" names process 42, traced by `tracer`; 9
// holds 42's memory open, 11 only a terminal, 12 cannot be read.
class FakeProcFolder {
 public:
  // The test's own process id is part of the folder name, so test programs running at the same
  // time do not share it; a leftover folder of that name is removed before it is filled.
  explicit FakeProcFolder(const std::string& tracerPid)
      : root_(fs::temp_directory_path() / ("nvq-proc-" + std::to_string(getpid()))) {
    fs::remove_all(root_);
    process("42", "nvq");
    std::ofstream(root_ / "42" / "status") << "Name:\tnvq\nState:\tS\nTracerPid:\t" << tracerPid << "\nUid:\t1000\n";
    fs::create_directory_symlink("42", root_ / "self");
    process("7", "gdb");
    process("9", "scanmem");
    fs::create_directories(root_ / "9" / "fd");
    // The link need not lead to anything real. Process 42 exists only in this folder, so it is the
    // text of the target that tells whose memory is open.
    fs::create_symlink("/proc/42/mem", root_ / "9" / "fd" / "5");
    process("11", "bash");
    fs::create_directories(root_ / "11" / "fd");
    fs::create_symlink("/dev/pts/0", root_ / "11" / "fd" / "0");
    fs::create_symlink("/proc/4/mem", root_ / "11" / "fd" / "1");  // another process's memory
    // Process 12 has a name but no fd folder. It must be skipped without disturbing the search,
    // and pince must not appear among the watchers.
    process("12", "pince");
  }
  ~FakeProcFolder() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  void process(const std::string& pid, const std::string& name) {
    fs::create_directories(root_ / pid);
    // The name ends in a newline, as in the system's own files, while the watchers are expected
    // without it.
    std::ofstream(root_ / pid / "comm") << name << "\n";
  }
  fs::path root_;
};

TEST(MemoryTools, TheWatchersAreTheTracerAndWhoeverHoldsOurMemory) {
  // Tracer 0 means nobody traces. Process 7 is found as the tracer and listed before the holder 9;
  // when 9 is both, it appears once. A value that is no number counts as no tracer.
  struct Case {
    const char* tracer;
    std::vector<std::string> watchers;
  } cases[] = {{"0", {"scanmem"}}, {"7", {"gdb", "scanmem"}}, {"9", {"scanmem"}}, {"x", {"scanmem"}}};
  for (const Case& c : cases) {
    // The folder is built anew for each tracer and removed at the end of the round, since every
    // round uses the same path.
    FakeProcFolder proc(c.tracer);
    EXPECT_EQ(platform::processesWatchingUs(proc.root()), c.watchers) << "tracer " << c.tracer;
  }
  EXPECT_TRUE(platform::processesWatchingUs("/nonexistent-proc").empty());
  // This test itself is watched by nothing that edits memory.
  EXPECT_EQ(lyre::foundMemoryTool(platform::processesWatchingUs()), "");
}

// A child that calls itself `name` and holds this process's memory open until told to go.
class MemoryHolder {
 public:
  explicit MemoryHolder(const char* name) {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    // The path is made before the fork: in the child getpid() would name the child itself.
    const std::string memory = "/proc/" + std::to_string(getpid()) + "/mem";
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);  // so that the parent's close ends the wait below
      prctl(PR_SET_NAME, name);
      // The descriptor is not closed, so the memory stays open until the child exits.
      int fd = open(memory.c_str(), O_RDONLY);
      char ok = fd >= 0 ? '1' : '0';
      (void)!write(ready[1], &ok, 1);
      char ignored;
      (void)!read(done[0], &ignored, 1);
      // _exit leaves without running the exit handlers and stream flushes inherited from the test
      // program.
      _exit(0);
    }
    // The parent gives up its copy of the writing end, so if the child dies early the read below
    // sees the end of the pipe and does not wait forever.
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char ok = '0';
    // The read waits until the child has renamed itself and tried to open the memory, so the
    // caller never looks too early.
    holding_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~MemoryHolder() {
    if (pid_ <= 0) return;
    // The close ends the child's read and lets it exit; waitpid must come after it, or both would
    // wait for each other.
    close(done_);
    waitpid(pid_, nullptr, 0);
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool holding_ = false;
};

bool endRequested() {
  // Messages ahead of the request are taken out and lost. A false result therefore also leaves the
  // queue empty for the next check.
  while (auto message = engine().mainWindowQueue.take(0))
    if (message->id == wm::EndRequest) return true;
  return false;
}

TEST(MemoryTools, AnEditorFoundOnActivationEndsTheGameExceptInDebugMode) {
  GameFixture game;
  game.file("MES/GAME.DLL", std::vector<uint8_t>{'M', 'Z'});
  ScriptHarness harness(game);
  engine().extension.resource = "GAME.DLL";
  ASSERT_TRUE(loadExtensionModule({NVQ_OWN_MODULE, false}));

  {
    MemoryHolder debugger("gdb");
    // The holder is tried with a debugger first; if the system refuses the open, the rest of the
    // test could not show anything and is skipped.
    if (!debugger.holding()) GTEST_SKIP() << "this system does not let a child open its parent's memory";
    EXPECT_EQ(moduleFoundMemoryTool(), "") << "a debugger is no memory editor";
    checkForMemoryTools();
    EXPECT_FALSE(endRequested());
    EXPECT_TRUE(harness.errors.empty());
  }
  {
    MemoryHolder editor("scanmem");
    ASSERT_TRUE(editor.holding());
    EXPECT_EQ(moduleFoundMemoryTool(), "scanmem");
    engine().config.debugMode = true;
    checkForMemoryTools();
    EXPECT_FALSE(endRequested()) << "debug mode only notes it";
    EXPECT_TRUE(harness.traced(TraceLevel::Warning, "memory editor scanmem is running (debug mode: the game goes on)"));
    // The same child is still holding the memory, so the debug flag is all that differs between
    // the two checks.
    engine().config.debugMode = false;
    checkForMemoryTools();
    EXPECT_TRUE(endRequested());
    // Exactly one error shows that the check in debug mode reported none.
    ASSERT_EQ(harness.errors.size(), 1u);
    EXPECT_EQ(harness.errors[0].second, "メモリを書き換えるツール（scanmem）が動いているため、ゲームを終了します。");
  }
  unloadExtensionModule();
  EXPECT_EQ(moduleFoundMemoryTool(), "") << "nothing to ask without a module";
}

}  // namespace
