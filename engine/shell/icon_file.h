// The game's icon file (ICON= of the extension settings): a Windows icon file with one or more
// images, each a device-independent bitmap (1, 4, 8, 24 or 32 bits per pixel) followed by its
// transparency mask. The window takes the image that is `size` pixels wide (32, the large icon),
// or else the largest one. Images stored as PNG inside the file are passed over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct IconImage {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // rows top to bottom; blue, green, red, alpha
};

// False when the file holds no image that can be read; every size and offset is checked.
bool decodeIconFile(const uint8_t* data, size_t size, int preferredSize, IconImage& out);
