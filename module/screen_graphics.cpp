/*
 * Prepares the picture library and label font for a module screen, and draws shadowed labels and
 * lit plates on the engine's screen picture. startScreenGraphics comes first: it registers
 * readThroughEngine as the library's image lookup. The two lightening functions share one clipped
 * pixel loop and differ only in the weight they give each pixel.
 */
#include "module/screen_graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "module/engine_links.h"

namespace lyre {

namespace {

constexpr int32_t kImageKind = 2;
// "ＭＳ ゴシック"
constexpr const char* kLabelFace = "\x82l\x82r \x83S\x83V\x83" "b\x83N";

bool readThroughEngine(const char* name, void*, int record, std::vector<uint8_t>& out) {
  uint32_t size = 0;
  // The block belongs to this function once returned, so its bytes are copied into `out` before it
  // is freed; a null block leaves `out` untouched.
  uint8_t* block = engineLinks().readResource(name, kImageKind, record, &size);
  if (block == nullptr) return false;
  out.assign(block, block + size);
  std::free(block);
  return true;
}

}  // namespace

void startScreenGraphics() {
  const EngineLinks& e = engineLinks();
  initLibrary(e.vectorBlend != 0, e.config->screenWidth, e.config->screenHeight);
  setImageLookup(readThroughEngine, nullptr, e.config->installFolder);
  char face[256] = {};
  int32_t height = 0, weight = 0;
  // Labels take the message font's height and weight but not its face. A screen that must put the
  // window font back has to save it before this call.
  e.getMessageFont(face, &height, &weight);
  e.giveWindowFont(kLabelFace, height, weight);
}

void drawLabel(const char* text, int32_t x, int32_t y, uint32_t colour) {
  const EngineLinks& e = engineLinks();
  TextRecord record{e.screenText, text, x, y};
  e.shadowText(&record, colour);
}

namespace {

// Each pixel of `at` inside the screen moves toward white by amount × weight(x, y) / 255.
template <typename Weight>
void lighten(Picture& screen, const BlitRect& at, uint32_t amount, Weight weight) {
  if (!screen.valid()) return;
  int32_t sw, sh;
  screen.getSize(sw, sh);
  // Clipping keeps x and y relative to the rectangle: with at.y = -5 the loop begins at row 5, so
  // the weight still matches its pixel.
  for (int32_t y = std::max(0, -at.y); y < at.h && at.y + y < sh; ++y)
    for (int32_t x = std::max(0, -at.x); x < at.w && at.x + x < sw; ++x) {
      // With amount 64 and weight 255, k is 64 and a channel of 55 gains (200 * 64) >> 8 = 50.
      // Amount 256 gives exactly 255; a larger one could wrap the byte.
      const uint32_t k = amount * weight(x, y) / 255;
      uint8_t* p = screen.pixelAt(at.x + x, at.y + y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((255u - p[c]) * k) >> 8));
    }
}

}  // namespace

void lightenUnderPart(Picture& screen, const BlitRect& at, const Picture& parts, const BlitRect& from,
                      uint32_t amount) {
  // Pixels are paired one to one without scaling, so unequal sizes draw nothing.
  if (!parts.valid() || at.w != from.w || at.h != from.h) return;
  int32_t pw, ph;
  parts.getSize(pw, ph);
  lighten(screen, at, amount, [&](int32_t x, int32_t y) -> uint32_t {
    const int32_t sx = from.x + x, sy = from.y + y;
    if (sx < 0 || sx >= pw || sy < 0 || sy >= ph) return 0;
    return parts.hasAlpha() ? *parts.alphaAt(sx, sy) : 255;
  });
}

void lightenRect(Picture& screen, const BlitRect& rect, uint32_t amount) {
  lighten(screen, rect, amount, [](int32_t, int32_t) -> uint32_t { return 255; });
}

}  // namespace lyre
