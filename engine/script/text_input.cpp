#include "engine/script/text_input.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/engine.h"
#include "engine/script/choice.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "platform/sjis.h"

namespace {

// "代入変数が定義されていません"
constexpr const char* kNoInputVariable =
    "\x91\xe3\x93\xfc\x95\xcf\x90\x94\x82\xaa\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
// "最大入力文字数:%u"
constexpr const char* kInputLength = "\x8d\xc5\x91\xe5\x93\xfc\x97\xcd\x95\xb6\x8e\x9a\x90\x94:%u";

constexpr size_t kImeStringLimit = 1024;

void post(uint32_t message, uintptr_t wparam, intptr_t lparam) { engine().windowHost->post(message, wparam, lparam); }

// The cursor is off for the first half second and on for the next. 1700 ms after the base the
// remainder is 700, so it shows.
bool blinkPhase(const TextInputState& s, uint32_t now) { return (now - s.blinkBase) % 1000 >= 500; }

void showText(const TextInputState& s) {
  std::string shown = s.text;
  cutToLength(shown, s.maxLength);
  // The cursor is added after the cut, so it shows even when the text has reached its full length.
  if (s.blinkOn) shown += '_';
  engine().textWindow->setPageText(shown.c_str());
  requestRedraw(1);
}

void appendLimited(TextInputState& s, const std::string& more) {
  s.text += more;
  cutToLength(s.text, s.maxLength);
}

}  // namespace

// With a limit of 3, two double-byte characters are cut to 2 bytes, because the second would end
// at byte 4. A lead byte at the very end has no partner and counts as one byte.
void cutToLength(std::string& text, size_t maxBytes) {
  size_t at = 0;
  while (at < text.size()) {
    size_t length = (platform::isLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size()) ? 2 : 1;
    if (at + length > maxBytes) break;
    at += length;
  }
  text.resize(at);
}

void removeLastCharacter(std::string& text) {
  // Walk from the start: a trail byte may look like a lead byte, so only the start tells where
  // the last character begins.
  size_t at = 0, last = 0;
  // For empty text the loop does not run and `last` stays 0, so the resize changes nothing.
  while (at < text.size()) {
    last = at;
    at += (platform::isLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size()) ? 2 : 1;
  }
  text.resize(last);
}

void TextInput::addResult(const std::string& sjis) {
  {
    std::lock_guard guard(imeLock_);
    if (pendingResults_.size() + sjis.size() <= kImeStringLimit) pendingResults_ += sjis;
    lastResultConfirmed_ = composedSinceResult_;
    composedSinceResult_ = false;
  }
  engine().input.wakeWaiters();
}

void TextInput::setComposition(const std::string& sjis) {
  {
    std::lock_guard guard(imeLock_);
    composition_ = sjis.substr(0, kImeStringLimit);
    if (!composition_.empty()) composedSinceResult_ = true;
  }
  engine().input.wakeWaiters();
}

std::string TextInput::composition() {
  std::lock_guard guard(imeLock_);
  return composition_;
}

std::string TextInput::takeResults(bool* confirmed) {
  std::lock_guard guard(imeLock_);
  std::string out;
  out.swap(pendingResults_);
  if (confirmed) *confirmed = lastResultConfirmed_;
  return out;
}

int32_t tagInput(Engine& engine, char* tagText) {
  TextInput& input = engine.textInput;
  TextInputState& s = input.field;
  s = TextInputState{};
  input.takeResults();  // text typed before the field opened does not belong to it
  if (const char* p = findKey(tagText, "RES=")) {
    char value[256];
    readValue(p, value);
    s.text = value;
    s.resultName = readVariableName(tagText, "RES=");
  } else {
    trace(TraceLevel::Warning, "%s", kNoInputVariable);
  }
  if (const char* p = findKey(tagText, "LEN=")) {
    int32_t n = readValue(p, nullptr);
    s.maxLength = static_cast<uint32_t>(std::clamp<int32_t>(n, 0, kMaxInputBytes));
    trace(TraceLevel::Info, kInputLength, s.maxLength);
  }
  cutToLength(s.text, s.maxLength);
  engine.observer->inputPrompted(s.text);

  // The field's text goes where the text had got to before the window was cleared. It is text in
  // the window like any other: the window keeps its rectangle, frame and background.
  int32_t px = 0, py = 0;
  TextWindow& window = *engine.textWindow;
  window.textPosition(px, py);
  window.clearText();
  window.setPageStart(px, py);

  post(kImeNotify, kImeOpenStatusWindow, 0);
  s.blinkBase = platform::nowMs();
  setCommandCode(code::Inputting);
  return 1;
}

int32_t inputStep(Engine& engine, char*) {
  InputSnapshot in;
  engine.input.read(in);
  InputFlags flags = engine.input.flags();
  TextInput& input = engine.textInput;
  bool composing = !input.composition().empty();
  TextInputState& s = input.field;

  if (in.backspace) {
    if (!s.text.empty() && !composing) removeLastCharacter(s.text);
    showText(s);
    platform::sleepMs(100);
    engine.input.clear();
    return 1;
  }
  bool confirmed = false;
  std::string results = input.takeResults(&confirmed);
  if (!results.empty()) {
    appendLimited(s, results);
    showText(s);
    platform::sleepMs(10);
    engine.input.clear();
    // Only the Return that confirmed a conversion is held back; plain typing needs one Return.
    s.changed = confirmed;
    return 1;
  }
  s.blinkOn = blinkPhase(s, platform::nowMs());
  showText(s);

  if (flags.returnKey && s.changed) {
    // The Return that confirmed an input-method conversion does not end the input.
    s.changed = false;
    engine.input.clear();
    return 1;
  }
  if (flags.returnKey && !composing) {
    setStringVariable(s.resultName.c_str(), s.text.c_str());
    engine.observer->variableChanged(s.resultName.c_str());
    engine.input.clear();
    engine.textWindow->clearText();
    post(kImeNotify, kImeCloseStatusWindow, 0);
    setCommandCode(code::Next);
    return 1;
  }
  // Sleep until input arrives or the cursor blinks.
  uint32_t now = platform::nowMs();
  uint32_t untilBlink = 500 - (now - s.blinkBase) % 500;
  engine.input.waitForPlayer(untilBlink);
  return 1;
}

int32_t tagValChgDlg(Engine& engine, char* tagText) {
  // The block: ALT1 text, VAL1 name, ALT2 text, VAL2 name, each NUL-terminated, cut so that all
  // four always fit the 256 bytes the dialog reads.
  std::string parts[4];
  char value[256];
  // A missing key leaves its part empty, but the part still takes its place in the block as a
  // single NUL, so the order of the four holds.
  if (const char* p = findKey(tagText, "ALT1=")) readValue(p, value), parts[0] = value;
  parts[1] = readVariableName(tagText, "VAL1=");
  if (const char* p = findKey(tagText, "ALT2=")) readValue(p, value), parts[2] = value;
  parts[3] = readVariableName(tagText, "VAL2=");
  int32_t inputMax = 0;
  if (const char* p = findKey(tagText, "INPUTMAX=")) inputMax = readValue(p, nullptr);

  // The parentheses zero the whole block, so every terminator is already in place and only the
  // text has to be copied.
  char* block = new char[kRenameBlockSize]();  // the main window takes it over and frees it (delete[])
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The first part may use 256 - 0 - 4 = 252 bytes. If it does, `at` becomes 253 and the other
    // three get no room, yet their NULs still fit in the last three bytes.
    size_t room = kRenameBlockSize - at - static_cast<size_t>(4 - i);  // keep a NUL for each part left
    std::string piece = parts[i];
    cutToLength(piece, room);
    std::memcpy(block + at, piece.data(), piece.size());
    at += piece.size() + 1;
  }
  // Ownership passes only when the post succeeds. If it fails, nobody else has the block and it is
  // freed here.
  if (!engine.windowHost->post(kRenameDialogMessage, static_cast<uintptr_t>(inputMax), reinterpret_cast<intptr_t>(block)))
    delete[] block;
  platform::sleepMs(100);
  setCommandCode(code::Next);
  return 1;
}
