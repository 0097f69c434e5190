// Zoom out (group 10: the old picture shrinks away over the scene) and zoom in (group 11: the
// scene grows over the old picture). Variant 0 shrinks the width, 1 the height, 2 and 3 both.
#include <algorithm>
#include <cstring>

#include "engine/graphics/blit.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions_run.h"

namespace {

// The rectangle at progress t. The factors (2.5, 5, 1.875 and 3.75 per unit over 128 units) fit a
// 640 × 480 screen; scenarios were written for them, so they are kept on every screen size.
BlitRect zoomRect(const TransitionRun& run, int32_t t) {
  BlitRect r{0, 0, run.width, run.height};
  const int32_t v = static_cast<int32_t>(run.mode & 3);
  if (v != 1) {
    r.x = 5 * t / 2;
    r.w = run.width - 5 * t;
  }
  if (v != 0) {
    r.y = 15 * t / 8;
    r.h = run.height - 15 * t / 4;
  }
  return r;
}

// The screen becomes `base` outside `r` and `inner` stretched into `r`.
void drawZoomFrame(TransitionRun& run, const Picture& base, const Picture& inner, const BlitRect& r) {
  Picture& d = *run.dst;
  const bool stretched = r.w >= 2 && r.h >= 2 && r.x >= 0 && r.y >= 0;
  if (!stretched) {
    copyPixels(d, base);
    return;
  }
  // Only the border around the stretched picture needs the base.
  const int32_t w = run.width, h = run.height;
  blit(d, {0, 0, w, r.y}, base, {0, 0, w, r.y}, 0, nullptr);
  blit(d, {0, r.y + r.h, w, h - r.y - r.h}, base, {0, r.y + r.h, w, h - r.y - r.h}, 0, nullptr);
  blit(d, {0, r.y, r.x, r.h}, base, {0, r.y, r.x, r.h}, 0, nullptr);
  blit(d, {r.x + r.w, r.y, w - r.x - r.w, r.h}, base, {r.x + r.w, r.y, w - r.x - r.w, r.h}, 0, nullptr);
  // The stretch draws both ends of its span, so w − 1 and h − 1 give exactly w × h pixels.
  blit(d, {r.x, r.y, r.w - 1, r.h - 1}, inner, {0, 0, std::min(w, inner.width()), std::min(h, inner.height())}, 0,
       nullptr);
}

int32_t zoomLimit(const TransitionRun& run) { return run.params.to != 0 ? run.params.to : 128; }

void stepZoomOut(TransitionRun& run) {
  if (run.progress >= zoomLimit(run)) {
    endWithCopy(run);
    return;
  }
  drawZoomFrame(run, *run.src, *run.old, zoomRect(run, run.progress));
  markAll();
  run.progress += run.params.step;
}

void stepZoomIn(TransitionRun& run) {
  if (run.progress >= zoomLimit(run)) {
    endWithCopy(run);
    return;
  }
  drawZoomFrame(run, *run.old, *run.src, zoomRect(run, 128 - run.progress));
  markAll();
  run.progress += run.params.step;
}

}  // namespace

void startZoomGroup(TransitionRun& run, int group) {
  // Progress runs from FROM= in steps of STEP=; a negative start would put the rectangle outside.
  run.progress = std::max(run.params.from, 0);
  run.step = group == 10 ? stepZoomOut : stepZoomIn;
}
