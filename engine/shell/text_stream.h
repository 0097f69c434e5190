// The text stream: what the game shows as text, one JSON object per line in UTF-8, for tools
// that read along (translation aids, dictionaries, screen readers). Typed runs with their
// scenario, line, page and speaker; the choices offered and chosen; text input prompts; page
// ends; the pages the history view shows. Served on a local socket and/or written to a file;
// nothing here ever waits for a reader. Fed by the run's observer on the game thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/line_server.h"

// A typed run split into the speaker and what is said: "【name】text", or "name「text」" where a
// short name without punctuation comes before the talk-start bracket. UTF-8 in and out; the
// speaker is empty when the run has none.
struct SpokenText {
  std::string speaker;
  std::string text;
};
SpokenText splitSpeaker(const std::string& utf8);

// The page text a history page holds (tagged), as the plain text it shows: tags dropped, line
// breaks as "\n". CP932 in and out.
std::string plainPageText(const std::string& markup);

// `text` as a JSON string literal (quotes included), for UTF-8 input.
std::string jsonString(const std::string& utf8);

class TextStream {
 public:
  // Serves on `socketPath` and/or writes to `logPath` (either may be empty). False with `error`
  // set when one cannot be opened; the other still works.
  bool open(const std::string& socketPath, const std::string& logPath, std::string& error);
  void close();
  bool active() const { return server_.isOpen() || logOpen_; }

  void openedScenario(const char* name, const char* text);  // CP932
  void span(uint32_t offset) { lastOffset_ = offset; }
  void typedRun(const char* run);
  void choiceOffered(const std::vector<std::string>& rows);
  void choiceMade(int32_t row, const std::string& text);
  void inputPrompted(const std::string& text);
  void pageEnded();
  void historyPageShown(const std::string& markup);

  platform::LineServer& server() { return server_; }

 private:
  void emit(const std::string& json);
  int32_t lineOf(uint32_t offset) const;

  platform::LineServer server_;
  platform::OutputFile log_;
  bool logOpen_ = false;
  std::string scenario_;               // UTF-8
  std::vector<uint32_t> lineStarts_;   // offsets at which the scenario's lines begin
  uint32_t lastOffset_ = 0;
  int32_t page_ = 1;
};
