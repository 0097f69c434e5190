// Feeds arbitrary bytes to the system-values file reader and the read-text registry's serial
// form: sizes and counts in the file must never lead a read outside what it holds.
#include <cstdint>

#include "engine/storage/read_text_registry.h"
#include "engine/storage/system_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SystemValuesContent content;
  parseSystemValuesFile(data, size, content);
  ReadTextRegistry registry;
  registry.restore(content.registry.data(), content.registry.size());
  registry.restore(data, size);
  return 0;
}
