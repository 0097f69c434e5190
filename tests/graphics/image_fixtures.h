// Image files made by the tests themselves: a PDT10 writer and encoder, a GRD writer, JPEG through
// libjpeg's compressor and 24-bit BMP, plus a plain libjpeg decode to compare the loader with.
// Also used by the benchmarks and to write the fuzz seeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gfx_test {

// Packed pixels: rows of width × 3 bytes (blue, green, red), top to bottom; alpha optional.
struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
  std::vector<uint8_t> alpha;
  const uint8_t* at(int32_t x, int32_t y) const { return bgr.data() + 3 * (static_cast<size_t>(y) * width + x); }
};

// Noise without pure black pixels (which PDT10 cannot always store), optionally with an alpha plane
// that has runs of 0 and 255 between noise.
Image randomImage(int32_t width, int32_t height, uint32_t seed, bool withAlpha = false);
// Smooth gradients with a little noise and a round sprite mask: compresses like a game picture.
Image photoImage(int32_t width, int32_t height, bool withAlpha = false);

// Writes PDT10 token by token; flag bytes are placed as the tokens need them.
class Pdt10Writer {
 public:
  Pdt10Writer(uint32_t width, uint32_t height) : width_(width), height_(height) {}
  void literal(uint8_t b, uint8_t g, uint8_t r);
  void backRef(uint32_t distance, uint32_t count);  // 1-4096 pixels back, 1-16 pixels
  void alphaLiteral(uint8_t value);
  void alphaBackRef(uint32_t distance, uint32_t count);  // 1-256 back, 2-257 values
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

// A greedy encoder: runs, the row above and literals. Uses the alpha plane when the image has one.
std::vector<uint8_t> encodePdt10(const Image& image);

std::vector<uint8_t> encodeJpeg(const Image& image, int quality = 90, bool progressive = false, bool grey = false);
// Run-length alpha rows of the GRD format.
std::vector<uint8_t> encodeGrdAlpha(const std::vector<uint8_t>& alpha, int32_t width, int32_t height);
// A GRD file: 12-byte header, the JPEG stream, then the alpha rows.
std::vector<uint8_t> writeGrd(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alphaRows);
std::vector<uint8_t> writeBmp(const Image& image, uint16_t bitCount = 24);

// libjpeg's own decode of the stream to red, green, blue, turned into packed blue, green, red.
Image decodeJpegPlain(const std::vector<uint8_t>& jpeg);

}  // namespace gfx_test
