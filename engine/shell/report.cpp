/*
 * Passes errors and trace lines from the threads that report them to the installed sinks, one call
 * at a time under a single lock. Codes that end the program also raise a flag, which the UI loop
 * polls.
 */
#include "engine/shell/report.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex sinkLock;
ReportSinks sinks;
std::atomic<bool> closeRequested{false};

}  // namespace

bool errorClosesProgram(int code) {
  switch (code) {
    case 1: case 2: case 4: case 9: case 10: case 11: case 15:
      return true;
    default:
      return false;
  }
}

void setReportSinks(ReportSinks newSinks) {
  std::lock_guard guard(sinkLock);
  sinks = std::move(newSinks);
}

void reportError(int code, const std::string& text) {
  {
    // The lock is held while the sink runs, so a sink must not report or trace itself: the mutex
    // is not recursive.
    std::lock_guard guard(sinkLock);
    if (sinks.error) sinks.error(code, text);
  }
  if (errorClosesProgram(code)) closeRequested.store(true);
}

bool closeRequestedByError() { return closeRequested.load(); }
void clearCloseRequest() { closeRequested.store(false); }

void traceV(int level, const char* format, va_list args) {
  // Longer text is cut to 2047 bytes plus the NUL.
  char buffer[2048];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  std::lock_guard guard(sinkLock);
  if (sinks.traceLine) sinks.traceLine(level, buffer);
}

void trace(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  traceV(level, format, args);
  va_end(args);
}
