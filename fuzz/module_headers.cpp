// Feeds arbitrary bytes to the readers of the extension module's outside data: the check that a
// resource is a native shared library, and the save screens' look at a slot file's first bytes.
#include <cstdint>

#include "module/slot_table.h"
#include "platform/shared_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::isNativeSharedLibrary(data, size);
  lyre::slotTitle(data, size);
  return 0;
}
