#include "engine/storage/scenario_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/report.h"
#include "platform/sjis.h"

namespace {

// Error 5: "ﾌｧｲﾙ[%s]から指定されたﾌｧｲﾙ[%s]が見つかりません"
constexpr const char* kMissingScenarioFormat =
    "\xCC\xA7\xB2\xD9[%s]\x82\xA9\x82\xE7\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\xCC\xA7\xB2\xD9[%s]\x82\xAA\x8C\xA9"
    "\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// Error 11: "閉じ符号が見つかりません。\n怪しい所はﾌｧｲﾙ『%s』の以下の付近\n『%.128s』"; the excerpt's
// length is passed so that it never ends inside a two-byte character.
constexpr const char* kUnclosedQuoteFormat =
    "\x95\xC2\x82\xB6\x95\x84\x8D\x86\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n\x89\xF6\x82\xB5\x82\xA2\x8F\x8A\x82\xCD\xCC\xA7\xB2\xD9\x81w%s\x81x\x82\xCC\x88\xC8\x89\xBA\x82\xCC\x95t"
    "\x8B\xDF\n\x81w%.*s\x81x";
constexpr size_t kExcerptBytes = 128;
// "ﾌｧｲﾙ[%s]の%d行目に、Shift-JISにない文字があります" (a UTF-8 scenario)
constexpr const char* kNoSjisFormFormat =
    "\xCC\xA7\xB2\xD9[%s]\x82\xCC%d\x8Ds\x96\xDA\x82\xC9\x81\x41Shift-JIS\x82\xC9\x82\xC8\x82\xA2\x95\xB6\x8E\x9A"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string formatText(const char* format, auto... arguments) {
  int length = std::snprintf(nullptr, 0, format, arguments...);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, arguments...);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool isLead(char byte) { return platform::isLeadByte(static_cast<uint8_t>(byte)); }

// The length of a character starting at `at`; a lead byte whose second byte is missing counts one.
size_t characterLength(const char* at, const char* end) {
  return isLead(*at) && at + 1 < end && at[1] != '\0' ? 2 : 1;
}

// Up to 128 bytes from `from`, stopping at the end of the text and never halving a character.
int excerptLength(const char* from, const char* end) {
  size_t length = 0;
  while (from + length < end && from[length] != '\0') {
    size_t step = characterLength(from + length, end);
    if (length + step > kExcerptBytes) break;
    length += step;
  }
  return static_cast<int>(length);
}

// The place an error about the file's own text names, for the report's place field.
thread_local std::string textPlace;
std::string textPlaceSource() { return textPlace; }

// Reports an error found at `at` in `text`, naming FILE:LINE:COL; `characterBytes` counts the
// bytes of the character at a place, so that the column counts characters (from 1).
void reportAtTextPlace(int code, const std::string& message, std::string_view file, std::string_view text, size_t at,
                       size_t (*characterBytes)(const char* at, const char* end)) {
  at = std::min(at, text.size());
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < at; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  int column = 1;
  for (const char* p = text.data() + lineStart; p < text.data() + at; p += characterBytes(p, text.data() + at)) ++column;
  textPlace = std::string(file) + ':' + std::to_string(line) + ':' + std::to_string(column);
  ReportPlaceScope scope(textPlaceSource);
  reportError(code, message);
}

size_t utf8CharacterLength(const char* at, const char* end) {
  size_t n = 1;
  while (at + n < end && (static_cast<uint8_t>(at[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// A scenario that starts with the UTF-8 byte order mark is written in UTF-8: it becomes
// Shift-JIS, as the rest of the engine reads it. A character Shift-JIS lacks is an error naming
// its line; the file is then refused.
bool convertUtf8Scenario(ResourceBlock& block, std::string_view name) {
  std::string_view text(reinterpret_cast<const char*>(block.bytes.data()), block.size);
  if (text.substr(0, kUtf8Mark.size()) != kUtf8Mark) return true;
  text.remove_prefix(kUtf8Mark.size());
  size_t bad = std::string_view::npos;
  std::string sjis = platform::utf8ToSjis(text, &bad);
  if (bad != std::string_view::npos) {
    int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n'));
    reportAtTextPlace(errorCode::Notice, formatText(kNoSjisFormFormat, std::string(name).c_str(), line), name, text, bad,
                      utf8CharacterLength);
    return false;
  }
  block.bytes.assign(sjis.begin(), sjis.end());
  block.size = sjis.size();
  block.bytes.push_back(0);
  return true;
}

// What may stand before a quote that opens a value and after one that closes it.
bool opensValue(char before) { return std::strchr("= \t\r\n(+,<>!", before) != nullptr; }
bool closesValue(char after) { return after == '\0' || std::strchr(" \t\r\n>)+,=!<", after) != nullptr; }

}  // namespace

bool foldScenarioCase(char* text, size_t length, std::string_view fileName) {
  if (text == nullptr || length == 0) return true;
  char* end = text + length;
  if (char* nul = static_cast<char*>(std::memchr(text, '\0', length))) end = nul;
  // Where the pairing of quotes first goes wrong: from a missing closing quote on, every quote
  // is taken for its neighbour's partner.
  const char* shifted = nullptr;
  const char* previousOpening = nullptr;
  char* at = text;
  while (at < end) {
    char byte = *at;
    if (isLead(byte)) {
      at += characterLength(at, end);
    } else if (byte == '>') {
      // The text between tags stays as written: go on after the next "<".
      ++at;
      while (at < end && *at != '<') at += characterLength(at, end);
      if (at >= end) break;
      ++at;
    } else if (byte == '"') {
      char* closing = at + 1;
      while (closing < end && *closing != '"') closing += characterLength(closing, end);
      bool closed = closing < end;
      if (!closed) {
        std::string file(fileName);
        const char* from = shifted ? shifted : at;
        reportAtTextPlace(errorCode::UnclosedQuote, formatText(kUnclosedQuoteFormat, file.c_str(), excerptLength(from, end), from),
                          fileName, std::string_view(text, static_cast<size_t>(end - text)), static_cast<size_t>(from - text),
                          characterLength);
        return false;
      }
      // A value opens after "=", a space or an operator and closes before one; a pair that does
      // not look like that starts with the quote whose partner is missing (a pair that only
      // closes like one was opened by the previous pair's closing quote).
      if (shifted == nullptr) {
        if (!closesValue(closing + 1 < end ? closing[1] : '\0'))
          shifted = at;
        else if (at > text && !opensValue(at[-1]))
          shifted = previousOpening ? previousOpening : at;
      }
      previousOpening = at;
      at = closing + 1;
    } else {
      if (byte >= 'a' && byte <= 'z') *at = static_cast<char>(byte - 'a' + 'A');
      ++at;
    }
  }
  return true;
}

std::unique_ptr<ResourceBlock> loadScenarioFile(std::string_view name, std::string_view previousName) {
  auto block = readResourcePages(name, resourceKind::Scenario, true);
  if (!block) {
    std::string previous(previousName);
    std::string requested(name);
    reportError(errorCode::MissingResource, formatText(kMissingScenarioFormat, previous.c_str(), requested.c_str()));
    return nullptr;
  }
  if (!convertUtf8Scenario(*block, name)) return nullptr;
  if (!foldScenarioCase(reinterpret_cast<char*>(block->bytes.data()), block->size, name)) return nullptr;
  return block;
}
