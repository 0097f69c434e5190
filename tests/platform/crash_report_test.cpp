// The crash report: a child process that crashes with each signal appends its report (heading,
// module, signal, backtrace) to the file and still ends by that signal.
#include "platform/crash_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <sstream>

#include "platform/sjis.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A constant rather than an #if around the tests: they are compiled in both kinds of build and
// skip themselves when they run.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(CrashReport, EachCrashSignalAppendsAReportAndStillEndsTheProcess) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer reports crashes itself";
  // The process id keeps test runs that go on at the same time out of each other's folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("nvq-crash-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path report = folder / "NVQErrorReport.txt";
  struct Case {
    int signal;
    const char* name;
  } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"}};
  for (const Case& c : cases) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Installed in the child alone, so the test process keeps its own signal handling. The three
      // children write to one file, which shows that a report is added behind the earlier ones.
      platform::installCrashReport(report, "nvq");
      platform::keepLinesForCrashReport();
      for (int i = 0; i < 1030; ++i) platform::noteCrashReportLine("line " + std::to_string(i));
      platform::noteCrashReportLine(std::string(2000, 'x'));
      raise(c.signal);
      // Should the signal not end the child, it leaves here without running the rest of the tests
      // a second time, and the parent sees a normal exit, which fails the check on the signal.
      _exit(0);  // not reached: the signal ends the child
    }
    int status = 0;
    // Waiting for the child also means that its report is complete before the next child appends
    // and before the file is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << " status " << status;
  }
  std::ifstream in(report, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  std::filesystem::remove_all(folder);
  size_t at = 0;
  for (const Case& c : cases) {
    // `at` only moves forward: each search begins behind the status lines of the report before, so
    // three reports have to be there in the order of the cases.
    at = all.find("----- ", at);
    ASSERT_NE(at, std::string::npos) << "a report per crash, in order: " << c.name;
    std::string heading = "nvq" + platform::utf8ToSjis("ﾓｼﾞｭｰﾙで例外を検出しました") + "\n" +
                          platform::utf8ToSjis("ﾃﾞｰﾀ") + "\n" + c.name + "\n";
    size_t headingAt = all.find(heading, at);
    ASSERT_NE(headingAt, std::string::npos) << c.name;
    EXPECT_NE(all.find("[0x", headingAt), std::string::npos) << c.name << ": the backtrace's frames";
    // The last 1024 status lines follow, the oldest pushed out and a long one cut.
    std::string lines = platform::utf8ToSjis("ここまでの状況ｳｨﾝﾄﾞｳ内容") + "\nline 7\nline 8\n";
    size_t linesAt = all.find(lines, headingAt);
    ASSERT_NE(linesAt, std::string::npos) << c.name;
    EXPECT_EQ(all.find("line 6\n", headingAt), std::string::npos) << c.name;
    EXPECT_NE(all.find("line 1029\n" + std::string(1023, 'x') + "\n", linesAt), std::string::npos) << c.name;
    at = linesAt + lines.size();
  }
}

// A link planted under the report's name in a game's folder leads the report nowhere: the file
// it points at stays as it was.
TEST(CrashReport, AReportNeverGoesThroughALinkUnderItsName) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer reports crashes itself";
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("nvq-crash-link-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path target = folder / "someone-elses-file";
  { std::ofstream(target) << "kept\n"; }
  std::filesystem::path report = folder / "NVQErrorReport.txt";
  // The link exists before the child installs the report, and its target lies in a folder the
  // child can write to, so following the link would visibly change the file.
  std::filesystem::create_symlink(target, report);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::installCrashReport(report, "nvq");
    raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child must end by its signal here too: a link under the report's name may not leave it
  // hanging or let it exit normally.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
  std::ifstream in(target, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(folder);
  EXPECT_EQ(text.str(), "kept\n");
}

// Outside debug mode the report goes to the user's state folder, and standard error says where.
TEST(CrashReport, OutsideDebugModeTheReportIsInTheStateFolderAndStandardErrorSaysWhere) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer reports crashes itself";
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("nvq-state-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path errors = folder / "stderr.txt";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set in the child, so the test process keeps its environment, and before userCrashReportFile
    // is called, as the expected path lies below this folder.
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error now leads to a file, which the parent can read once the child is gone.
    dup2(fd, STDERR_FILENO);
    platform::installCrashReport(platform::userCrashReportFile(), "nvq");
    raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  // The test does not create the folder nvq; it has to come into being on the way to the report.
  std::filesystem::path report = folder / "nvq" / "NVQErrorReport.txt";
  auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  std::string said = read(errors), written = read(report);
  std::filesystem::remove_all(folder);
  // Compared as a whole, so the message must name the signal and the full path, and nothing else
  // may be written to standard error.
  EXPECT_EQ(said, "nvq: crashed (SIGSEGV); the report is in " + report.string() + "\n");
  EXPECT_NE(written.find("SIGSEGV\n"), std::string::npos) << written;
  EXPECT_NE(written.find("[0x"), std::string::npos) << "the backtrace's frames";
}

}  // namespace
