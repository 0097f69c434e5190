// The largest picture the library will allocate. Image files state their own sizes, so every
// loader asks here before it allocates; a size beyond the limit fails the load instead of taking
// gigabytes of memory.
#pragma once
#include <cstdint>

// True when a width × height picture is within the limit (both sides from 1 to 32767 and at most
// the pixel count set below).
bool pictureSizeAllowed(int64_t width, int64_t height);
// Default 64 Mi pixels (8192 × 8192); the fuzz targets lower it to keep each run small.
void setPictureSizeLimit(int64_t maxPixels);
