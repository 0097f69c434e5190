// 24-bit BMP: rows bottom to top from offset 54, each padded to a multiple of 4 bytes.
#include <algorithm>
#include <cstring>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/jpeg_reader.h"
#include "engine/graphics/picture_access.h"
#include "engine/graphics/picture_limits.h"

namespace {
constexpr size_t kPixelOffset = 54;
}

int decodeBmp(Picture& picture, const uint8_t* data, size_t size) {
  if (data == nullptr || size < kPixelOffset || data[0] != 'B' || readLe16(data + 28) != 24) {
    PictureAccess::setValid(picture, false);
    return 0;
  }
  const auto fileWidth = static_cast<int32_t>(readLe32(data + 18)), fileHeight = static_cast<int32_t>(readLe32(data + 22));
  if (!pictureSizeAllowed(fileWidth, fileHeight)) return 0;  // top-down (negative height) is not handled
  const size_t fileStride = (3 * static_cast<size_t>(fileWidth) + 3) & ~size_t{3};
  if ((size - kPixelOffset) / fileStride < static_cast<size_t>(fileHeight)) return 0;

  if (picture.keepSize() == 0 && PictureAccess::create(picture, fileWidth, fileHeight, 0, false) == 0) return 0;
  // A kept picture takes as many rows and bytes as both it and the file hold.
  const int32_t rows = std::min(picture.height(), fileHeight);
  const size_t bytes = std::min(static_cast<size_t>(picture.stride()), fileStride);
  for (int32_t k = 0; k < rows; ++k)
    std::memcpy(picture.pixelAt(0, picture.height() - 1 - k), data + kPixelOffset + fileStride * k, bytes);
  PictureAccess::setValid(picture, picture.pixels() != nullptr);
  return 1;
}
