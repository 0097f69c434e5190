// The colour notation.
#include "engine/scene/colour.h"

#include "engine/scene/screen_pictures.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

bool parseColour(const std::string& text, uint32_t& colour) {
  bool good = text.size() == 7 && text[0] == '#';
  uint32_t value = 0;
  for (size_t i = 1; good && i < 7; ++i) {
    const int digit = hexDigit(text[i]);
    good = digit >= 0;
    // Digits shift in from the right: "#102030" gives 0x102030, or 1056816. After a bad digit this
    // sum is meaningless, but good is then false and the value is dropped.
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  if (!good) {
    trace(TraceLevel::Warning, sceneMsg::BadColour, currentScenarioName(), text.c_str());
    return false;
  }
  // Written only on success, so the caller's variable keeps its earlier value after a bad text.
  colour = value;
  return true;
}

std::string rawToken(const char* value) {
  std::string token;
  if (value == nullptr) return token;
  for (const char* p = value; *p != 0 && *p != ' ' && *p != '>' && *p != '\r' && *p != '\n'; ++p) token += *p;
  return token;
}

SourceValue readSourceValue(const char* tagText, const char* key) {
  SourceValue value;
  const char* p = findKey(tagText, key);
  if (p == nullptr) return value;
  if (*p == '#') {
    value.kind = SourceValue::Text;
    value.text = rawToken(p);
    return value;
  }
  char out[256] = {};
  // The number alone cannot tell a written 0 from an empty string, so the first character decides
  // below: SRC=0 is a Number, a quoted empty string is Empty.
  value.number = readValue(p, out);
  if (out[0] != 0) {
    value.kind = SourceValue::Text;
    value.text = out;
  } else if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '(' || value.number != 0) {
    value.kind = SourceValue::Number;
  } else {
    value.kind = SourceValue::Empty;
  }
  return value;
}

int32_t readNumberOr(const char* tagText, const char* key, int32_t fallback) {
  const char* p = findKey(tagText, key);
  return p != nullptr ? readValue(p, nullptr) : fallback;
}

int readNumberList(const char* p, int32_t* out, int max) {
  int count = 0;
  while (p != nullptr && count < max) {
    out[count++] = readValue(p, nullptr);
    while (*p == ' ') ++p;
    while (*p != 0 && *p != ',' && *p != ' ' && *p != '>') ++p;
    // Anything but a comma after a value ends the list, and entries of out past the returned count
    // keep what the caller put there. "4,8" with max 5 returns 2.
    if (*p != ',') break;
    ++p;
  }
  return count;
}
