// Errors the player must see, and trace lines for scenario writers.
// reportError shows a numbered error (a message box captioned with the game title; in headless
// runs the log); codes 1, 2, 4, 9, 10, 11 and 15 also ask the main window to close.
// trace writes a line for the debug tools at a level: information, warning or error.
// All text is CP932.
#pragma once
#include <atomic>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>

void reportError(int code, const std::string& text);
// The message the player sees for `code`: the fixed text of the code, the given text, or the
// code's format filled with the given text. Empty for codes that show nothing.
std::string errorMessage(int code, const std::string& text);

// The level of a trace line; the run log writes it as its number.
enum class TraceLevel { Info = 0, Warning = 1, Error = 2 };

// printf-style; the format and the arguments are CP932.
void trace(TraceLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void traceV(TraceLevel level, const char* format, va_list args);

// True once an error that closes the program has been reported.
bool closeRequestedByError();

// Where reports go. The shell installs sinks at start-up; tests install their own.
struct ReportSinks {
  // Every trace line (level, CP932 text), whether or not debug mode is on.
  std::function<void(TraceLevel level, const std::string& text)> traceLine;
  // Every reported error (code, CP932 text).
  std::function<void(int code, const std::string& text)> error;
};
void setReportSinks(ReportSinks sinks);

// The engine's `reports`: where every thread of the engine reports, and whether an error has
// asked the program to close. Reports made while no engine runs (a tool that uses a parser
// alone) go nowhere.
struct Reports {
  std::mutex lock;  // held while a sink runs, so that lines of different threads never interleave
  ReportSinks sinks;
  std::atomic<bool> closeRequested{false};
};

// Error codes whose report also closes the program.
bool errorClosesProgram(int code);
