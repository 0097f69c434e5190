// The RGB rows of a PNG file the engine wrote (a screenshot), for tests that compare pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Empty when the file cannot be read; three bytes per pixel, rows top to bottom.
std::vector<uint8_t> pngPixels(const std::string& path, int& width, int& height);
