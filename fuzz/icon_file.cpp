// Feeds arbitrary bytes to the icon file reader: it must refuse what it cannot read and never
// read outside the file; an image it gives has the size it says.
#include <cstdint>
#include <cstdlib>

#include "engine/shell/icon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IconImage image;
  if (decodeIconFile(data, size, 32, image) &&
      image.bgra.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    std::abort();
  return 0;
}
