// Feeds arbitrary bytes to the slot file reader, its payload reader and the slot menu's look at a
// file's start: the separators, the stated size and the record counts must never lead a read
// outside what the input holds.
#include <cstdint>
#include <vector>

#include "engine/storage/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SaveSlot slot;
  if (readSlot(data, size, slot)) {
    std::vector<uint8_t> again;
    writeSlot(slot, again);
  }
  parseSlotPayload(data, size, slot);
  std::string title;
  readSlotLabelTitle(data, size < 256 ? size : 256, title);
  return 0;
}
