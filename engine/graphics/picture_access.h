// Loader access to a Picture's fields beyond its public operations.
#pragma once
#include "engine/graphics/picture.h"

struct PictureAccess {
  // Picture::create; with `zeroRows` false a reused buffer keeps its old pixel bytes (padding and
  // tail are cleared), for decoders that write every pixel straight after.
  static int create(Picture& picture, int32_t width, int32_t height, int32_t keepSize, bool zeroRows);
  // The BMP loader marks a picture not valid after a failed format check, keeping its buffer, and
  // valid again after copying into a kept buffer.
  static void setValid(Picture& picture, bool valid) { picture.valid_ = valid ? 1 : 0; }
};
