// The engine's pictures and the copies between them.
#include "engine/scene/screen_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"
#include "engine/engine.h"

// Sets up the engine's pictures at the configured screen size, copies pixels between them and
// turns scene rectangles into dirty regions. createEnginePictures records the size first, and the
// size checks and clipping here go by that record, not by the configuration. Copying and marking
// are separate steps: a copy into ScreenPicture marks nothing, so the caller has to mark what
// changed.
Picture* externalBuffer(int32_t number) {
  if (number < 1 || number > kExternalBufferCount) return nullptr;
  return &engine().pictures.externalBuffers[static_cast<size_t>(number)];
}

int createEnginePictures() {
  ScreenPictures& p = engine().pictures;
  const int32_t w = p.madeWidth = engine().config.screenWidth;
  const int32_t h = p.madeHeight = engine().config.screenHeight;
  for (Picture& buffer : p.externalBuffers) buffer.release();
  p.FrameUnderWindow.release();
  p.frameUnderWindowHeld = false;
  bool made = p.ScreenPicture.create(w, h, 0) != 0;
  // create stands before `&& made`, so that one failure does not keep the later pictures from
  // being tried; the result is still 0.
  made = p.BackLayer.create(w, h, 0) != 0 && made;
  made = p.ScenePicture.create(w, h, 1) != 0 && made;
  made = p.SnapshotPicture.create(w, h, 0) != 0 && made;
  made = p.SavedScreen.create(w, h, 0) != 0 && made;
  return made ? 1 : 0;
}

int32_t sceneWidth() { return engine().pictures.madeWidth; }
int32_t sceneHeight() { return engine().pictures.madeHeight; }

void copyPixels(Picture& dst, const Picture& src) {
  if (&dst == &src || dst.pixels() == nullptr || src.pixels() == nullptr) return;
  if (dst.width() == src.width() && dst.height() == src.height()) {
    std::memcpy(dst.pixels(), src.pixels(), static_cast<size_t>(dst.byteSize()));
    return;
  }
  const int32_t w = std::min(dst.width(), src.width());
  const int32_t h = std::min(dst.height(), src.height());
  // Rows of pictures with different widths do not line up, so each is copied on its own at 3 bytes
  // a pixel: 800x300 into 640x480 copies 300 rows of 1920 bytes.
  for (int32_t y = 0; y < h; ++y) std::memcpy(dst.pixelAt(0, y), src.pixelAt(0, y), 3 * static_cast<size_t>(w));
}

void ensureScreenSize(Picture& picture, int32_t keepSize) {
  const int32_t w = sceneWidth(), h = sceneHeight();
  // A picture that already fits keeps its old pixels, so a caller that needs a fresh one must
  // overwrite or clear it.
  if (picture.pixels() != nullptr && picture.width() == w && picture.height() == h) return;
  picture.create(w, h, keepSize);
}

void restoreScreenFromSnapshot() {
  ScreenPictures& p = engine().pictures;
  copyPixels(p.ScreenPicture, p.SnapshotPicture);
}

void markAll() { markDirty(nullptr); }

void markBox(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  // The far edges in 64 bits: a scenario's position plus size may pass the 32-bit range.
  const auto right = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, sceneWidth()));
  const auto bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, sceneHeight()));
  // On a scene 640 wide, x = -10 with w = 50 becomes 0 to 40, and x = 600 with w = 100 ends at
  // 640.
  const CornerRect box{std::max(x, 0), std::max(y, 0), right, bottom};
  if (!box.empty()) markDirty(&box);
}

const char* currentScenarioName() { return engine().state.openFileName.data(); }

void reportStoppingImage(const char* image, TraceLevel level) {
  trace(level, sceneMsg::ImageNotFound, currentScenarioName(), image);
  // The player is told what and where, instead of a window that only stops moving. Closing the
  // box ends the game.
  char text[512];
  // Line number 0 selects the text without a line.
  if (uint32_t line = currentScenarioLine())
    std::snprintf(text, sizeof text, sceneMsg::SpriteNotFound, currentScenarioName(), line, image);
  else
    std::snprintf(text, sizeof text, sceneMsg::ImageNotFound, currentScenarioName(), image);
  reportError(errorCode::Fatal, text);
}
