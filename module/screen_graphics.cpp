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

}  // namespace lyre
