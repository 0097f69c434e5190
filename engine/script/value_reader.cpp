// readValue: the attribute value reader every tag handler uses. The first character decides
// whether the value is a string, a number or a name; names are looked up in the variable stores.
#include <cstring>
#include <string>

#include "engine/script/expression.h"
#include "engine/script/language_texts.h"
#include "engine/script/reader.h"
#include "engine/script/system_value.h"
#include "engine/script/variables.h"
#include "engine/core/report.h"

namespace {

bool startsNumber(char c) { return c == ' ' || (c >= '0' && c <= '9') || c == '#' || c == '(' || c == '-'; }

// A name in a value runs up to a space, an operator or the end of the tag.
size_t nameLength(const char* p) { return std::strcspn(p, " +-*/%>"); }

}  // namespace

int32_t readValue(const char* p, char* out) {
  if (out) out[0] = 0;
  if (!p) return 0;
  if (*p == '"') {
    evaluate(p, out, false);
    return 0;
  }
  if (startsNumber(*p)) return evaluate(p, nullptr, false);

  std::string name(p, nameLength(p));
  if (isStringVariable(name)) {
    evaluate(p, out, false);
    return 0;
  }
  if (isNumericVariable(name)) return evaluate(p, nullptr, false);
  // A system value is read alone: what follows its name is not part of the value.
  if (name.compare(0, 5, "_SYS_") == 0) return systemValue(name.c_str());
  trace(TraceLevel::Warning, langmsg::UndefinedVariable, name.c_str());
  return 0;
}
