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

// One budget for the pixel and alpha memory of every picture together (screen pictures, sprites,
// scenario buffers): an allocation that would pass it fails like one the system refuses.
// Default 1 GiB; the engine takes it from its settings at start-up.
void setPictureMemoryBudget(int64_t bytes);
int64_t pictureMemoryBudget();
// What all pictures hold now, in bytes.
int64_t pictureMemoryHeld();
// Takes `bytes` out of the budget for memory other than a picture's own (a decoder's work
// space); false, and nothing taken, when they would pass it. Give them back with the second.
bool reservePictureMemory(int64_t bytes);
void returnPictureMemory(int64_t bytes);
// True once when the budget refused memory on this thread since the last call: a load that
// failed for it is a memory failure, not a missing file.
bool takePictureMemoryRefusal();
