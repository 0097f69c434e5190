// Feeds arbitrary bytes to the skin file reader of the message window: it must never read past
// the bytes it is given, and every record it makes must hold at least one click-mark frame.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/scene/window_skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> bytes(data, data + size);  // exactly `size` bytes, no terminator to lean on
  std::vector<WindowType> types = parseSkinFile(bytes.data(), bytes.size());
  for (const WindowType& t : types)
    if (t.markLastFrame < 0 || t.fontSize <= 0 || t.normalImage.size() > 259) std::abort();
  return 0;
}
