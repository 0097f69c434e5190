// The first group of transitions, chosen by the type's low byte: immediate, fade from white, fade
// from black, the timed cross-fade, the dither dissolve, the snapshot restore and the random tile
// dissolve. Types 7 to 15 have no transition of their own and switch at once.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/row_ops.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions_run.h"
#include "engine/script/random.h"
#include "engine/engine.h"

namespace {

// Full-screen rectangle of the picture pair.
BlitRect whole(const TransitionRun& run) { return {0, 0, run.width, run.height}; }

int32_t overlapWidth(const TransitionRun& run) {
  return std::min({run.dst->width(), run.src->width(), run.width});
}
int32_t overlapHeight(const TransitionRun& run) {
  return std::min({run.dst->height(), run.src->height(), run.height});
}

void stepImmediate(TransitionRun& run) {
  if (run.mode == 0) {
    copyPixels(*run.dst, *run.src);
  } else {
    const BlitRect all = whole(run);
    blit(*run.dst, all, *run.src, all, run.mode, run.old);
  }
  markAll();
  endTransition(run);
}

// Types 1 and 2: every byte of the screen moves `step` toward the scene's byte each step.
template <bool fromWhite>
void stepFade(TransitionRun& run) {
  const int32_t w = overlapWidth(run), h = overlapHeight(run);
  const uint32_t step = static_cast<uint32_t>(std::min(run.params.step, 255));
  uint32_t differs = 0;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = run.dst->pixelAt(0, y);
    const uint8_t* s = run.src->pixelAt(0, y);
    differs |= fromWhite ? fadeRowDown(d, s, 3 * w, step) : fadeRowUp(d, s, 3 * w, step);
  }
  markAll();
  paceStep(run);
  // Ends with the step that reaches the scene: the next one would change nothing.
  if (differs == 0) endTransition(run);
}

// Type 3: a = elapsed × 255 / speed, screen = (scene × a + old × (256 − a)) >> 8, up to the limit.
void stepCrossFade(TransitionRun& run) {
  if (skipActive()) {
    endWithCopy(run);
    return;
  }
  const int32_t limit = run.params.to != 0 ? std::clamp(run.params.to, 0, 255) : 255;
  const uint64_t reached = static_cast<uint64_t>(elapsedMs(run)) * 255 / static_cast<uint64_t>(run.params.speed);
  const uint32_t a = static_cast<uint32_t>(std::min<uint64_t>(reached, static_cast<uint64_t>(limit)));
  const int32_t w = overlapWidth(run), h = overlapHeight(run);
  const int32_t oldW = std::min(w, run.old->width()), oldH = std::min(h, run.old->height());
  const RowBlend blend = rowBlend();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = run.dst->pixelAt(0, y);
    // From BACKGROUND the blend starts from the back layer every step (in one pass with the
    // vector routine when the back layer covers the row); from CHAR it works on the screen
    // itself, so each step moves the screen further toward the scene.
    if (run.fromBackground && y < oldH && oldW == w && blend == blendRowVector) {
      blendRowOver(d, run.src->pixelAt(0, y), run.old->pixelAt(0, y), 3 * w, a);
      continue;
    }
    if (run.fromBackground && y < oldH) std::memcpy(d, run.old->pixelAt(0, y), 3 * static_cast<size_t>(oldW));
    blend(d, run.src->pixelAt(0, y), 3 * w, a);
  }
  markAll();
  if (a < static_cast<uint32_t>(limit)) {
    awaitNextFrame();
    return;
  }
  if (run.fromBackground && limit == 255) copyPixels(*run.dst, *run.src);
  endTransition(run);
}

constexpr std::array<std::array<uint8_t, 4>, 16> kDither = {{{0xF, 0xF, 0xF, 0xE},
                                                             {0xF, 0xB, 0xF, 0xE},
                                                             {0xF, 0xB, 0xF, 0xA},
                                                             {0xF, 0xA, 0xF, 0xA},
                                                             {0xF, 0xA, 0x7, 0xA},
                                                             {0xD, 0xA, 0x7, 0xA},
                                                             {0xD, 0xA, 0x5, 0xA},
                                                             {0x5, 0xA, 0x5, 0xA},
                                                             {0x5, 0xA, 0x5, 0x2},
                                                             {0x5, 0x8, 0x5, 0x2},
                                                             {0x5, 0x8, 0x5, 0x0},
                                                             {0x5, 0x0, 0x5, 0x0},
                                                             {0x5, 0x0, 0x4, 0x0},
                                                             {0x1, 0x0, 0x4, 0x0},
                                                             {0x1, 0x0, 0x0, 0x0},
                                                             {0x0, 0x0, 0x0, 0x0}}};

// Type 4: every shown pixel of the stage is blitted 1 × 1 with the type as mode. The copy and the
// alpha blit are done here with the blit's arithmetic; other modes go through the blit.
void stepDither(TransitionRun& run) {
  const uint64_t reached = static_cast<uint64_t>(elapsedMs(run)) * 15 / static_cast<uint64_t>(run.params.speed);
  const uint32_t stage = static_cast<uint32_t>(std::min<uint64_t>(reached, 15));
  if (stage >= 15) {
    endWithCopy(run);
    return;
  }
  const int32_t w = overlapWidth(run), h = overlapHeight(run);
  const uint32_t op = run.mode >> 8;
  const bool alpha = op == (0x7800 >> 8) && run.src->hasAlpha();
  // The alpha blend goes row by row through a mask of the shown columns, one per row mask.
  std::array<std::vector<uint8_t>, 4> shown;
  if (alpha)
    for (size_t r = 0; r < 4; ++r) {
      shown[r].resize(static_cast<size_t>(w));
      for (int32_t x = 0; x < w; ++x) shown[r][static_cast<size_t>(x)] = ((kDither[stage][r] >> (x & 3)) & 1) != 0 ? 0 : 0xFF;
    }
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t hidden = kDither[stage][static_cast<size_t>(y & 3)] & 0xF;
    if (hidden == 0xF) continue;
    uint8_t* d = run.dst->pixelAt(0, y);
    const uint8_t* s = run.src->pixelAt(0, y);
    if (alpha) {
      alphaRowMasked(d, s, run.src->alphaAt(0, y), shown[static_cast<size_t>(y & 3)].data(), w);
      continue;
    }
    for (int32_t c = 0; c < 4; ++c) {
      if ((hidden >> c) & 1) continue;
      for (int32_t x = c; x < w; x += 4) {
        if (op == 0) std::memcpy(d + 3 * x, s + 3 * x, 3);
        else blit(*run.dst, {x, y, 1, 1}, *run.src, {x, y, 1, 1}, run.mode, run.old);
      }
    }
  }
  markAll();
  awaitNextFrame();
}

// Type 5: the back layer takes the snapshot; the screen stays as it is.
void stepSnapshot(TransitionRun& run) {
  ScreenPictures& pictures = engine().pictures;
  copyPixels(pictures.BackLayer, pictures.SnapshotPicture);
  markAll();
  endTransition(run);
}

// Type 6: one step × step tile of the scene per step, in a shuffled order. Partial tiles at the
// right and bottom edges are part of the order, so the last tile leaves the whole scene shown.
void stepTiles(TransitionRun& run) {
  const int32_t size = run.params.step;
  const int32_t columns = std::max((run.width + size - 1) / size, 1);
  const int32_t tile = run.order[static_cast<size_t>(run.progress)];
  const BlitRect rect{(tile % columns) * size, (tile / columns) * size, size, size};
  blit(*run.dst, rect, *run.src, rect, run.mode, run.old);
  markBox(rect.x, rect.y, rect.w, rect.h);
  ++run.progress;
  paceStep(run);
  if (run.progress >= static_cast<int32_t>(run.order.size())) endTransition(run);
}

}  // namespace

const std::array<std::array<uint8_t, 4>, 16>& ditherTable() { return kDither; }

void startImmediate(TransitionRun& run) { run.step = stepImmediate; }

void startFirstGroup(TransitionRun& run) {
  switch (run.mode & 0xFF) {
    case 1:
      if (run.dst->pixels() != nullptr) std::memset(run.dst->pixels(), 255, static_cast<size_t>(run.dst->byteSize()));
      markAll();
      run.pacer.begin(run.params.speed, static_cast<uint32_t>((255 + run.params.step - 1) / run.params.step));
      run.step = stepFade<true>;
      break;
    case 2:
      run.dst->clear();
      markAll();
      run.pacer.begin(run.params.speed, static_cast<uint32_t>((255 + run.params.step - 1) / run.params.step));
      run.step = stepFade<false>;
      break;
    case 3:
      run.step = stepCrossFade;
      break;
    case 4:
      run.step = stepDither;
      break;
    case 5:
      run.step = stepSnapshot;
      break;
    case 6: {
      const int32_t size = run.params.step;
      const int32_t columns = (run.width + size - 1) / size, rows = (run.height + size - 1) / size;
      run.order.resize(static_cast<size_t>(std::max(columns * rows, 1)));
      std::iota(run.order.begin(), run.order.end(), 0);
      for (size_t i = run.order.size() - 1; i > 0; --i) std::swap(run.order[i], run.order[engine().random.next() % (i + 1)]);
      run.pacer.begin(run.params.speed, static_cast<uint32_t>(run.order.size()));
      run.step = stepTiles;
      break;
    }
    default:
      run.step = stepImmediate;
      break;
  }
}
