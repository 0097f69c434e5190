/*
 * Carries errors and trace lines from the engine's threads to the installed sinks, which are
 * called under one lock. An error code is first turned into a Shift-JIS message, and some codes
 * also raise a close request that can be polled. Without a running engine, reports and traces are
 * dropped. The caption and the place of a report are kept per thread, so a sink, which runs on the
 * reporting thread, can ask for them during its call.
 */
#include "engine/core/report.h"

#include <cstdio>

#include "engine/engine.h"
#include "platform/sjis.h"
#include "platform/unavailable.h"

namespace {

thread_local PlaceSource placeSource = nullptr;

Reports* runningReports() { return current_engine::running ? &engine().reports : nullptr; }

// A media part that this build leaves out, asked for the first time (the text is ASCII).
void traceUnavailable(const std::string& text) { trace(TraceLevel::Warning, "%s", text.c_str()); }

}  // namespace

// Codes not listed, unknown ones included, leave the program running.
bool errorClosesProgram(int code) {
  using namespace errorCode;
  switch (code) {
    case Fatal: case NotInstalled: case FileNotFound: case PackageTooNew: case PackageTooOld:
    case UnclosedQuote: case InternalError:
      return true;
    default:
      return false;
  }
}

// Does nothing before the engine is made. The lock keeps the sinks from being replaced while
// another thread is calling one.
void setReportSinks(ReportSinks newSinks) {
  Reports* reports = runningReports();
  if (!reports) return;
  std::lock_guard guard(reports->lock);
  reports->sinks = std::move(newSinks);
  // New sinks hear each missing part once more.
  platform::setUnavailableNoticeSink(traceUnavailable);
}

// The caller's text is inserted unconverted, so it must already be Shift-JIS. An unknown code
// gives an empty string, which reportError does not show.
std::string errorMessage(int code, const std::string& text) {
  auto fixed = [](const char* utf8) { return platform::utf8ToSjis(utf8); };
  auto withText = [&](const char* utf8Format) {
    // Converting the format leaves its "%s" intact, since "%" is never a Shift-JIS trail byte.
    std::string format = platform::utf8ToSjis(utf8Format);
    char buffer[256];  // messages are built in a 256-byte buffer
    std::snprintf(buffer, sizeof buffer, format.c_str(), text.c_str());
    return std::string(buffer);
  };
  using namespace errorCode;
  switch (code) {
    case NotInstalled: return fixed("正しくインストールが行われていません。");
    case NoAudioCodec:
      return fixed("オーディオCodecがみつかりません。\n「コントロールパネル」の「アプリケーションの追加と削除」の「Windowsファイル」から\n「オーディオ圧縮」をインストールしてください。");
    case FileNotFound: return withText("ﾌｧｲﾙ[%s]が見つかりません。");
    case PackageTooNew: return fixed("このシステムでは新しいデータファイルに対応していません。\n最新版のシステムを入手してください。");
    case PackageTooOld: return fixed("このシステムでは古いデータファイルに対応していません。\nデータに対応したシステムを用意してください。");
    case DiskWriteFailed:
      return fixed("ディスクの書き込みに失敗しました。\n書き込み禁止ディスクで実行していないか\nまたは、ディスクに空き容量があるか確認してください。");
    case RunFromCd: return fixed("CD-ROMからの実行は出来ません。\nハードディスクへインストールを行ってください。");
    case InternalError: return withText("申し訳ありません。プログラム内部のエラーです\nコード(%s)");
    case Fatal: case MissingResource: case Notice: case UnclosedQuote:
      return text;  // the caller's text (the reader formats the unclosed quote with the file and excerpt)
    default:
      return "";
  }
}

namespace {
// Points at the caller's string, so it is valid only while that report is under way.
thread_local const std::string* reportCaption = nullptr;
}

const std::string& currentReportCaption() {
  static const std::string none;
  return reportCaption ? *reportCaption : none;
}

void reportError(int code, const std::string& text, const std::string& caption) {
  // Restoring the earlier caption, not null, lets a report made inside another keep the outer
  // one's caption.
  const std::string* previous = reportCaption;
  reportCaption = &caption;
  reportError(code, text);
  reportCaption = previous;
}

void reportError(int code, const std::string& text) {
  Reports* reports = runningReports();
  if (!reports) return;
  std::string message = errorMessage(code, text);
  if (!message.empty()) {
    // The sink runs with the lock held: reports and traces from other threads wait until it
    // returns.
    std::lock_guard guard(reports->lock);
    if (reports->sinks.error) reports->sinks.error(code, message);
  }
  // Done even when the message was empty or no sink is installed, so a Fatal error with no text
  // still asks to close.
  if (errorClosesProgram(code)) reports->closeRequested.store(true);
}

// Scopes must end on the thread that made them, in reverse order, because each one puts back the
// source it found.
ReportPlaceScope::ReportPlaceScope(PlaceSource source) : previous_(placeSource) { placeSource = source; }
ReportPlaceScope::~ReportPlaceScope() { placeSource = previous_; }

std::string currentReportPlace() { return placeSource ? placeSource() : std::string(); }

bool closeRequestedByError() {
  Reports* reports = runningReports();
  return reports && reports->closeRequested.load();
}

void traceV(TraceLevel level, const char* format, va_list args) {
  Reports* reports = runningReports();
  if (!reports) return;
  char buffer[2048];
  // Formatted before the lock is taken, to hold it briefly; a line is cut to 2047 bytes.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  std::lock_guard guard(reports->lock);
  if (reports->sinks.traceLine) reports->sinks.traceLine(level, buffer);
}

void trace(TraceLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  traceV(level, format, args);
  va_end(args);
}
