// The engine's pictures and the copies between them.
#include "engine/scene/screen_pictures.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/core/config.h"
#include "engine/engine.h"

Picture ScreenPicture;
Picture BackLayer;
Picture ScenePicture;
Picture SnapshotPicture;
Picture PartsSheet;
Picture SavedScreen;

namespace {
std::array<Picture, kExternalBufferCount + 1> externalBuffers;  // index 0 is not a buffer
int32_t madeWidth = 640, madeHeight = 480;
}  // namespace

Picture* externalBuffer(int32_t number) {
  if (number < 1 || number > kExternalBufferCount) return nullptr;
  return &externalBuffers[static_cast<size_t>(number)];
}

int createEnginePictures() {
  madeWidth = gConfig.screenWidth;
  madeHeight = gConfig.screenHeight;
  for (Picture& buffer : externalBuffers) buffer.release();
  bool made = ScreenPicture.create(madeWidth, madeHeight, 0) != 0;
  made = BackLayer.create(madeWidth, madeHeight, 0) != 0 && made;
  made = ScenePicture.create(madeWidth, madeHeight, 1) != 0 && made;
  made = SnapshotPicture.create(madeWidth, madeHeight, 0) != 0 && made;
  made = SavedScreen.create(madeWidth, madeHeight, 0) != 0 && made;
  return made ? 1 : 0;
}

int32_t sceneWidth() { return madeWidth; }
int32_t sceneHeight() { return madeHeight; }

void copyPixels(Picture& dst, const Picture& src) {
  if (&dst == &src || dst.pixels() == nullptr || src.pixels() == nullptr) return;
  if (dst.width() == src.width() && dst.height() == src.height()) {
    std::memcpy(dst.pixels(), src.pixels(), static_cast<size_t>(dst.byteSize()));
    return;
  }
  const int32_t w = std::min(dst.width(), src.width());
  const int32_t h = std::min(dst.height(), src.height());
  for (int32_t y = 0; y < h; ++y) std::memcpy(dst.pixelAt(0, y), src.pixelAt(0, y), 3 * static_cast<size_t>(w));
}

void ensureScreenSize(Picture& picture, int32_t keepSize) {
  if (picture.pixels() != nullptr && picture.width() == madeWidth && picture.height() == madeHeight) return;
  picture.create(madeWidth, madeHeight, keepSize);
}

void restoreScreenFromSnapshot() { copyPixels(ScreenPicture, SnapshotPicture); }

void markAll() { markDirty(nullptr); }

void markBox(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  const CornerRect box{std::max(x, 0), std::max(y, 0), std::min(x + w, madeWidth), std::min(y + h, madeHeight)};
  if (!box.empty()) markDirty(&box);
}

const char* currentScenarioName() { return engine().state.openFileName.data(); }
