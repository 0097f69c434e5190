/*
 * Converts the art to the pixel order of the shared image writers, hands it to the encoder for
 * each format, and writes the resulting bytes to disk.
 */
#include "demo/art/image_files.h"

#include <fstream>

#include "tools/image_writers/image_writers.h"

namespace {

// The art's red, green, blue pixels as the writers' blue, green, red rows.
imageWriters::Image imageOf(const Art& art) {
  imageWriters::Image image{art.w, art.h, std::vector<uint8_t>(art.rgb.size()), art.alpha};
  // Red 10, green 20, blue 30 become 30, 20, 10. Adding 2 to i, not subtracting it from the size,
  // keeps the test right for an empty image.
  for (size_t i = 0; i + 2 < art.rgb.size(); i += 3) {
    image.bgr[i] = art.rgb[i + 2];
    image.bgr[i + 1] = art.rgb[i + 1];
    image.bgr[i + 2] = art.rgb[i];
  }
  return image;
}

}  // namespace

std::vector<uint8_t> encodeJpeg(const Art& art, int quality) { return imageWriters::encodeJpeg(imageOf(art), quality); }

std::vector<uint8_t> encodeBmp24(const Art& art) {
  return imageWriters::encodeBmp(imageOf(art), 24, 2835);  // 72 dots an inch, as paint programs write
}

std::vector<uint8_t> encodePdt(const Art& art) { return imageWriters::encodePdt10(imageOf(art)); }

std::vector<uint8_t> encodeGrd(const Art& art, int quality) { return imageWriters::encodeGrd(imageOf(art), quality); }

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Empty bytes mean a failed encoder, so no file is created. A failed open also returns false,
  // through the stream's state.
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
