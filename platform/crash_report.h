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

// Debug mode: the report also lists the last 1024 lines given here (the status list), after a
// "ここまでの状況ｳｨﾝﾄﾞｳ内容" heading. Lines are kept in fixed slots of 1023 bytes, which the handler
// reads without a lock: a line written while the crash happens may show cut. Any thread.
void keepLinesForCrashReport();
void noteCrashReportLine(const std::string& line);

// Where the report goes outside debug mode: "NVQErrorReport.txt" in $XDG_STATE_HOME/nvq (or
// ~/.local/state/nvq), which is made when missing; empty when there is no such folder.
std::filesystem::path userCrashReportFile();

}  // namespace platform
