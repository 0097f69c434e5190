// One-shot zlib helpers shared by the package reader, the save files and the patch tool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Compresses `source` at `level` into a zlib stream. Fails (false, `out` empty) when the output
// does not fit in twice the input length, as the save format's writer expects.
bool compressBlock(const uint8_t* source, size_t length, int level, std::vector<uint8_t>& out);

// Inflates one zlib stream into `destination` (at most `capacity` bytes). Returns the number of
// bytes produced, or -1 when the stream is broken.
long inflateBlock(const uint8_t* source, size_t packedLength, uint8_t* destination, size_t capacity);
// Like inflateBlock, but a stream that breaks off (cut short or damaged) keeps what it gave
// before the break: returns the bytes produced; `complete` tells whether the stream reached
// its end within the input and the room given.
size_t inflatePrefix(const uint8_t* source, size_t packedLength, uint8_t* destination, size_t capacity,
                     bool& complete);
