/*
 * Builds an uncompressed 24-bit BMP in memory from the window's last presented frame and writes it
 * to disk. Without a frame the encoder returns an empty buffer, and captureScreen then fails
 * before any file is written.
 */
#include "engine/shell/screen_capture.h"

#include "platform/files.h"
#include "platform/main_window.h"

namespace {

// Low byte first, because BMP fields are little-endian whatever the host's byte order.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> encodeBitmap(const uint8_t* bgr, int width, int height) {
  if (!bgr || width <= 0 || height <= 0) return {};
  size_t rowBytes = static_cast<size_t>(width) * 3;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a
  // stride of 16. The padding keeps the zero the buffer is filled with.
  size_t stride = (rowBytes + 3) & ~size_t{3};
  size_t imageBytes = stride * static_cast<size_t>(height);
  constexpr size_t kHeaders = 14 + 40;
  std::vector<uint8_t> out(kHeaders + imageBytes, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<uint32_t>(out.size()));
  put32(out, 10, kHeaders);
  put32(out, 14, 40);
  put32(out, 18, static_cast<uint32_t>(width));
  put32(out, 22, static_cast<uint32_t>(height));  // positive: rows bottom to top
  put16(out, 26, 1);
  put16(out, 28, 24);
  put32(out, 34, static_cast<uint32_t>(imageBytes));
  put32(out, 38, 2835);  // 72 dots per inch
  put32(out, 42, 2835);
  // The last source row is copied first, to match the bottom-to-top order.
  for (int row = 0; row < height; ++row)
    std::copy_n(bgr + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes, out.begin() + static_cast<long>(kHeaders + row * stride));
  return out;
}

bool captureScreen(platform::MainWindow& window, const std::filesystem::path& path) {
  std::vector<uint8_t> bgr;
  int width = 0, height = 0;
  window.presentedFrame(bgr, width, height);
  std::vector<uint8_t> file = encodeBitmap(bgr.data(), width, height);
  if (file.empty()) return false;
  return platform::writeFileSafely(path, file.data(), file.size(), "NVQCAPTURE.TMP");
}
