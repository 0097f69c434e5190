// JPEG decoding from memory with libjpeg's 6b interface, shared by the JPEG and GRD loaders. Bad
// data fails the call; it never ends the program.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/graphics/picture.h"

// Decodes a complete JPEG stream into `picture`, created at the output size with keepSize 0, rows
// stored blue, green, red. Streams of other than three output components fail. 1 on success; on
// failure the picture is released.
int decodeJpegStream(Picture& picture, const uint8_t* data, size_t size);
// Output width and height of a JPEG stream from its header; false when the header does not decode.
bool jpegStreamSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);

// Attaches a source manager that serves `data` (not copied; it must outlive the decompressor) and,
// when asked for more after the end, an end-of-image marker, so a stream cut short still ends.
struct jpeg_decompress_struct;
void setMemorySource(jpeg_decompress_struct* cinfo, const uint8_t* data, size_t length);

// Little-endian fields of the image headers.
inline uint32_t readLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
inline uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
