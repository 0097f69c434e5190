// The band transitions of the second group: wipes, blinds, staggered blinds, slides, push and
// reveal, timed slides, the soft wipe and blinds from the centre. Bit 1 of the type makes the
// bands vertical, bit 0 counts them from the far side.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/graphics/blit.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions_run.h"

namespace {

bool vertical(const TransitionRun& run) { return (run.mode & 2) != 0; }
int32_t extentOf(const TransitionRun& run) { return vertical(run) ? run.width : run.height; }
int32_t variantOf(const TransitionRun& run) { return static_cast<int32_t>(run.mode & 3); }
int32_t stepCount(int32_t extent, int32_t step) { return (extent + step - 1) / step; }

// One band `thick` lines thick at `pos`. Across the band the view rectangle's left (top) is the
// origin and its right (bottom) value the length, as the engine has always passed them. Vertical
// bands are collected in `columns` when it is given and drawn together by drawColumns.
void band(TransitionRun& run, int64_t pos, int32_t thick, std::vector<int32_t>* columns = nullptr) {
  const int32_t extent = extentOf(run);
  if (pos < 0 || pos >= extent) return;  // the band blit would clamp it onto line 0
  const int32_t at = static_cast<int32_t>(pos);
  if (vertical(run)) {
    if (columns != nullptr) columns->push_back(at);
    else blitColumns(*run.dst, *run.src, at, thick, run.mode, run.old, run.viewTop, run.viewBottom);
    const int32_t left = (run.mode & 1) != 0 ? libraryScreenWidth() - at - thick : at;
    markBox(left, run.viewTop, thick, run.viewBottom);
  } else {
    blitRows(*run.dst, *run.src, at, thick, run.mode, run.old, run.viewLeft, run.viewRight);
    const int32_t top = (run.mode & 1) != 0 ? libraryScreenHeight() - at - thick : at;
    markBox(run.viewLeft, top, run.viewRight, thick);
  }
}

// The one-line vertical bands of a step, in the order they were given: the screen is walked row
// by row instead of down each column.
void drawColumns(TransitionRun& run, std::vector<int32_t>& columns) {
  blitColumnSet(*run.dst, *run.src, columns.data(), columns.size(), 1, run.mode, run.old, run.viewTop, run.viewBottom);
  columns.clear();
}

void copyRect(Picture& dst, const BlitRect& to, const Picture& src, const BlitRect& from) {
  blit(dst, to, src, from, 0, nullptr);
}

// Group 4: the band at t, `step` thick, then t += step.
void stepWipe(TransitionRun& run) {
  band(run, run.progress, run.params.step);
  run.progress += run.params.step;
  paceStep(run);
  if (run.progress > extentOf(run) - 1) endTransition(run);
}

// Group 5: step c draws line c of every band.
void stepBlinds(TransitionRun& run) {
  const int32_t step = run.params.step, extent = extentOf(run);
  const int32_t bands = step + extent / step;
  std::vector<int32_t> columns;
  for (int32_t i = 0; i < bands; ++i) band(run, int64_t{i} * step + run.progress, 1, &columns);
  drawColumns(run, columns);
  ++run.progress;
  paceStep(run);
  if (run.progress >= step) endWithCopy(run);
}

int32_t staggeredLast(const TransitionRun& run) { return extentOf(run) / run.params.step + run.params.step - 1; }

// Group 6: step c draws the lines c + i × (step − 1) for i from c − step + 1 to c.
void stepStaggered(TransitionRun& run) {
  const int64_t step = run.params.step, c = run.progress;
  std::vector<int32_t> columns;
  for (int64_t i = c - step + 1; i <= c; ++i) band(run, c + i * (step - 1), 1, &columns);
  drawColumns(run, columns);
  ++run.progress;
  paceStep(run);
  if (run.progress > staggeredLast(run)) endWithCopy(run);
}

// Groups 7 and 8 move by `step` per step over the height (variants 0 and 1) or the width; false
// when the move has passed the far edge and the transition ended with the whole scene.
bool advanceMove(TransitionRun& run) {
  run.progress += run.params.step;
  if (run.progress <= (variantOf(run) < 2 ? run.height : run.width) - 1) return true;
  endWithCopy(run);
  return false;
}

// Group 7: the scene slides in over the screen from the top, bottom, left or right.
void stepSlide(TransitionRun& run) {
  if (!advanceMove(run)) return;
  const int32_t w = run.width, h = run.height, v = variantOf(run), t = run.progress;
  if (v == 0) copyRect(*run.dst, {0, 0, w, t}, *run.src, {0, h - t, w, t});
  else if (v == 1) copyRect(*run.dst, {0, h - t, w, t}, *run.src, {0, 0, w, t});
  else if (v == 2) copyRect(*run.dst, {0, 0, t, h}, *run.src, {w - t, 0, t, h});
  else copyRect(*run.dst, {w - t, 0, t, h}, *run.src, {0, 0, t, h});
  markAll();
  paceStep(run);
}

// Group 8: the old picture moves away and uncovers the scene in place.
void stepPush(TransitionRun& run) {
  if (!advanceMove(run)) return;
  const int32_t w = run.width, h = run.height, v = variantOf(run), t = run.progress;
  const Picture& old = *run.old;
  if (v == 0) {
    copyRect(*run.dst, {0, 0, w, h - t}, old, {0, t, w, h - t});
    copyRect(*run.dst, {0, h - t, w, t}, *run.src, {0, h - t, w, t});
  } else if (v == 1) {
    copyRect(*run.dst, {0, t, w, h - t}, old, {0, 0, w, h - t});
    copyRect(*run.dst, {0, 0, w, t}, *run.src, {0, 0, w, t});
  } else if (v == 2) {
    copyRect(*run.dst, {0, 0, w - t, h}, old, {t, 0, w - t, h});
    copyRect(*run.dst, {w - t, 0, t, h}, *run.src, {w - t, 0, t, h});
  } else {
    copyRect(*run.dst, {t, 0, w - t, h}, old, {0, 0, w - t, h});
    copyRect(*run.dst, {0, 0, t, h}, *run.src, {0, 0, t, h});
  }
  markAll();
}

// Group 9: t = elapsed × L / speed. Variant 0 pushes the old picture down under the incoming scene;
// variants 1 to 3 scroll the screen by the growth of t since the last step and bring in the
// scene's next rows or columns at the edge they scroll away from.
void stepTimedSlide(TransitionRun& run) {
  const int32_t w = run.width, h = run.height, v = variantOf(run);
  const int32_t length =
      run.params.to != 0 ? run.params.to - run.params.from : (v == 0 || v == 1 ? h : w) - 1;
  if (length <= 0) {
    endWithCopy(run);
    return;
  }
  const uint64_t reached = static_cast<uint64_t>(elapsedMs(run)) * static_cast<uint64_t>(length) /
                           static_cast<uint64_t>(run.params.speed);
  if (reached > static_cast<uint64_t>(length)) {
    endWithCopy(run);
    return;
  }
  const int32_t t = static_cast<int32_t>(reached);
  const int32_t delta = t - run.previous;
  Picture& d = *run.dst;
  if (v == 0) {
    copyRect(d, {0, t, w, h - t}, *run.old, {0, 0, w, h - t});
    copyRect(d, {0, 0, w, t}, *run.src, {0, h - t, w, t});
  } else if (delta > 0 && v == 1) {
    copyRect(d, {0, 0, w, h - delta}, d, {0, delta, w, h - delta});
    copyRect(d, {0, h - delta, w, delta}, *run.src, {0, run.previous, w, delta});
  } else if (delta > 0 && v == 2) {
    copyRect(d, {0, 0, w - delta, h}, d, {delta, 0, w - delta, h});
    copyRect(d, {w - delta, 0, delta, h}, *run.src, {run.previous, 0, delta, h});
  } else if (delta > 0 && v == 3) {
    copyRect(d, {delta, 0, w - delta, h}, d, {0, 0, w - delta, h});
    copyRect(d, {0, 0, t, h}, *run.src, {w - t, 0, t, h});
  }
  run.previous = t;
  markAll();
  awaitNextFrame();
}

constexpr uint16_t kSoftMasks[16] = {0x0100, 0x0108, 0x4108, 0x4908, 0x490A, 0x492A, 0x4D4A, 0x4D6A,
                                     0x6D6A, 0x6D6B, 0xED6B, 0xED7B, 0xEF7B, 0xEFFB, 0xEFFF, 0xFFFF};

int32_t softSteps(const TransitionRun& run) { return extentOf(run) / 16 + 16; }

// Group 13: a front moves 16 lines per step; the 16 blocks behind it fill in by the masks.
void stepSoftWipe(TransitionRun& run) {
  std::vector<int32_t> columns;
  for (int32_t a = 0; a < 16; ++a) {
    const int64_t block = 16 * (int64_t{run.progress} - a);
    if (block < 0) continue;
    for (int32_t i = 0; i < 16; ++i)
      if ((kSoftMasks[a] >> i) & 1) band(run, block + i, 1, &columns);
  }
  drawColumns(run, columns);
  ++run.progress;
  paceStep(run);
  if (run.progress >= softSteps(run)) endTransition(run);
}

// Group 14: pairs of lines moving away from the centre, one line of each band per step.
void stepCentreBlinds(TransitionRun& run) {
  const int32_t step = run.params.step, extent = extentOf(run);
  const int32_t pairs = (step + extent / step) / 2;
  std::vector<int32_t> columns;
  for (int32_t i = 0; i < pairs; ++i) {
    const int64_t offset = int64_t{i} * step + run.progress;
    band(run, extent / 2 + offset, 1, &columns);
    band(run, extent / 2 - offset, 1, &columns);
  }
  drawColumns(run, columns);
  ++run.progress;
  paceStep(run);
  if (run.progress >= step) endWithCopy(run);
}

}  // namespace

void startBandGroup(TransitionRun& run, int group) {
  const int32_t step = run.params.step, speed = run.params.speed;
  switch (group) {
    case 4:
      run.pacer.begin(speed, static_cast<uint32_t>(stepCount(extentOf(run), step)));
      run.step = stepWipe;
      break;
    case 5:
      run.pacer.begin(speed, static_cast<uint32_t>(step));
      run.step = stepBlinds;
      break;
    case 6:
      run.pacer.begin(speed, static_cast<uint32_t>(staggeredLast(run) + 1));
      run.step = stepStaggered;
      break;
    case 7:
      run.pacer.begin(speed, static_cast<uint32_t>(stepCount(variantOf(run) < 2 ? run.height : run.width, step)));
      run.step = stepSlide;
      break;
    case 8:
      run.step = stepPush;
      break;
    case 9:
      // The old picture that moves away is the screen as it is now.
      if (run.fromBackground) copyPixels(*run.old, *run.dst);
      run.step = stepTimedSlide;
      break;
    case 13:
      run.pacer.begin(speed, static_cast<uint32_t>(softSteps(run)));
      run.step = stepSoftWipe;
      break;
    default:
      run.pacer.begin(speed, static_cast<uint32_t>(step));
      run.step = stepCentreBlinds;
      break;
  }
}
