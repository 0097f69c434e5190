// The clock wipe (group 12): the screen around its centre is cut into 32 sectors by 37 Bresenham
// rays, and each step fills one sector from the scene.
//
// The sectors form four wedges between the diagonals to the corners: the top wedge (sectors 28 to
// 31 left of the centre column, 0 to 3 right of it) and the bottom wedge (12 to 19) are filled row
// by row, the right (4 to 11) and left (20 to 27) wedges column by column. Every wedge boundary is
// taken from one ray only (a diagonal's per-row values; the side wedges take the rows the top and
// bottom wedges leave), and the rays inside a wedge are held between its boundaries and in order,
// so the 32 sectors cover every pixel of the screen exactly once on any screen size.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions_run.h"

namespace {

struct Point {
  int32_t x, y;
};

// One value per step away from the start: the x of each row (byRow) or the y of each column,
// taken from the first point the line reaches there; steps beyond the line's end keep its end.
std::vector<int32_t> rayValues(Point from, Point to, bool byRow, int32_t count) {
  std::vector<int32_t> values(static_cast<size_t>(std::max(count, 1)), byRow ? to.x : to.y);
  std::vector<bool> seen(values.size(), false);
  const int32_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  const int32_t sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
  const bool alongX = dx >= dy;
  const int32_t longer = alongX ? dx : dy, shorter = alongX ? dy : dx;
  int32_t x = from.x, y = from.y;
  int64_t error = -longer;
  for (int32_t i = 0; i <= longer; ++i) {
    const int32_t k = byRow ? std::abs(y - from.y) : std::abs(x - from.x);
    if (k < count && !seen[static_cast<size_t>(k)]) {
      seen[static_cast<size_t>(k)] = true;
      values[static_cast<size_t>(k)] = byRow ? x : y;
    }
    if (alongX) x += sx;
    else y += sy;
    error += 2 * static_cast<int64_t>(shorter);
    if (error >= 0) {
      if (alongX) y += sy;
      else x += sx;
      error -= 2 * static_cast<int64_t>(longer);
    }
  }
  return values;
}

struct Rays {
  std::array<Point, 37> from, to;
};

Rays clockRays(int32_t width, int32_t height) {
  const int32_t cx = width / 2, cy = height / 2, a = width / 8, b = height / 8;
  Rays r;
  for (int32_t n = 0; n < 37; ++n) {
    if (n <= 3) r.to[n] = {cx + n * a, cy - 4 * b};
    else if (n == 4) r.to[n] = {cx + 4 * a, cy - 4 * b};
    else if (n <= 13) r.to[n] = {cx + 4 * a, cy + (n - 9) * b};
    else if (n == 14) r.to[n] = {cx + 4 * a, cy + 4 * b};
    else if (n <= 21) r.to[n] = {cx - (n - 18) * a, cy + 4 * b};
    else if (n == 22) r.to[n] = {cx - 4 * a, cy + 4 * b};
    else if (n <= 31) r.to[n] = {cx - 4 * a, cy - (n - 27) * b};
    else if (n == 32) r.to[n] = {cx - 4 * a, cy + 4 * b};
    else r.to[n] = {cx - 1 + (n - 36) * a, cy + 4 * b};
    r.from[n] = n <= 21 ? Point{cx, cy} : n == 22 ? Point{cx - 1, cy} : Point{cx - 1, cy - 1};
  }
  return r;
}

void addSpan(ClockSectors& sectors, int sector, bool column, int32_t fixed, int32_t from, int32_t to) {
  if (to > from) sectors[static_cast<size_t>(sector)].push_back({column, fixed, from, to});
}

// Holds `values` (the inner rays of a wedge, in order) between `low` and `high` and in order.
void order(std::vector<int32_t>& values, int32_t low, int32_t high) {
  int32_t floor = low;
  for (int32_t& v : values) {
    v = std::clamp(v, floor, std::max(floor, high));
    floor = v;
  }
}

ClockSectors buildSectors(int32_t width, int32_t height) {
  const int32_t cx = width / 2, cy = height / 2;
  const int32_t span = std::max(width, height) + 1;
  const Rays rays = clockRays(width, height);
  std::array<std::vector<int32_t>, 37> v;
  for (int32_t n = 0; n < 37; ++n) {
    const bool byRow = !((n >= 5 && n <= 13) || (n >= 23 && n <= 31));
    v[static_cast<size_t>(n)] = rayValues(rays.from[n], rays.to[n], byRow, span);
  }
  auto ray = [&](int n, int32_t k) { return v[static_cast<size_t>(n)][static_cast<size_t>(k)]; };

  // The diagonals, per row away from the centre, kept monotone: top right (4), top left (32),
  // bottom right (14), bottom left (22).
  const int32_t up = cy, down = height - cy;
  std::vector<int32_t> topRight(static_cast<size_t>(up)), topLeft(static_cast<size_t>(up));
  std::vector<int32_t> bottomRight(static_cast<size_t>(down)), bottomLeft(static_cast<size_t>(down));
  for (int32_t k = 0; k < up; ++k) {
    topRight[k] = std::clamp(ray(4, k), cx, width);
    topLeft[k] = std::clamp(ray(32, k), 0, cx);
    if (k > 0) topRight[k] = std::max(topRight[k], topRight[k - 1]), topLeft[k] = std::min(topLeft[k], topLeft[k - 1]);
  }
  for (int32_t k = 0; k < down; ++k) {
    bottomRight[k] = std::clamp(ray(14, k), cx, width);
    bottomLeft[k] = std::clamp(ray(22, k), 0, std::max(cx - 1, 0));
    if (k > 0)
      bottomRight[k] = std::max(bottomRight[k], bottomRight[k - 1]),
      bottomLeft[k] = std::min(bottomLeft[k], bottomLeft[k - 1]);
  }

  ClockSectors sectors;
  // Top wedge, rows above the centre: 0 to 3 from the centre column rightwards, 28 to 31 from the
  // top-left diagonal to the centre column (those rays' own column is included).
  for (int32_t k = 0; k < up; ++k) {
    const int32_t y = cy - 1 - k;
    std::vector<int32_t> right{ray(1, k), ray(2, k), ray(3, k)};
    order(right, cx, topRight[k]);
    const int32_t r[5] = {cx, right[0], right[1], right[2], topRight[k]};
    for (int s = 0; s < 4; ++s) addSpan(sectors, s, false, y, r[s], r[s + 1]);
    std::vector<int32_t> left{ray(33, k) + 1, ray(34, k) + 1, ray(35, k) + 1};
    order(left, topLeft[k], cx);
    const int32_t l[5] = {topLeft[k], left[0], left[1], left[2], cx};
    for (int s = 0; s < 4; ++s) addSpan(sectors, 28 + s, false, y, l[s], l[s + 1]);
  }
  // Bottom wedge, rows from the centre down: sector 12 + i from ray 15 + i to ray 14 + i.
  for (int32_t k = 0; k < down; ++k) {
    std::vector<int32_t> inner;
    for (int n = 21; n >= 15; --n) inner.push_back(ray(n, k));
    order(inner, bottomLeft[k], bottomRight[k]);
    // b[n - 14] is the boundary of ray n, from the right (14) to the left (22).
    int32_t b[9];
    b[0] = bottomRight[k];
    for (int n = 15; n <= 21; ++n) b[n - 14] = inner[static_cast<size_t>(21 - n)];
    b[8] = bottomLeft[k];
    for (int s = 0; s < 8; ++s) addSpan(sectors, 12 + s, false, cy + k, b[s + 1], b[s]);
  }
  // Right wedge, columns from the centre rightwards, below the rows the top and bottom wedges keep.
  for (int32_t k = 0; k < width - cx; ++k) {
    const int32_t x = cx + k;
    int32_t top = cy, bottom = cy;
    while (top > 0 && topRight[static_cast<size_t>(cy - top)] <= x) --top;
    while (bottom < height && bottomRight[static_cast<size_t>(bottom - cy)] <= x) ++bottom;
    std::vector<int32_t> inner;
    for (int n = 6; n <= 12; ++n) inner.push_back(ray(n, k));
    order(inner, top, bottom);
    int32_t b[9];
    b[0] = top;
    for (size_t i = 0; i < 7; ++i) b[i + 1] = inner[i];
    b[8] = bottom;
    for (int s = 0; s < 8; ++s) addSpan(sectors, 4 + s, true, x, b[s], b[s + 1]);
  }
  // Left wedge, columns from the centre leftwards: sector 20 + i from ray 24 + i up to ray 23 + i.
  for (int32_t k = 0; k < cx; ++k) {
    const int32_t x = cx - 1 - k;
    int32_t top = cy, bottom = cy;
    while (top > 0 && topLeft[static_cast<size_t>(cy - top)] > x) --top;
    while (bottom < height && bottomLeft[static_cast<size_t>(bottom - cy)] > x) ++bottom;
    std::vector<int32_t> inner;
    for (int n = 30; n >= 24; --n) inner.push_back(ray(n, k));
    order(inner, top, bottom);
    // b[n - 23] is the boundary of ray n, from the bottom (23) to the top (31).
    int32_t b[9];
    b[0] = bottom;
    for (int n = 24; n <= 30; ++n) b[n - 23] = inner[static_cast<size_t>(30 - n)];
    b[8] = top;
    for (int s = 0; s < 8; ++s) addSpan(sectors, 20 + s, true, x, b[s + 1], b[s]);
  }
  return sectors;
}

int sectorAt(uint32_t mode, int32_t index) {
  switch (mode & 3) {
    case 0: return index;
    case 1: return 31 - index;
    case 2: return (16 + index) % 32;
    default: return index < 16 ? 15 - index : 47 - index;
  }
}

void stepClock(TransitionRun& run) {
  const ClockSectors& sectors = engine().transitions.clockSectors(run.width, run.height);
  for (const ClockSpan& s : sectors[static_cast<size_t>(sectorAt(run.mode, run.progress))]) {
    const BlitRect r = s.column ? BlitRect{s.fixed, s.from, 1, s.to - s.from} : BlitRect{s.from, s.fixed, s.to - s.from, 1};
    blit(*run.dst, r, *run.src, r, 0, nullptr);
  }
  markAll();
  ++run.progress;
  paceStep(run);
  if (run.progress >= 32) endTransition(run);
}

}  // namespace

const ClockSectors& Transitions::clockSectors(int32_t width, int32_t height) {
  if (sectorsWidth_ != width || sectorsHeight_ != height) {
    sectors_ = buildSectors(std::max(width, 1), std::max(height, 1));
    sectorsWidth_ = width;
    sectorsHeight_ = height;
  }
  return sectors_;
}

void startClockWipe(TransitionRun& run) {
  run.params.step = 1;
  engine().transitions.clockSectors(run.width, run.height);  // built before the first step
  run.pacer.begin(run.params.speed, 32);
  run.step = stepClock;
}
