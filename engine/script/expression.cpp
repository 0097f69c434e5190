// The evaluator works on a token list the way the scenario writers' manual describes it:
// parentheses first, then * / % from the left, then a sum that only counts numbers written
// after "+" or "-". Its oddities (1 2 sums to 1, "-" is ignored between strings) are kept on
// purpose: existing scenarios depend on them.
#include "engine/script/expression.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/language_texts.h"
#include "engine/script/system_value.h"
#include "engine/script/variables.h"
#include "engine/core/report.h"
#include "platform/sjis.h"

namespace {

// Longest token list that is read; whatever follows the 256th token is ignored.
constexpr size_t kTokenLimit = 256;
// Serves both as the ceiling for written numbers and as the result of an expression that failed.
constexpr int32_t kTooLarge = std::numeric_limits<int32_t>::max();

enum class Kind { Name, Parenthesis, Operator, Number, Assignment, String };

struct Token {
  Kind kind = Kind::Number;
  char symbol = 0;   // the character of a parenthesis or an operator
  std::string text;  // a name or a string
  int32_t value = 0;
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
// Characters that end an expression outside quotes. Inside a quoted string they are ordinary text,
// because tokenize takes a string whole.
bool endsExpression(char c) {
  return c == 0 || c == '\r' || c == '\n' || c == ',' || c == ':' || c == '>' || c == '[' || c == ']';
}

// Reads digits of `base` at p; values beyond 32 bits read as 2147483647.
int32_t readNumber(const char*& p, int base) {
  uint64_t value = 0;
  for (;;) {
    int digit = base == 16 ? hexDigit(*p) : (isDigit(*p) ? *p - '0' : -1);
    if (digit < 0) break;
    // Growth stops once the value has passed the ceiling, so no number of digits can overflow the
    // 64 bits, while the remaining digits are still consumed. #FFFFFFFF therefore reads as
    // 2147483647 and not as -1.
    if (value <= kTooLarge) value = value * base + digit;
    ++p;
  }
  return value > static_cast<uint64_t>(kTooLarge) ? kTooLarge : static_cast<int32_t>(value);
}

Token numberToken(int32_t value) {
  Token t;
  t.kind = Kind::Number;
  t.value = value;
  return t;
}

// Splits the text into tokens and replaces variables by their values on the way, so the evaluators
// see only numbers, strings and symbols. Reading stops at a terminator, an unknown character or
// the token limit.
std::vector<Token> tokenize(const char* p) {
  const VariableStores& variables = engine().variables;
  std::vector<Token> tokens;
  while (tokens.size() < kTokenLimit) {
    char c = *p;
    if (c == ' ') {
      // Spaces are skipped only in front of the first token. A later one ends the expression, so
      // "1 + 2" gives 1 and "1+2" gives 3.
      if (!tokens.empty()) break;
      ++p;
      continue;
    }
    if (endsExpression(c)) break;
    Token t;
    if (c == '"') {
      // Double-byte characters are stepped over whole, and the test of p[1] keeps a lead byte at
      // the very end from carrying p past the NUL. Without a closing quote the string runs to the
      // end of the text.
      const char* start = ++p;
      while (*p && *p != '"') p += (platform::isLeadByte(static_cast<uint8_t>(*p)) && p[1]) ? 2 : 1;
      t.kind = Kind::String;
      t.text.assign(start, p);
      if (*p == '"') ++p;
    } else if (c == '#') {
      ++p;
      t = numberToken(readNumber(p, 16));
    } else if (isDigit(c)) {
      t = numberToken(readNumber(p, 10));
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%') {
      t.kind = Kind::Operator;
      t.symbol = c;
      ++p;
    } else if (c == '(' || c == ')') {
      t.kind = Kind::Parenthesis;
      t.symbol = c;
      ++p;
    } else if (c == '=') {
      t.kind = Kind::Assignment;
      ++p;
    } else if (isLetter(c)) {
      const char* start = p;
      while (isLetter(*p) || isDigit(*p)) ++p;
      std::string name(start, p);
      // Only a name that opens the expression and stands directly before "=" stays a name, as the
      // target. Any other name is looked up: system values first, then strings, then numbers.
      if (tokens.empty() && *p == '=') {
        t.kind = Kind::Name;
        t.text = name;
      } else if (name.compare(0, 5, "_SYS_") == 0) {
        t = numberToken(systemValue(name.c_str()));
      } else if (auto s = variables.strings.find(name); s != variables.strings.end()) {
        t.kind = Kind::String;
        t.text = s->second;
      } else if (auto n = variables.numbers.find(name); n != variables.numbers.end()) {
        t = numberToken(n->second);
      } else {
        trace(TraceLevel::Warning, langmsg::UndefinedVariable, name.c_str());
        t = numberToken(0);
      }
    } else {
      break;  // a character the language does not know ends the expression
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// Keeps the low 32 bits, so results wrap around: 2147483647*2 is 4294967294 and becomes -2.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t applyProduct(char op, int32_t a, int32_t b) {
  switch (op) {
    case '*':
      return wrap(static_cast<int64_t>(a) * b);
    case '/':
      // The division is done in 64 bits because -2147483648 / -1 does not fit in 32; the quotient
      // wraps back to -2147483648.
      return b == 0 ? 0 : wrap(static_cast<int64_t>(a) / b);  // truncates toward zero
    default:
      return b == 0 ? 0 : wrap(static_cast<int64_t>(a) % b);  // sign of the dividend
  }
}

bool isProduct(const Token& t) { return t.kind == Kind::Operator && (t.symbol == '*' || t.symbol == '/' || t.symbol == '%'); }

// Evaluates a numeric token list; `failed` is set by an unclosed parenthesis.
int32_t evaluateNumeric(std::vector<Token> tokens, bool& failed) {
  // Each pass replaces the first parenthesised group by its value, computed by a recursive call,
  // until no "(" is left.
  for (;;) {
    size_t open = 0;
    while (open < tokens.size() && !(tokens[open].kind == Kind::Parenthesis && tokens[open].symbol == '(')) ++open;
    if (open == tokens.size()) break;
    size_t close = open + 1;
    // Depth counts nested parentheses, so the group ends at its own ")" and not at that of an
    // inner group.
    for (int depth = 1; close < tokens.size(); ++close) {
      if (tokens[close].kind != Kind::Parenthesis) continue;
      depth += tokens[close].symbol == '(' ? 1 : -1;
      if (depth == 0) break;
    }
    if (close == tokens.size()) {
      trace(TraceLevel::Error, "%s", langmsg::UnclosedParenthesis);
      // The stop code makes the dispatcher's next step report the stop and request a pause;
      // `failed` carries the failure out through the recursive calls.
      setCommandCode(code::Stopped);
      failed = true;
      return kTooLarge;
    }
    int32_t inner = evaluateNumeric(std::vector<Token>(tokens.begin() + open + 1, tokens.begin() + close), failed);
    if (failed) return kTooLarge;
    // The inside and the ")" are removed first, then the "(" is overwritten with the result:
    // 2*(1+2) becomes 2*3.
    tokens.erase(tokens.begin() + open + 1, tokens.begin() + close + 1);
    tokens[open] = numberToken(inner);
  }
  // Products are reduced from the left, one per pass, so 7/2*2 is 3*2 and gives 6.
  for (;;) {
    size_t op = 0;
    while (op < tokens.size() && !isProduct(tokens[op])) ++op;
    if (op == tokens.size()) break;
    // A missing or non-number neighbour counts as 0.
    size_t first = op > 0 ? op - 1 : op;
    size_t last = op + 1 < tokens.size() ? op + 1 : op;
    int32_t a = (first < op && tokens[first].kind == Kind::Number) ? tokens[first].value : 0;
    int32_t b = (last > op && tokens[last].kind == Kind::Number) ? tokens[last].value : 0;
    int32_t result = applyProduct(tokens[op].symbol, a, b);
    // The operator and both neighbours shrink to one number: in 2+3*4 the last three tokens become
    // 12. A neighbour that is not a number is consumed as well, so 3*-2 leaves 0 and 2, which sums
    // to 0.
    tokens.erase(tokens.begin() + first + 1, tokens.begin() + last + 1);
    tokens[first] = numberToken(result);
  }
  if (tokens.empty()) return 0;
  // The sum is unsigned so that overflow wraps instead of being undefined. A leading sign counts
  // as 0 here and is applied to the number after it, so -5 is 0 minus 5.
  uint32_t sum = tokens[0].kind == Kind::Number ? static_cast<uint32_t>(tokens[0].value) : 0;
  for (size_t i = 1; i < tokens.size(); ++i) {
    // A number counts only with an operator directly before it, and only the nearest one matters:
    // 5--3 gives 2.
    if (tokens[i].kind != Kind::Number || tokens[i - 1].kind != Kind::Operator) continue;
    if (tokens[i - 1].symbol == '+') sum += static_cast<uint32_t>(tokens[i].value);
    if (tokens[i - 1].symbol == '-') sum -= static_cast<uint32_t>(tokens[i].value);
  }
  return static_cast<int32_t>(sum);
}

// Text of an operand as it is joined into a string. Operators and parentheses give an empty text.
std::string tokenText(const Token& t) {
  if (t.kind == Kind::String) return t.text;
  if (t.kind == Kind::Number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(t.value));
    return buffer;
  }
  return {};
}

// A string expression: the first operand, then every operand written after "+".
std::string evaluateString(const std::vector<Token>& tokens) {
  std::string result;
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Operands after any other operator are left out: "A"-"B"+1 gives A1.
    bool joined = i > 0 && tokens[i - 1].kind == Kind::Operator && tokens[i - 1].symbol == '+';
    if (i == 0 || joined) result += tokenText(tokens[i]);
  }
  return result;
}

void assign(const std::string& name, bool isString, int32_t number, const std::string& text, bool constant) {
  VariableStores& variables = engine().variables;
  if (name.compare(0, 5, "_SYS_") == 0) {
    // The random range is the one system value that can be assigned, and only with a number; other
    // assignments to such names are reported and dropped.
    if (name == "_SYS_RANDMAX" && !isString) {
      variables.randomRange = static_cast<uint32_t>(number);
    } else {
      trace(TraceLevel::Error, "%s", langmsg::SystemAssignment);
    }
    return;
  }
  if (isString) {
    variables.strings[name] = text;
  } else {
    variables.numbers[name] = number;
  }
  if (constant) {
    // A constant is recorded as such and not announced to the observer.
    variables.constants.insert(name);
  } else {
    engine().observer->variableChanged(name.c_str());
  }
}

}  // namespace

int32_t evaluate(const char* text, char* out, bool constant) {
  if (out) out[0] = 0;
  if (!text) return 0;
  std::vector<Token> tokens = tokenize(text);

  // The search runs from the back, so the value is whatever follows the last "=".
  size_t lastAssignment = tokens.size();
  for (size_t i = tokens.size(); i-- > 0;) {
    if (tokens[i].kind == Kind::Assignment) {
      lastAssignment = i;
      break;
    }
  }
  bool hasAssignment = lastAssignment < tokens.size();
  std::vector<Token> valuePart(hasAssignment ? tokens.begin() + lastAssignment + 1 : tokens.begin(), tokens.end());
  bool isString = false;
  // One string operand makes the whole value a string, and products are then not calculated:
  // "A"+1*2 gives A1.
  for (const Token& t : valuePart) isString = isString || t.kind == Kind::String;

  int32_t number = 0;
  std::string string;
  if (isString) {
    string = evaluateString(valuePart);
  } else {
    bool failed = false;
    number = evaluateNumeric(std::move(valuePart), failed);
  }

  if (hasAssignment) {
    // Without a name directly before the "=", as in "=5", nothing is stored, but the value is
    // still returned.
    if (lastAssignment > 0 && tokens[lastAssignment - 1].kind == Kind::Name)
      assign(tokens[lastAssignment - 1].text, isString, number, string, constant);
  } else if (isString && out) {
    copyValueText(out, string);
  }
  return isString ? 0 : number;
}
