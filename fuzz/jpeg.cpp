// Feeds arbitrary bytes to the JPEG decoder through the engine's memory source and jump-back error
// manager: bad data fails the call, never the program, and a picture never has an alpha plane.
#include "engine/graphics/image_loader.h"
#include "fuzz/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  limitPictures();
  Picture picture;
  if (size % 2 == 1) picture.create(3, 3, 1);  // a kept picture is resized as well
  if (decodeJpeg(picture, data, size) != 1) {
    if (picture.valid()) std::abort();  // a failed decode releases the picture
    return 0;
  }
  touchPicture(picture);
  if (picture.hasAlpha() || picture.keepSize() != 0) std::abort();
  return 0;
}
