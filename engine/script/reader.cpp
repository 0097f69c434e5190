// The scenario reader's steps and the attribute operations. Positions are offsets into the
// scenario text, which always ends with a NUL byte, so every scan stops inside the block.
#include "engine/script/reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/messages.h"
#include "engine/core/report.h"
#include "engine/storage/scenario_file.h"
#include "platform/sjis.h"

namespace {

constexpr size_t kCommandLimit = 1023;  // bytes of a text run or tag text
constexpr size_t kTagNameLimit = 255;
constexpr size_t kLabelLimit = 255;

const char* text() { return engine().state.scenarioText ? engine().state.scenarioText->text() : ""; }
// Offset of the NUL that ends the text (an embedded NUL ends it early, as in a C string),
// measured when the text was put in place.
uint32_t textEnd() { return engine().state.scenarioText ? engine().state.textLength : 0; }

bool lead(char c) { return platform::isLeadByte(static_cast<uint8_t>(c)); }

// Length of the character at `p` (1, or 2 for a lead byte that is followed by a byte).
size_t charLength(const char* p) { return (lead(p[0]) && p[1] != 0) ? 2 : 1; }

void copyToCommandBuffer(const char* from, size_t length) {
  std::memcpy(engine().state.commandBuffer.data(), from, length);
  engine().state.commandBuffer[length] = 0;
}

// Cuts `length` to at most `limit` bytes without splitting a two-byte character.
size_t limitLength(const char* from, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t n = 0;
  while (n < limit) {
    size_t step = charLength(from + n);
    if (n + step > limit) break;
    n += step;
  }
  return n;
}

template <size_t N>
void copyName(std::array<char, N>& to, const char* from) {
  size_t n = std::min(std::strlen(from), N - 1);
  std::memcpy(to.data(), from, n);
  to[n] = 0;
}

}  // namespace

void setScenarioText(std::unique_ptr<ResourceBlock> block) {
  EngineState& state = engine().state;
  state.scenarioText = std::move(block);
  state.noCommentEndFrom = UINT32_MAX;
  state.blockOpenedAt = UINT32_MAX;
  state.pieceOffset = 0;
  state.openingFrom.clear();
  if (!state.scenarioText) {
    state.blockSize = state.textLength = 0;
    state.lineStarts.clear();
    return;
  }
  // Every scan relies on a NUL at the end of the block.
  std::vector<uint8_t>& bytes = state.scenarioText->bytes;
  if (bytes.empty() || bytes.back() != 0) bytes.push_back(0);
  state.blockSize = static_cast<uint32_t>(bytes.size());
  state.textLength = static_cast<uint32_t>(std::strlen(state.scenarioText->text()));
  state.lineStarts.assign(1, 0);
  for (uint32_t i = 0; i < state.textLength; ++i)
    if (bytes[i] == '\n') state.lineStarts.push_back(i + 1);
}

uint32_t currentScenarioLine() {
  const EngineState& state = engine().state;
  if (!state.scenarioText || state.lineStarts.empty()) return 0;
  auto next = std::upper_bound(state.lineStarts.begin(), state.lineStarts.end(), state.pieceOffset);
  return static_cast<uint32_t>(next - state.lineStarts.begin());
}

std::string scenarioPlace() {
  const EngineState& state = engine().state;
  uint32_t line = currentScenarioLine();
  if (line == 0 || !state.openingFrom.empty()) return state.openingFrom;
  const char* t = text();
  uint32_t column = 1;
  for (uint32_t at = state.lineStarts[line - 1]; at < state.pieceOffset && at < state.textLength; at += static_cast<uint32_t>(charLength(t + at)))
    ++column;
  return std::string(state.openFileName.data()) + ':' + std::to_string(line) + ':' + std::to_string(column);
}

namespace {

// The end of the file inside an IF block: the IF is named at its place. A block that was being
// skipped has swallowed the rest of the file, so the player is told, as for a missing picture.
void reportUnclosedBlock() {
  EngineState& state = engine().state;
  if (state.conditionState == 0 || state.blockOpenedAt >= state.textLength) return;
  uint32_t endOffset = state.pieceOffset;
  state.pieceOffset = state.blockOpenedAt;
  char text[320];
  std::snprintf(text, sizeof text, msg::IfWithoutEndIf, state.openFileName.data(), currentScenarioLine());
  if (state.conditionState == 2) {
    trace(TraceLevel::Error, "%s", text);
    reportError(errorCode::Fatal, text);
  } else {
    trace(TraceLevel::Warning, "%s", text);
  }
  state.pieceOffset = endOffset;
}

// A file written in UTF-8 without the mark shows garbled: the writer is told where its first
// such character stands.
void traceUtf8WithoutMark() {
  EngineState& state = engine().state;
  size_t at = platform::firstUtf8Character(std::string_view(text(), state.textLength));
  if (at == std::string_view::npos) return;
  uint32_t readFrom = state.pieceOffset;
  state.pieceOffset = static_cast<uint32_t>(at);
  trace(TraceLevel::Warning, msg::Utf8WithoutMark, state.openFileName.data());
  state.pieceOffset = readFrom;
}

}  // namespace

uint32_t readerOpen() {
  engine().state.resumeOffset = 0;
  // A file that cannot be opened, or lacks the label, is reported at the tag that named it.
  std::string from = scenarioPlace();
  setScenarioText(nullptr);
  engine().state.openingFrom = from;
  engine().state.labelIndex.clear();

  std::string ref(engine().state.scenarioRef.data());
  std::string label;
  bool hasLabel = false;
  if (size_t hash = ref.find('#'); hash != std::string::npos) {
    label = ref.substr(hash + 1);
    hasLabel = true;
    ref.resize(hash);
    copyName(engine().state.scenarioRef, ref.c_str());
  }

  copyName(engine().state.previousScenarioName, engine().state.openFileName.data());
  copyName(engine().state.openFileName, ref.c_str());
  std::unique_ptr<ResourceBlock> loaded = loadScenarioFile(ref, engine().state.previousScenarioName.data());
  if (!loaded) {
    setCommandCode(code::Stopped);
    return 0;
  }
  setScenarioText(std::move(loaded));
  engine().state.openingFrom = from;
  engine().observer->openedScenario(ref.c_str(), text());
  buildLabelIndex();
  traceUtf8WithoutMark();
  engine().state.readPos = hasLabel ? findLabel(label) : 0;
  engine().state.pieceOffset = engine().state.readPos;
  engine().state.openingFrom.clear();
  setCommandCode(code::Next);
  return engine().state.blockSize;
}

void readerNext() {
  const char* t = text();
  uint32_t end = textEnd();
  while (engine().state.readPos < end && (t[engine().state.readPos] == '\r' || t[engine().state.readPos] == '\n')) ++engine().state.readPos;
  if (engine().state.readPos >= end) {
    reportUnclosedBlock();
    trace(TraceLevel::Error, "%s", msg::EndOfFile);
    setCommandCode(code::Stopped);
    return;
  }
  setCommandCode(t[engine().state.readPos] == '<' ? code::ReadTag : code::ReadText);
}

void readerReadText() {
  const char* start = text() + engine().state.readPos;
  size_t n = 0;
  while (start[n] != 0 && start[n] != '<' && start[n] != '\r' && start[n] != '\n') n += charLength(start + n);
  // A run longer than the command buffer is typed as several runs; nothing is lost.
  n = limitLength(start, n, kCommandLimit);
  engine().observer->span(engine().state.readPos, static_cast<uint32_t>(n));
  engine().state.pieceOffset = engine().state.readPos;
  copyToCommandBuffer(start, n);
  uint32_t offset = engine().state.readPos;
  engine().state.readPos += static_cast<uint32_t>(n);
  if (engine().state.conditionState == 2) {
    setCommandCode(code::Next);
    return;
  }
  setCommandCode(code::TypeText);
  if (engine().state.firstTextFlag == 0) {
    engine().state.resumeOffset = offset;
    engine().state.firstTextFlag = 1;
  }
}

int readerReadTag() {
  const char* t = text();
  const char* open = t + engine().state.readPos;  // on "<"
  size_t n = 1;
  while (open[n] != 0 && open[n] != '>') n += charLength(open + n);
  bool closed = open[n] == '>';
  // A "<" without ">" takes the rest of the text as its tag; the next step then ends the file.
  engine().observer->span(engine().state.readPos, static_cast<uint32_t>(closed ? n + 1 : n));
  engine().state.pieceOffset = engine().state.readPos;
  size_t bodyLength = limitLength(open + 1, n - 1, kCommandLimit);
  copyToCommandBuffer(open + 1, bodyLength);
  engine().state.readPos += static_cast<uint32_t>(closed ? n + 1 : n);

  const char* body = engine().state.commandBuffer.data();
  const char* space = std::strchr(body, ' ');
  size_t nameLength = space ? static_cast<size_t>(space - body) : std::strlen(body);
  std::string name(body, limitLength(body, nameLength, kTagNameLimit));

  const auto& names = engine().tags.names;
  auto found = names.find(name);
  if (found == names.end()) {
    trace(TraceLevel::Warning, msg::UnknownTag, name.c_str());
    setCommandCode(code::Next);
    return 1;
  }
  uint16_t tagCode = found->second;
  if (tagCode == code::EndIf || tagCode == code::Else) {
    setCommandCode(tagCode);
  } else if (engine().state.conditionState == 2) {
    setCommandCode(code::Next);
  } else {
    setCommandCode(tagCode);
  }
  return 0;
}

void readerSkipComment() {
  EngineState& state = engine().state;
  const char* t = text();
  uint32_t from = state.readPos >= 4 ? state.readPos - 4 : 0;
  // A search that found no end once finds none from any later offset: many unclosed comments
  // cost one scan of the file, not one each.
  if (from < state.noCommentEndFrom) {
    if (const char* close = std::strstr(t + from, " -->")) {
      state.readPos = static_cast<uint32_t>(close - t) + 4;
    } else {
      state.noCommentEndFrom = from;
    }
  }
  setCommandCode(code::Next);
}

const char* findKey(const char* tagText, const char* key) {
  if (!tagText || !key || !*key) return nullptr;
  size_t keyLength = std::strlen(key);
  for (const char* p = tagText; *p; p += charLength(p)) {
    if (std::strncmp(p, key, keyLength) == 0) return p + keyLength;
  }
  return nullptr;
}

void buildLabelIndex() {
  engine().state.labelIndex.clear();
  const char* t = text();
  uint32_t end = textEnd();
  const char* hit = std::strstr(t, "<A ");
  while (hit) {
    const char* name = std::strstr(hit, "NAME=\"");
    // No NAME=" after this hit means none after any later hit either: the search ends here
    // instead of scanning the rest of the file once per remaining "<A ".
    if (!name) break;
    const char* labelStart = name + 6;
    const char* close = std::strchr(labelStart, '"');
    if (!close) break;  // an unclosed label cannot be a jump target
    size_t length = static_cast<size_t>(close - labelStart);
    if (length <= kLabelLimit) {
      std::string label(labelStart, length);
      uint32_t position = static_cast<uint32_t>(close - t) + 2;
      if (position > end) position = end;
      if (engine().state.labelIndex.emplace(label, position).second) trace(TraceLevel::Info, "%s%s/%s", msg::Label, msg::Recognised, label.c_str());
    }
    hit = std::strstr(labelStart + 1, "<A ");
  }
}

uint32_t findLabel(std::string_view label) {
  auto found = engine().state.labelIndex.find(std::string(label));
  if (found != engine().state.labelIndex.end()) return found->second;
  // The reader goes on at the end of the text and stops there; the player is told why.
  char text[512];
  std::snprintf(text, sizeof text, msg::LabelNotFound, engine().state.openFileName.data(), std::string(label).c_str());
  trace(TraceLevel::Error, "%s", text);
  reportError(errorCode::MissingResource, text);
  return textEnd();
}

bool setScenarioRef(std::string_view ref) {
  if (ref.size() > engine().state.scenarioRef.size() - 1) return false;
  std::memcpy(engine().state.scenarioRef.data(), ref.data(), ref.size());
  engine().state.scenarioRef[ref.size()] = 0;
  return true;
}
