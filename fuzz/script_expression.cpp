// Feeds arbitrary text to the expression evaluator, the value reader and the condition tag, as
// attribute values of a scenario would reach them: every scan must stop at the text's end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/script/conditions.h"
#include "engine/script/expression.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1023) return 0;  // a tag text is at most 1023 bytes
  Engine fresh;  // every input starts from a new engine
  std::vector<char> text(data, data + size);
  text.push_back(0);
  char out[256];
  setNumericVariable("N", 3);
  setStringVariable("S", "abc");
  evaluate(text.data(), out, false);
  readValue(text.data(), out);
  std::vector<char> tag = {'I', 'F', ' '};
  tag.insert(tag.end(), text.begin(), text.end());
  tagIf(engine(), tag.data());
  return 0;
}
