#include "module/screen_graphics.h"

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
  e.getMessageFont(face, &height, &weight);
  e.giveWindowFont(kLabelFace, height, weight);
}

void drawLabel(const char* text, int32_t x, int32_t y, uint32_t colour) {
  const EngineLinks& e = engineLinks();
  TextRecord record{e.screenText, text, x, y};
  e.shadowText(&record, colour);
}

void lightenUnderPart(Picture& screen, const BlitRect& at, const Picture& parts, const BlitRect& from,
                      uint32_t amount) {
  if (!screen.valid() || !parts.valid() || at.w != from.w || at.h != from.h) return;
  int32_t sw, sh, pw, ph;
  screen.getSize(sw, sh);
  parts.getSize(pw, ph);
  for (int32_t y = 0; y < at.h; ++y) {
    const int32_t dy = at.y + y, sy = from.y + y;
    if (dy < 0 || dy >= sh || sy < 0 || sy >= ph) continue;
    for (int32_t x = 0; x < at.w; ++x) {
      const int32_t dx = at.x + x, sx = from.x + x;
      if (dx < 0 || dx >= sw || sx < 0 || sx >= pw) continue;
      const uint32_t a = parts.hasAlpha() ? *parts.alphaAt(sx, sy) : 255;
      const uint32_t k = amount * a / 255;
      uint8_t* p = screen.pixelAt(dx, dy);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((255u - p[c]) * k) >> 8));
    }
  }
}

}  // namespace lyre
