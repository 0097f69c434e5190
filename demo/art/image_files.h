// The demo game's art as files of the four image formats the engine reads (JPEG, 24-bit BMP, PDT10
// and GRD), through the project's image writers. An `Art` image holds red, green, blue bytes per
// pixel, rows from the top, and an optional alpha plane (0 transparent, 255 opaque).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Art {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;    // w * h * 3, red first
  std::vector<uint8_t> alpha;  // empty, or w * h

  Art(int width, int height, bool withAlpha)
      : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3, 0),
        alpha(withAlpha ? static_cast<size_t>(width) * height : 0, 0) {}
  uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// Each returns the file's bytes; an empty result means the encoder failed. PDT10 writes a black
// pixel that would open a flag byte as blue 1 (the reader would keep its fill colour there).
std::vector<uint8_t> encodeJpeg(const Art& art, int quality);
std::vector<uint8_t> encodeBmp24(const Art& art);
std::vector<uint8_t> encodePdt(const Art& art);
std::vector<uint8_t> encodeGrd(const Art& art, int quality);

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
