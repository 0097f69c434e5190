// What a crash leaves behind: on SIGSEGV, SIGABRT or SIGFPE a handler appends a report (the date,
// the module, the signal and a backtrace) to a file, says on standard error where it is, and then
// lets the signal end the process as it would have. The handler makes only calls that are safe in
// a signal handler and runs on its own stack, so that a stack overflow is reported too.
#pragma once
#include <filesystem>
#include <string>

namespace platform {

// Installs the handler for the process; the report goes to `reportFile`, with `moduleName` on its
// heading line. Main thread; a second call only changes the file. Builds with a sanitizer keep
// the sanitizer's own report and install nothing.
void installCrashReport(const std::filesystem::path& reportFile, const std::string& moduleName);

// Where the report goes outside debug mode: "NVQErrorReport.txt" in $XDG_STATE_HOME/nvq (or
// ~/.local/state/nvq), which is made when missing; empty when there is no such folder.
std::filesystem::path userCrashReportFile();

}  // namespace platform
