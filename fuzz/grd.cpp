// Feeds arbitrary bytes to the GRD decoder: it fails cleanly or gives a picture with an alpha
// plane whose size is the one the header-only size query reports.
#include "engine/graphics/image_loader.h"
#include "fuzz/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  limitPictures();
  Picture picture;
  int32_t width = 0, height = 0;
  const bool sized = grdImageSize(data, size, width, height);
  if (decodeGrd(picture, data, size) != 1) return 0;
  touchPicture(picture);
  if (!picture.hasAlpha() || !sized || picture.width() != width || picture.height() != height) std::abort();
  return 0;
}
