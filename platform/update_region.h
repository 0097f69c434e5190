// The part of the game frame that changed since the window last showed it: a few rectangles,
// merged as they come in. Small changes far apart stay apart (the click mark and a typed
// character are refreshed as two small boxes, not as the box around both); touching or
// overlapping ones, and any beyond the limit, are merged where that adds the least area.
#pragma once
#include <vector>

namespace platform {

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return left >= right || top >= bottom; }
  long long area() const { return empty() ? 0 : static_cast<long long>(width()) * height(); }
};

PixelRect unite(const PixelRect& a, const PixelRect& b);

class UpdateRegion {
 public:
  static constexpr int kMaxRects = 8;

  void add(const PixelRect& rect);
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  const std::vector<PixelRect>& rects() const { return rects_; }
  // Moves the rectangles out and leaves the region empty.
  void takeInto(std::vector<PixelRect>& out);

 private:
  std::vector<PixelRect> rects_;
};

}  // namespace platform
