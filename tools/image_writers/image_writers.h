// Writers of the image files the engine reads: PDT10 (token by token or greedily from a whole
// image), JPEG through libjpeg's compressor, GRD (a JPEG stream and run-length alpha rows) and
// bottom-up BMP. The generators of the game's art, the tests and the benchmarks make files with them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/graphics/picture.h"

namespace imageWriters {

// Packed pixels: rows of width × 3 bytes (blue, green, red), top to bottom; alpha empty or one
// byte a pixel (0 transparent, 255 opaque).
struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
  std::vector<uint8_t> alpha;
  const uint8_t* at(int32_t x, int32_t y) const { return bgr.data() + 3 * (static_cast<size_t>(y) * width + x); }
};

// The picture's pixels without row padding, and its alpha plane when it has one.
Image imageOf(const Picture& picture);

// Writes PDT10 token by token; flag bytes are placed as the tokens need them.
class Pdt10Writer {
 public:
  Pdt10Writer(uint32_t width, uint32_t height) : width_(width), height_(height) {}
  void literal(uint8_t b, uint8_t g, uint8_t r);
  void backRef(uint32_t distance, uint32_t count);  // 1-4096 pixels back, 1-16 pixels
  void alphaLiteral(uint8_t value);
  void alphaBackRef(uint32_t distance, uint32_t count);  // 1-256 back, 2-257 values
  // True when the next colour token is the first under a new flag byte.
  bool colourOpensGroup() const { return colour_.used == 8; }
  // The whole file; the alpha stream is written when `withAlpha` is set.
  std::vector<uint8_t> finish(bool withAlpha) const;

 private:
  struct Stream {
    std::vector<uint8_t> bytes;
    size_t flagAt = 0;
    int used = 8;
    void token(bool set, std::initializer_list<uint8_t> data);
  };
  uint32_t width_, height_;
  Stream colour_, alpha_;
};

// Where the greedy PDT10 encoder looks for copies.
enum class Pdt10Search {
  Rows,  // colour one pixel and one row back; alpha one value back
  Near,  // colour also 2-4 pixels back and beside the pixel above; alpha also 2 back and one row back
};

// The reader keeps its fill colour for an all-black literal that opens a flag byte, so the
// encoder writes such a pixel some other way (Pdt10Writer can still write one as it is).
enum class Pdt10Black {
  Lighten,   // a black literal that opens a flag byte goes out as blue 1, the nearest colour
  CopyLast,  // black is copied from the last black pixel; only the first black pixel of the
             // picture, when it opens a flag byte, comes back as the fill colour
};

struct Pdt10Options {
  Pdt10Search search = Pdt10Search::Near;
  Pdt10Black black = Pdt10Black::Lighten;
  uint32_t shortestCopy = 1;  // the shortest copy of pixels that are not black
};

// A greedy encoder: at each pixel the longest copy the search finds, else a literal. Writes the
// alpha stream when the image has an alpha plane.
std::vector<uint8_t> encodePdt10(const Image& image, const Pdt10Options& options = {});

// A baseline (or progressive) JPEG stream; `grey` writes one component, from the green channel.
std::vector<uint8_t> encodeJpeg(const Image& image, int quality = 90, bool progressive = false, bool grey = false);
// Run-length alpha rows of the GRD format: a value of its own, or 0 and n for n + 1 transparent
// pixels, a run never crossing the end of its row. An empty plane is written opaque.
std::vector<uint8_t> encodeGrdAlpha(const std::vector<uint8_t>& alpha, int32_t width, int32_t height);
// A GRD file: 12-byte header, the JPEG stream, then the alpha rows.
std::vector<uint8_t> writeGrd(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alphaRows);
// The image as GRD, its colours at the JPEG quality; empty when the compressor fails.
std::vector<uint8_t> encodeGrd(const Image& image, int quality);
// A bottom-up BMP file of 24-bit rows; `bitCount` only goes into the header (to write files the
// reader must turn down).
std::vector<uint8_t> encodeBmp(const Image& image, uint16_t bitCount = 24, uint32_t pixelsPerMetre = 0);

}  // namespace imageWriters
