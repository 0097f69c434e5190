/*
 * Decodes a PNG file into tightly packed RGB bytes with libpng's simplified read interface.
 */
#include "tests/support/png_pixels.h"

#include <png.h>

std::vector<uint8_t> pngPixels(const std::string& path, int& width, int& height) {
  png_image image{};
  // libpng refuses the image unless its version is set before reading begins.
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> rgb;
  // On this return width and height keep the caller's values.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}
