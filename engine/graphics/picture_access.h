// Loader access to a Picture's fields beyond its public operations.
#pragma once
#include "engine/graphics/picture.h"

struct PictureAccess {
  // The BMP loader marks a picture not valid after a failed format check, keeping its buffer, and
  // valid again after copying into a kept buffer.
  static void setValid(Picture& picture, bool valid) { picture.valid_ = valid ? 1 : 0; }
};
