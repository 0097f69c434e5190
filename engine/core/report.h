// Errors the player must see, and trace lines for scenario writers.
// reportError shows a numbered error (a message box captioned with the game title; in headless
// runs the log); some codes also ask the main window to close.
// trace writes a line for the debug tools at a level: information, warning or error.
// All text is CP932.
#pragma once
#include <atomic>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>

// The codes of reportError and what the player sees for each (errorMessage).
namespace errorCode {
constexpr int Fatal = 1;             // the given text; closes the program
constexpr int NotInstalled = 2;      // the installation is incomplete; closes
constexpr int NoAudioCodec = 3;      // no audio codec
constexpr int FileNotFound = 4;      // the given file name in the fixed text; closes
constexpr int MissingResource = 5;   // the given text: a scenario or image file is missing
constexpr int Notice = 7;            // the given text
constexpr int PackageTooNew = 9;     // a package file newer than the engine; closes
constexpr int PackageTooOld = 10;    // a package file older than the engine; closes
constexpr int UnclosedQuote = 11;    // the given text, formatted by the scenario reader; closes
constexpr int DiskWriteFailed = 13;  // a save or the system values could not be written
constexpr int RunFromCd = 14;        // the game must be installed to run
constexpr int InternalError = 15;    // the given code text in the fixed text; closes
}  // namespace errorCode

void reportError(int code, const std::string& text);
// The same with the box's own caption (CP932) instead of the game title.
void reportError(int code, const std::string& text, const std::string& caption);
// The caption of the error being reported on the calling thread; empty for the game title. Sinks
// read it while they run.
const std::string& currentReportCaption();
// The message the player sees for `code`: the fixed text of the code, the given text, or the
// code's format filled with the given text. Empty for codes that show nothing.
std::string errorMessage(int code, const std::string& text);

// The level of a trace line; the run log writes it as its number.
enum class TraceLevel { Info = 0, Warning = 1, Error = 2 };

// printf-style; the format and the arguments are CP932.
void trace(TraceLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void traceV(TraceLevel level, const char* format, va_list args);

// The place in a scenario ("FILE:LINE:COL") that the trace lines and errors of the calling thread
// come from, so that sinks can name it beside the text. The interpreter installs its source for
// the time of a step; empty where no scenario is concerned.
using PlaceSource = std::string (*)();
class ReportPlaceScope {
 public:
  explicit ReportPlaceScope(PlaceSource source);
  ~ReportPlaceScope();
  ReportPlaceScope(const ReportPlaceScope&) = delete;
  ReportPlaceScope& operator=(const ReportPlaceScope&) = delete;

 private:
  PlaceSource previous_;
};
std::string currentReportPlace();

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
