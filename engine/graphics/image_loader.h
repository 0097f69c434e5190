// Image loading into a Picture: PDT10, GRD (a JPEG stream with a run-length alpha plane), JPEG and
// 24-bit BMP, chosen by the file name's extension. Bytes come through the image lookup hook.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"

// The hook returns the whole file, or false when it is not found. `record` asks the resource
// layer to note the name as viewed.
using ImageLookup = bool (*)(const char* name, void* context, int record, std::vector<uint8_t>& out);
void setImageLookup(ImageLookup hook, void* context, const std::string& baseFolder);

// Loads `name` into `picture` (see Picture::load); 1 on success, 0 on failure.
int loadImage(Picture& picture, const char* name, int record);
// Width and height of a GRD image without decoding its pixels; false when the lookup fails.
bool imageSize(const char* name, int32_t& width, int32_t& height);

// Decoders over bytes in memory (the loaders and the fuzz targets use them). Each checks every
// size and offset against `size` and fails cleanly on bad data.
int decodePdt10(Picture& picture, const uint8_t* data, size_t size);
int decodeGrd(Picture& picture, const uint8_t* data, size_t size);
int decodeJpeg(Picture& picture, const uint8_t* data, size_t size);
int decodeBmp(Picture& picture, const uint8_t* data, size_t size);
// Output size of the JPEG stream inside GRD data, read from its header alone.
bool grdImageSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
