/*
 * Encodes a picture as an uncompressed 24-bit bitmap file in memory and saves the screen picture
 * that way. The bytes are complete before captureScreen hands them to the file writer; a failed
 * write is reported and returns 0, a successful one returns 1.
 */
#include "engine/screen_capture.h"

#include <cstring>

#include "engine/core/report.h"
#include "engine/engine.h"
#include "engine/storage/little_endian.h"
#include "platform/files.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;
// The capture is written whole beside its target and renamed, so a failed write never leaves a
// half bitmap where the player asked for one.
constexpr const char* kTempName = "NVQCAPTURE.TMP";

}  // namespace

std::vector<uint8_t> encodeBitmapFile(const Picture& picture) {
  int32_t width = 0, height = 0;
  picture.getSize(width, height);
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t rowBytes = (3 * static_cast<size_t>(width) + 3) & ~size_t{3};
  const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
  // Zero filling matters: header fields not set below, such as the compression, must read as 0.
  std::vector<uint8_t> file(kPixelOffset + pixelBytes, 0);
  uint8_t* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  putU32(p + 2, static_cast<uint32_t>(file.size()));
  putU32(p + 10, static_cast<uint32_t>(kPixelOffset));
  uint8_t* info = p + kFileHeaderBytes;
  putU32(info + 0, static_cast<uint32_t>(kInfoHeaderBytes));
  putU32(info + 4, static_cast<uint32_t>(width));
  putU32(info + 8, static_cast<uint32_t>(height));
  putU16(info + 12, 1);
  putU16(info + 14, 24);
  putU32(info + 20, static_cast<uint32_t>(pixelBytes));
  const size_t copyBytes = std::min(rowBytes, static_cast<size_t>(std::max(picture.stride(), 0)));
  // A positive height means the rows are stored bottom up, so row 0 of 480 goes to file row 479.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(p + kPixelOffset + static_cast<size_t>(height - 1 - y) * rowBytes, picture.pixelAt(0, y), copyBytes);
  return file;
}

int captureScreen(Engine& engine, const std::filesystem::path& path) {
  std::vector<uint8_t> file = encodeBitmapFile(engine.pictures.ScreenPicture);
  if (!platform::writeFileSafely(path, file.data(), file.size(), kTempName)) {
    reportError(errorCode::DiskWriteFailed, kDiskWriteFailedText);
    return 0;
  }
  return 1;
}
