// Feeds arbitrary bytes to the BMP decoder: it fails cleanly or fills the picture; odd sizes copy
// into a picture that keeps its size, which must not change.
#include "engine/graphics/image_loader.h"
#include "fuzz/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  limitPictures();
  Picture picture;
  const bool kept = size % 2 == 1;
  if (kept) picture.create(9, 4, 1);
  if (decodeBmp(picture, data, size) != 1) return 0;
  touchPicture(picture);
  if (kept && (picture.width() != 9 || picture.height() != 4)) std::abort();
  return 0;
}
