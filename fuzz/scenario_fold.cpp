// Feeds arbitrary bytes to the scenario case folding: every scan must stay inside the text,
// whatever the quotes, tag brackets and stray lead bytes.
#include <cstdint>
#include <vector>

#include "engine/storage/scenario_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);  // no terminating NUL: the length alone must bound it
  foldScenarioCase(text.data(), text.size(), "FUZZ.TXT");
  return 0;
}
