// The Picture's buffers and its whole-picture operations: create, release, alpha planes, clear,
// fill and invert. Pixel loops index the rows directly.
#include "engine/graphics/picture.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/graphics/library_state.h"
#include "engine/graphics/picture_access.h"
#include "engine/graphics/picture_limits.h"

namespace {

constexpr size_t kPageSize = 4096;

// Rounds up: 4096 stays 4096, 4097 becomes 8192, and 0 stays 0.
size_t roundToPages(size_t bytes) { return (bytes + kPageSize - 1) / kPageSize * kPageSize; }

// Clamps a fill or invert rectangle the way the library always has: a negative origin moves to 0
// without shrinking the size, then the size is limited to what is left of the picture.
bool clampRect(const Picture& picture, const BlitRect* rect, BlitRect& out) {
  if (rect == nullptr) {
    out = {0, 0, picture.width(), picture.height()};
  } else {
    out = *rect;
    if (out.x < 0) out.x = 0;
    if (out.y < 0) out.y = 0;
    if (out.x >= picture.width() || out.y >= picture.height()) return false;
    // x is now between 0 and width - 1, so comparing w with the room left avoids forming x + w,
    // which could overflow for a huge w.
    if (out.w > picture.width() - out.x) out.w = picture.width() - out.x;
    if (out.h > picture.height() - out.y) out.h = picture.height() - out.y;
  }
  // Also turns away zero or negative sizes and a picture without pixels, so callers may index rows
  // freely once this returns true.
  return picture.pixels() != nullptr && out.w > 0 && out.h > 0;
}

}  // namespace

Picture::~Picture() { release(); }

int Picture::create(int32_t width, int32_t height, int32_t keepSize) {
  return PictureAccess::create(*this, width, height, keepSize, true);
}

int PictureAccess::create(Picture& p, int32_t width, int32_t height, int32_t keepSize, bool zeroRows) {
  const bool allowed = width > 0 && height > 0 && pictureSizeAllowed(width, height);
  // Rows are padded to a multiple of 4: width 5 needs 15 bytes and gets 16. A refused size gets
  // stride 0, which makes both byte counts below 0 whatever the height.
  const int32_t stride = allowed ? (3 * width + 3) & ~3 : 0;
  const size_t used = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const size_t bytes = roundToPages(used);
  // A picture made again at the same size keeps its allocation.
  uint8_t* memory = nullptr;
  // Taking the pointer out of the picture keeps release() from freeing it. The match is on
  // page-rounded bytes, so different dimensions that round to the same total reuse the buffer too.
  if (allowed && p.pixels_ != nullptr && p.pixelBytes_ == bytes) std::swap(memory, p.pixels_);
  p.release();  // gives the old buffers back to the budget, the kept one too
  p.keepSize_ = keepSize;
  // The kept buffer is no longer counted in the budget at this point, so it must be reserved again
  // or freed. On failure the picture stays empty.
  if (!allowed || !reservePictureMemory(static_cast<int64_t>(bytes))) {
    std::free(memory);
    return 0;
  }
  if (memory == nullptr) {
    memory = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (memory == nullptr) {
      returnPictureMemory(static_cast<int64_t>(bytes));
      return 0;
    }
  } else if (zeroRows) {
    std::memset(memory, 0, bytes);
  } else {
    // The decoder writes every pixel; only the padding and the tail need clearing.
    const size_t pixelBytes = 3 * static_cast<size_t>(width);
    if (pixelBytes != static_cast<size_t>(stride))
      for (int32_t y = 0; y < height; ++y) std::memset(memory + static_cast<size_t>(y) * stride + pixelBytes, 0, stride - pixelBytes);
    // Clears from the end of the last row to the end of the last page.
    std::memset(memory + used, 0, bytes - used);
  }
  p.pixels_ = memory;
  p.pixelBytes_ = bytes;
  p.stride_ = stride;
  p.width_ = width;
  p.height_ = height;
  p.valid_ = 1;
  return static_cast<int>(bytes);
}

void Picture::release() {
  // Must be worked out before width_ and height_ are reset. Alpha is charged at its exact size,
  // pixels at their page-rounded size. A second release() returns 0 bytes and frees null pointers,
  // which does nothing.
  const size_t alphaBytes = alpha_ != nullptr ? static_cast<size_t>(width_) * static_cast<size_t>(height_) : 0;
  returnPictureMemory(static_cast<int64_t>(pixelBytes_ + alphaBytes));
  std::free(pixels_);
  std::free(alpha_);
  pixels_ = nullptr;
  alpha_ = nullptr;
  pixelBytes_ = 0;
  valid_ = 0;
  width_ = 0;
  height_ = 0;
  stride_ = 0;
}

int Picture::allocAlpha() {
  const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  // The old plane leaves the budget first, so a replacement never needs room for two. If the new
  // one then fails, the picture has no alpha plane.
  if (alpha_ != nullptr) returnPictureMemory(static_cast<int64_t>(bytes));
  std::free(alpha_);
  alpha_ = nullptr;
  if (pixels_ == nullptr || !reservePictureMemory(static_cast<int64_t>(bytes))) return 0;
  // Zeroed although callers overwrite it: a plane is never handed out with stale memory.
  alpha_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (alpha_ == nullptr) returnPictureMemory(static_cast<int64_t>(bytes));
  return alpha_ != nullptr ? static_cast<int>(bytes) : 0;
}

int Picture::allocAlphaOpaque() {
  const int bytes = allocAlpha();
  if (bytes > 0) std::memset(alpha_, 255, static_cast<size_t>(bytes));
  return bytes;
}

void Picture::clear() {
  if (pixels_ != nullptr) std::memset(pixels_, 0, pixelBytes_);
}

int32_t Picture::byteSize(int32_t* width, int32_t* height) const {
  if (width != nullptr) *width = width_;
  if (height != nullptr) *height = height_;
  // Counts row padding but not the page tail: a 5 × 2 picture gives 16 * 2 = 32, while its
  // allocation is 4096.
  return stride_ * height_;
}

void Picture::fill(const BlitRect* rect, uint32_t colour) {
  BlitRect r;
  if (!clampRect(*this, rect, r)) return;
  // 0x112233 is stored as the bytes 33, 22, 11.
  const uint8_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, red = (colour >> 16) & 0xFF;
  for (int32_t y = r.y; y < r.y + r.h; ++y) {
    uint8_t* p = pixelAt(r.x, y);
    for (int32_t i = 0; i < r.w; ++i, p += 3) {
      p[0] = b;
      p[1] = g;
      p[2] = red;
    }
  }
}

void Picture::invert(const BlitRect* rect, uint32_t channelMask) {
  BlitRect r;
  if (!clampRect(*this, rect, r)) return;
  // XOR with 0xFF flips a channel and XOR with 0 leaves it, so mask 5 inverts blue and red only.
  // Inverting twice restores the pixels.
  const uint8_t mask[3] = {static_cast<uint8_t>(channelMask & 1 ? 0xFF : 0),
                           static_cast<uint8_t>(channelMask & 2 ? 0xFF : 0),
                           static_cast<uint8_t>(channelMask & 4 ? 0xFF : 0)};
  for (int32_t y = r.y; y < r.y + r.h; ++y) {
    uint8_t* p = pixelAt(r.x, y);
    for (int32_t i = 0; i < 3 * r.w; i += 3) {
      p[i] ^= mask[0];
      p[i + 1] ^= mask[1];
      p[i + 2] ^= mask[2];
    }
  }
}

bool pictureSizeAllowed(int64_t width, int64_t height) {
  // The side limits keep 3 * width within 32 bits when create works out the stride.
  return width >= 1 && height >= 1 && width <= 32767 && height <= 32767 &&
         width * height <= libraryState().maxPicturePixels.load();
}

void setPictureSizeLimit(int64_t maxPixels) { libraryState().maxPicturePixels.store(maxPixels); }

// Lowering the budget below what is held frees nothing; new reservations fail until enough is
// returned.
void setPictureMemoryBudget(int64_t bytes) { libraryState().pictureMemoryBudget.store(bytes); }
int64_t pictureMemoryBudget() { return libraryState().pictureMemoryBudget.load(); }
int64_t pictureMemoryHeld() { return libraryState().pictureBytesHeld.load(); }

namespace {
// Per thread, so a load sees only its own refusals. A failed calloc does not set it.
thread_local bool memoryRefused = false;
}  // namespace

bool takePictureMemoryRefusal() { return std::exchange(memoryRefused, false); }

bool reservePictureMemory(int64_t bytes) {
  LibraryState& state = libraryState();
  int64_t held = state.pictureBytesHeld.load();
  do {
    // With a budget of 10000 and 8192 held, 1808 is left and a request for 4096 is refused.
    if (bytes > state.pictureMemoryBudget.load() - held) {
      memoryRefused = true;
      return false;
    }
  } while (!state.pictureBytesHeld.compare_exchange_weak(held, held + bytes));
  return true;
}

// Callers must give back exactly what they reserved, once, or the shared total drifts.
void returnPictureMemory(int64_t bytes) {
  if (bytes > 0) libraryState().pictureBytesHeld.fetch_sub(bytes);
}
