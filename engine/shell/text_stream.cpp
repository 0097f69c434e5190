/*
 * Turns the text events of a running game into JSON objects and hands each one to a socket server
 * and a log file. Scenario, line offset and page are kept between calls: opening a scenario resets
 * them, `span` moves the offset, a page end advances the page, and the emitting calls read them.
 * So a scenario must be opened and the offset noted before the run that belongs to it is typed.
 * Game text arrives in CP932 and is converted to UTF-8 before it is quoted.
 */
#include "engine/shell/text_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sjis.h"

namespace {

// Characters that end a name: a speaker is a short run of them-free text.
bool looksLikeName(const std::string& utf8) {
  // The limit is in bytes: 36 holds twelve kana or kanji at three bytes each.
  if (utf8.empty() || utf8.size() > 36) return false;
  for (const char* stop : {" ", "\xe3\x80\x80", "\xe3\x80\x81", "\xe3\x80\x82", "\xef\xbc\x81", "\xef\xbc\x9f", "!", "?", ",", "."})
    if (utf8.find(stop) != std::string::npos) return false;
  return true;
}

std::string sjisRowsToJson(const std::vector<std::string>& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    out += jsonString(platform::sjisToUtf8(rows[i]));
  }
  return out + "]";
}

}  // namespace

SpokenText splitSpeaker(const std::string& utf8) {
  static const std::string open = "\xe3\x80\x90", close = "\xe3\x80\x91";  // 【 】
  // `rfind` from position 0 tests the prefix only. An unclosed bracket, or a content that does not
  // pass as a name, falls through to the second form.
  if (utf8.rfind(open, 0) == 0) {
    size_t end = utf8.find(close);
    if (end != std::string::npos && looksLikeName(utf8.substr(open.size(), end - open.size())))
      return {utf8.substr(open.size(), end - open.size()), utf8.substr(end + close.size())};
  }
  // The bracket stays with the text: "Ann「Hi」" gives "Ann" and "「Hi」". A run that begins with the
  // bracket has no speaker, hence `at > 0`.
  for (const char* bracket : {"\xe3\x80\x8c", "\xe3\x80\x8e"}) {  // 「 『
    size_t at = utf8.find(bracket);
    if (at != std::string::npos && at > 0 && looksLikeName(utf8.substr(0, at))) return {utf8.substr(0, at), utf8.substr(at)};
  }
  return {"", utf8};
}

std::string plainPageText(const std::string& markup) {
  std::string out;
  for (size_t i = 0; i < markup.size();) {
    unsigned char c = static_cast<unsigned char>(markup[i]);
    if (c == '<') {
      size_t end = markup.find('>', i);
      // An unclosed tag ends the page: "ab<BR" gives "ab".
      if (end == std::string::npos) break;
      std::string tag = markup.substr(i + 1, end - i - 1);
      if (tag == "BR" || tag == "br") out += '\n';
      i = end + 1;
      continue;
    }
    // Two-byte characters are copied whole, so a trail byte is never tested as a tag's start. A
    // lead byte at the very end counts as one, which keeps `i` within the string.
    size_t length = platform::isLeadByte(c) && i + 1 < markup.size() ? 2 : 1;
    out.append(markup, i, length);
    i += length;
  }
  return out;
}

std::string jsonString(const std::string& utf8) {
  std::string out = "\"";
  // Unsigned, since a signed char would make the bytes of UTF-8 sequences negative and send them
  // into the control-character escape below.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

bool TextStream::open(const std::string& socketPath, const std::string& logPath, std::string& error) {
  bool ok = true;
  // No early return: the log is still tried after the socket fails. When both fail, `error` holds
  // the log's message.
  if (!socketPath.empty() && !server_.open(socketPath, error)) ok = false;
  if (!logPath.empty()) {
    logOpen_ = log_.open(logPath);
    if (!logOpen_) {
      error = "cannot write the text log " + logPath;
      ok = false;
    }
  }
  return ok;
}

void TextStream::close() {
  server_.close();
  log_.close();
  logOpen_ = false;
}

void TextStream::openedScenario(const char* name, const char* text) {
  scenario_ = platform::sjisToUtf8(name ? name : "");
  lineStarts_.assign(1, 0);
  if (text)
    for (const char* p = text; (p = std::strchr(p, '\n')) != nullptr; ++p)
      lineStarts_.push_back(static_cast<uint32_t>(p - text + 1));
  lastOffset_ = 0;
  page_ = 1;
}

int32_t TextStream::lineOf(uint32_t offset) const {
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<int32_t>(after - lineStarts_.begin());
}

void TextStream::emit(const std::string& json) {
  server_.broadcast(json);
  if (logOpen_) log_.write(json + "\n");
}

void TextStream::typedRun(const char* run) {
  if (!active()) return;
  // Converted first, because `splitSpeaker` compares UTF-8 bytes.
  SpokenText spoken = splitSpeaker(platform::sjisToUtf8(run));
  std::string json = "{\"kind\":\"text\",\"scenario\":" + jsonString(scenario_) +
                     ",\"line\":" + std::to_string(lineOf(lastOffset_)) + ",\"page\":" + std::to_string(page_);
  if (!spoken.speaker.empty()) json += ",\"speaker\":" + jsonString(spoken.speaker);
  emit(json + ",\"text\":" + jsonString(spoken.text) + "}");
}

void TextStream::choiceOffered(const std::vector<std::string>& rows) {
  if (active()) emit("{\"kind\":\"choice\",\"scenario\":" + jsonString(scenario_) + ",\"rows\":" + sjisRowsToJson(rows) + "}");
}

void TextStream::choiceMade(int32_t row, const std::string& text) {
  if (active())
    emit("{\"kind\":\"chosen\",\"row\":" + std::to_string(row) + ",\"text\":" + jsonString(platform::sjisToUtf8(text)) + "}");
}

void TextStream::inputPrompted(const std::string& text) {
  if (active()) emit("{\"kind\":\"input\",\"text\":" + jsonString(platform::sjisToUtf8(text)) + "}");
}

void TextStream::pageEnded() {
  if (active()) emit("{\"kind\":\"page\",\"scenario\":" + jsonString(scenario_) + ",\"page\":" + std::to_string(page_) + "}");
  // Counted even while the stream is inactive, so the numbers are right if it is opened in the
  // middle of a scenario.
  ++page_;
}

void TextStream::historyPageShown(const std::string& markup) {
  // Tags go before the conversion, since `plainPageText` steps by CP932 lead bytes.
  if (active()) emit("{\"kind\":\"history\",\"text\":" + jsonString(platform::sjisToUtf8(plainPageText(markup))) + "}");
}
