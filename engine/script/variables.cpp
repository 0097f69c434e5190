/*
 * Reads and writes go straight to the engine's two stores, and a string entry hides a numeric one
 * of the same name. The tag handlers at the end work on the text of a tag: SET and CONST hand the
 * whole assignment to evaluate, ERASE cuts out a name, and "?" overwrites the tag text with its
 * value for typing. Each then picks the next command code, and SET, CONST and "?" leave a stop in
 * place.
 */
#include "engine/script/variables.h"

#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/script/expression.h"
#include "engine/script/interpreter.h"
#include "engine/script/language_texts.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"
#include "platform/sjis.h"

bool isNumericVariable(std::string_view name) { return engine().variables.numbers.count(std::string(name)) != 0; }

bool isStringVariable(std::string_view name) { return engine().variables.strings.count(std::string(name)) != 0; }

void setStringVariable(const char* name, const char* value) {
  if (!name) return;
  engine().variables.strings[name] = value ? value : "";
}

void setNumericVariable(const char* name, int32_t value) {
  if (!name) return;
  engine().variables.numbers[name] = value;
}

// Looks up with find, so asking for an unknown name never creates an entry. A string variable
// returns 0 even when `out` is null.
int32_t getVariable(const char* name, char* out) {
  if (out) out[0] = 0;
  if (!name) return 0;
  const VariableStores& v = engine().variables;
  if (auto s = v.strings.find(name); s != v.strings.end()) {
    if (out) copyValueText(out, s->second);
    return 0;
  }
  if (auto n = v.numbers.find(name); n != v.numbers.end()) return n->second;
  return 0;
}

void eraseVariable(std::string_view name) {
  std::string key(name);
  VariableStores& v = engine().variables;
  v.numbers.erase(key);
  v.strings.erase(key);
}

// The random range is not a variable and keeps its value.
void eraseAllVariables() {
  VariableStores& v = engine().variables;
  v.numbers.clear();
  v.strings.clear();
  v.constants.clear();
}

// The set merges the names of both stores, so the visits come in name order and the two entries of
// a shared name follow each other.
void forEachVariable(const VariableVisitor& visit) {
  const VariableStores& variables = engine().variables;
  std::set<std::string> names;
  for (const auto& entry : variables.numbers) names.insert(entry.first);
  for (const auto& entry : variables.strings) names.insert(entry.first);
  for (const std::string& name : names) {
    if (auto s = variables.strings.find(name); s != variables.strings.end()) visit(name, true, 0, s->second);
    if (auto n = variables.numbers.find(name); n != variables.numbers.end()) visit(name, false, n->second, "");
  }
}

void copyValueText(char* out, std::string_view text) {
  size_t n = 0;
  while (n < text.size()) {
    // A lead byte with nothing after it counts as one byte. With 254 single bytes copied, a
    // two-byte character would make 256, so the copy ends at 254 and leaves room for the
    // terminator.
    size_t step = (platform::isLeadByte(static_cast<uint8_t>(text[n])) && n + 1 < text.size()) ? 2 : 1;
    if (n + step > 255) break;
    n += step;
  }
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

namespace {

// SET and CONST: "NAME=expression" after the tag name and its space.
void assignFromTag(const char* tagText, const char* key, bool constant) {
  const char* rest = findKey(tagText, key);
  if (!rest) {
    trace(TraceLevel::Warning, langmsg::VariableNameFmt, langmsg::NotRecognised);
  } else if (!std::strchr(rest, '=')) {
    trace(TraceLevel::Warning, langmsg::LeftSideFmt, langmsg::NotRecognised);
  } else {
    evaluate(rest, nullptr, constant);
  }
  // An expression error has stopped the script; going on would hide it.
  if (getCommandCode() != code::Stopped) setCommandCode(code::Next);
}

}  // namespace

int32_t tagSet(Engine& engine, char* tagText) {
  assignFromTag(tagText, "SET ", false);
  return 0;
}

int32_t tagConst(Engine& engine, char* tagText) {
  assignFromTag(tagText, "CONST ", true);
  return 0;
}

int32_t tagErase(Engine& engine, char* tagText) {
  const char* rest = findKey(tagText, "ERASE ");
  if (!rest) {
    trace(TraceLevel::Warning, langmsg::VariableNameFmt, langmsg::NotRecognised);
  } else {
    size_t n = std::strcspn(rest, " >");
    eraseVariable(std::string_view(rest, n));
    engine.observer->variablesRefreshed();
  }
  setCommandCode(code::Next);
  return 0;
}

// The expression is copied first because the tag text is overwritten below while the trace still
// needs it.
int32_t tagShowValue(Engine& engine, char* tagText) {
  // The expression follows the "?" and its space; the command buffer is then replaced by the value.
  std::string expression = std::strlen(tagText) >= 2 ? tagText + 2 : "";
  char text[256];
  int32_t value = readValue(expression.c_str(), text);
  // Empty text means the value was numeric: 42 becomes "42".
  if (text[0] == 0) std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  // strncpy fills up with zeros, so `tagText` must have room for all 256 bytes.
  std::strncpy(tagText, text, 256);
  trace(TraceLevel::Info, langmsg::ShowValue, expression.c_str(), text);
  if (getCommandCode() != code::Stopped) setCommandCode(code::TypeText);
  return 0;
}
