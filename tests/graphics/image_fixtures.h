// Test images for the image files the tests write with the project's image writers, plus a plain
// libjpeg decode to compare the loader with. Also used by the benchmarks and to write the fuzz seeds.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/image_writers/image_writers.h"

namespace gfx_test {

using imageWriters::encodeBmp;
using imageWriters::encodeGrdAlpha;
using imageWriters::encodeJpeg;
using imageWriters::encodePdt10;
using imageWriters::Image;
using imageWriters::Pdt10Writer;
using imageWriters::writeGrd;

// Noise without pure black pixels (which PDT10 cannot always store), optionally with an alpha plane
// that has runs of 0 and 255 between noise.
Image randomImage(int32_t width, int32_t height, uint32_t seed, bool withAlpha = false);
// Smooth gradients with a little noise and a round sprite mask: compresses like a game picture.
Image photoImage(int32_t width, int32_t height, bool withAlpha = false);

// libjpeg's own decode of the stream to red, green, blue, turned into packed blue, green, red.
Image decodeJpegPlain(const std::vector<uint8_t>& jpeg);

}  // namespace gfx_test
