/*
 * Collects changed areas as a short list of rectangles. Each one added first swallows what it
 * touches; then the list is cut to its limit by joining the pair that wastes the least area, and
 * that union goes through the same steps. Between calls no two stored rectangles touch.
 */
#include "platform/update_region.h"

#include <algorithm>

namespace platform {
namespace {

// With <= a shared edge counts: {0,0,10,10} and {10,0,20,10} touch at x = 10.
bool touch(const PixelRect& a, const PixelRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void UpdateRegion::add(const PixelRect& rect) {
  if (rect.empty()) return;
  PixelRect grown = rect;
  // A union may reach further rectangles: merge until none touches.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects_.size(); ++i) {
      if (!touch(rects_[i], grown)) continue;
      grown = unite(grown, rects_[i]);
      rects_.erase(rects_.begin() + static_cast<long>(i));
      merged = true;
      break;
    }
  }
  rects_.push_back(grown);
  while (rects_.size() > static_cast<size_t>(kMaxRects)) {
    size_t bestI = 0, bestJ = 1;
    long long bestCost = -1;
    for (size_t i = 0; i < rects_.size(); ++i)
      for (size_t j = i + 1; j < rects_.size(); ++j) {
        // Two 10x10 boxes with a gap of 10 between them cost 300 - 100 - 100 = 100.
        long long cost = unite(rects_[i], rects_[j]).area() - rects_[i].area() - rects_[j].area();
        if (bestCost < 0 || cost < bestCost) {
          bestCost = cost;
          bestI = i;
          bestJ = j;
        }
      }
    PixelRect both = unite(rects_[bestI], rects_[bestJ]);
    // bestJ is the larger index, so erasing it first leaves bestI valid.
    rects_.erase(rects_.begin() + static_cast<long>(bestJ));
    rects_.erase(rects_.begin() + static_cast<long>(bestI));
    add(both);  // the union may now touch others
  }
}

void UpdateRegion::takeInto(std::vector<PixelRect>& out) {
  out.swap(rects_);
  rects_.clear();
}

}  // namespace platform
