#include "engine/script/conditions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/language_texts.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "engine/core/report.h"
#include "platform/sjis.h"

namespace {

enum class Op { Equal, NotEqual, GreaterEqual, LessEqual, Greater, Less };

struct Operator {
  Op op;
  const char* text;
  size_t width;  // characters skipped after the operator's position
};

// The operator at `p`, one of "=", "!", "<", "]". A single "=" still skips two characters, so
// the equality is written "==" (kept: scenarios are written against that rule).
Operator operatorAt(const char* p) {
  switch (*p) {
    case '=': return {Op::Equal, "==", 2};
    case '!': return {Op::NotEqual, "!=", 2};
    case ']': return p[1] == '=' ? Operator{Op::GreaterEqual, "]=", 2} : Operator{Op::Greater, "]", 1};
    default: return p[1] == '=' ? Operator{Op::LessEqual, "<=", 2} : Operator{Op::Less, "<", 1};
  }
}

bool holds(Op op, int32_t l, int32_t r) {
  switch (op) {
    case Op::Equal: return l == r;
    case Op::NotEqual: return l != r;
    case Op::GreaterEqual: return l >= r;
    case Op::LessEqual: return l <= r;
    case Op::Greater: return l > r;
    default: return l < r;
  }
}

// The variable name a left side starts with (the rule readValue uses).
std::string leadingName(const std::string& left) { return left.substr(0, std::strcspn(left.c_str(), " +-*/%>")); }

// True when the left side is a variable alone (spaces before the operator aside), not an
// expression that begins with one: "A-3" is an expression.
bool isVariableAlone(const std::string& left, const std::string& name) {
  return isVariable(name) && left.find_first_not_of(' ', name.size()) == std::string::npos;
}

}  // namespace

int compareScenarioText(const char* a, const char* b) {
  // Compared as characters, not bytes: two codes of the same character are equal.
  return platform::sjisToUtf8(a).compare(platform::sjisToUtf8(b));
}

int32_t tagIf(Engine& engine, char* t) {
  engine.state.blockOpenedAt = engine.state.pieceOffset;
  const char* leftStart = findKey(t, "IF ");
  if (!leftStart) {
    trace(TraceLevel::Warning, langmsg::ConditionFmt, langmsg::LeftSide, langmsg::NotRecognised);
    setCommandCode(code::Next);
    return 0;
  }
  const char* at = std::strpbrk(leftStart, "=]<!");
  if (!at) {
    trace(TraceLevel::Warning, langmsg::ConditionFmt, langmsg::Condition, langmsg::NotRecognised);
    setCommandCode(code::Next);
    return 0;
  }
  Operator op = operatorAt(at);
  std::string left(leftStart, at);
  const char* right = at;
  for (size_t i = 0; i < op.width && *right; ++i) ++right;  // never past the end of the tag

  bool textOperand = *right == '"';
  std::string text;
  int32_t r = 0;
  if (textOperand) {
    const char* close = std::strchr(right + 1, '"');
    text = close ? std::string(right + 1, close) : std::string(right + 1);
    trace(TraceLevel::Info, "%s%s%s%s", langmsg::ConditionWord, left.c_str(), op.text, text.c_str());
  } else {
    r = readValue(right, nullptr);
    trace(TraceLevel::Info, "%s%s%s%d", langmsg::ConditionWord, left.c_str(), op.text, r);
  }

  char leftText[256];
  int32_t l = readValue(left.c_str(), leftText);
  std::string name = leadingName(left);
  int32_t& state = engine.state.conditionState;
  if (!isVariableAlone(left, name) && l == 0) {
    // A left side that is no variable (an unknown name, a number, an expression) and is 0 makes
    // every condition false.
    state = 2;
  } else if (!textOperand) {
    state = holds(op.op, l, r) ? 1 : 2;
  } else if (op.op == Op::Equal || op.op == Op::NotEqual) {
    // A numeric left side is compared by its decimal text.
    if (!isStringVariable(name)) std::snprintf(leftText, sizeof leftText, "%ld", static_cast<long>(l));
    bool equal = compareScenarioText(leftText, text.c_str()) == 0;
    state = (equal == (op.op == Op::Equal)) ? 1 : 2;
  }
  trace(TraceLevel::Info, "%s", state == 1 ? langmsg::True : langmsg::False);
  setCommandCode(code::Next);
  return 0;
}
