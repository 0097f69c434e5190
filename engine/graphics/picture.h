// Picture: a 24-bit image (bytes blue, green, red; rows top to bottom, each padded to a multiple
// of 4 bytes) with an optional 8-bit alpha plane (0 transparent, 255 opaque). Every screen
// buffer, sprite, skin and scenario buffer of the engine is a Picture.
#pragma once
#include <cstddef>
#include <cstdint>

// A rectangle as origin and size; blits, fills and inverts take it.
struct BlitRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

class Picture {
 public:
  Picture() = default;
  virtual ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Releases any buffers, then allocates a zeroed pixel buffer. Returns the committed size in
  // bytes (rounded up to whole pages); 0 for a 0 × 0 picture or when allocation fails.
  int create(int32_t width, int32_t height, int32_t keepSize);
  void release();  // keepSize survives
  // Replaces the alpha plane with a new one (uninitialised / filled with 255). Returns its size.
  int allocAlpha();
  int allocAlphaOpaque();
  void clear();  // every byte of the pixel allocation becomes 0

  void getSize(int32_t& width, int32_t& height) const { width = width_; height = height_; }
  int32_t byteSize(int32_t* width = nullptr, int32_t* height = nullptr) const;
  uint8_t* pixelAt(int32_t x, int32_t y) const { return pixels_ + y * stride_ + 3 * x; }
  uint8_t* alphaAt(int32_t x, int32_t y) const { return alpha_ + y * width_ + x; }
  bool hasAlpha() const { return alpha_ != nullptr; }

  // Clamps `rect` (null: the whole picture) to the picture, then writes `colour` (0xRRGGBB).
  void fill(const BlitRect* rect, uint32_t colour);
  // One's complement of the channels whose bit is set in `channelMask` (1 blue, 2 green, 4 red).
  void invert(const BlitRect* rect, uint32_t channelMask);

  // Loads an image file through the library's image lookup (see image_loader.h); 1 on success.
  int load(const char* name, int lookFlag);

  int32_t stride() const { return stride_; }
  bool valid() const { return valid_ != 0; }
  int32_t keepSize() const { return keepSize_; }
  uint8_t* pixels() const { return pixels_; }
  uint8_t* alpha() const { return alpha_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 protected:
  // Fields in the order of the original record.
  int32_t stride_ = 0;
  int32_t valid_ = 0;
  int32_t keepSize_ = 0;
  uint8_t* pixels_ = nullptr;
  uint8_t* alpha_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  size_t pixelBytes_ = 0;  // size of the pixel allocation (whole pages)

  friend struct PictureAccess;  // loaders set the fields directly
};
