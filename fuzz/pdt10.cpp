// Feeds arbitrary bytes to the PDT10 decoder: it fails cleanly or gives a picture of the size in
// the header, with an alpha plane exactly when the header names an alpha stream. Odd sizes decode
// into a picture that keeps its size, which must stay as it was.
#include "engine/graphics/image_loader.h"
#include "fuzz/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  limitPictures();
  Picture picture;
  const bool kept = size % 2 == 1;
  if (kept) picture.create(7, 5, 1);
  if (decodePdt10(picture, data, size) != 1) return 0;
  touchPicture(picture);
  if (kept && (picture.width() != 7 || picture.hasAlpha())) std::abort();
  const uint32_t width = data[12] | (data[13] << 8) | (data[14] << 16) | (uint32_t{data[15]} << 24);
  const bool namesAlpha = (data[28] | data[29] | data[30] | data[31]) != 0;
  if (!kept && (static_cast<uint32_t>(picture.width()) != width || picture.hasAlpha() != namesAlpha)) std::abort();
  return 0;
}
