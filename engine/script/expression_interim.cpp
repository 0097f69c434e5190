// Interim value reader until the expression language lands: decimal and "#" hexadecimal numbers
// and quoted strings only. Replaced (and this file removed) by the expression evaluator.
#include <cstdlib>
#include <cstring>

#include "engine/script/reader.h"

int32_t readValue(const char* p, char* out) {
  if (out) out[0] = 0;
  if (!p) return 0;
  if (*p == '"') {
    const char* end = std::strchr(p + 1, '"');
    size_t n = end ? static_cast<size_t>(end - p - 1) : std::strlen(p + 1);
    if (n > 255) n = 255;
    if (out) {
      std::memcpy(out, p + 1, n);
      out[n] = 0;
    }
    return 0;
  }
  if (*p == '#') return static_cast<int32_t>(std::strtoul(p + 1, nullptr, 16));
  return static_cast<int32_t>(std::strtol(p, nullptr, 10));
}
