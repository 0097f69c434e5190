#include "platform/window_magnifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

int magnifiedPixelSize(const FrameBox& view, int gameW, int factor) {
  if (gameW <= 0 || factor <= 0) return 0;
  long size = std::lround(static_cast<double>(factor) * view.w / gameW);
  return static_cast<int>(std::clamp<long>(size, factor, 64L * factor));
}

void WindowMagnifier::configure(const MagnifiedArea& area, const FrameBox& view, int outW, int gameW, int gameH,
                                int pointerX) {
  shown_ = {};
  pans_ = false;
  // Only the part of the rectangle inside the frame counts.
  MagnifiedArea a = area;
  int right = std::min(a.x + a.w, gameW), bottom = std::min(a.y + a.h, gameH);
  a.x = std::max(a.x, 0);
  a.y = std::max(a.y, 0);
  a.w = right - a.x;
  a.h = bottom - a.y;
  area_ = a;
  pixel_ = magnifiedPixelSize(view, gameW, a.factor);
  if (a.w <= 0 || a.h <= 0 || pixel_ <= 0 || view.w <= 0 || view.h <= 0 || outW <= 0) return;
  const long long panelW = static_cast<long long>(a.w) * pixel_, panelH = static_cast<long long>(a.h) * pixel_;
  panelW_ = panelW;
  outW_ = outW;
  // Along the bottom of the picture; a panel taller than the picture loses its top rows.
  const int bottomEdge = view.y + view.h;
  panelTop_ = static_cast<int>(bottomEdge - panelH);
  if (panelW <= outW) {
    // Centred under the rectangle's own place, moved in where it would leave the output.
    long long centre = view.x + (static_cast<long long>(a.x) * 2 + a.w) * view.w / (2LL * gameW);
    panelLeft_ = static_cast<int>(std::clamp<long long>(centre - panelW / 2, 0, outW - panelW));
  } else {
    pans_ = true;
    long long excess = panelW - outW;
    long long at = std::clamp(pointerX, 0, outW - 1);  // output column of the pointer
    panelLeft_ = static_cast<int>(-(outW > 1 ? excess * at / (outW - 1) : 0));
  }
  shown_ = {std::max(panelLeft_, 0), std::max(panelTop_, view.y),
            static_cast<int>(std::min<long long>(panelLeft_ + panelW, outW)), bottomEdge};
  if (shown_.empty()) shown_ = {};
}

bool WindowMagnifier::toGame(int ox, int oy, int& gx, int& gy) const {
  if (!active() || ox < shown_.left || ox >= shown_.right || oy < shown_.top || oy >= shown_.bottom) return false;
  gx = area_.x + (ox - panelLeft_) / pixel_;
  gy = area_.y + (oy - panelTop_) / pixel_;
  return true;
}

bool WindowMagnifier::toOutput(int gx, int gy, int& ox, int& oy) const {
  if (!active() || gx < area_.x || gy < area_.y || gx >= area_.x + area_.w || gy >= area_.y + area_.h) return false;
  long long along = static_cast<long long>(gx - area_.x) * pixel_ + pixel_ / 2;  // in the panel
  // Panned, the pointer at x shows the panel's column x + excess × x / (outW − 1).
  int x = pans_ ? static_cast<int>(along * (outW_ - 1) / (outW_ - 1 + panelW_ - outW_))
                : static_cast<int>(panelLeft_ + along);
  int y = panelTop_ + (gy - area_.y) * pixel_ + pixel_ / 2;
  if (x < shown_.left || x >= shown_.right || y < shown_.top || y >= shown_.bottom) return false;
  ox = x;
  oy = y;
  return true;
}

void WindowMagnifier::draw(const uint8_t* frame, int frameStride, uint8_t* out, int outPitch, int outLeft,
                           int outTop) const {
  if (!active() || !frame || !out) return;
  const size_t rowBytes = static_cast<size_t>(shown_.width()) * 4;
  for (int oy = shown_.top; oy < shown_.bottom; ++oy) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(oy - outTop) * outPitch) - outLeft;
    // The rows of one game row are alike: all but its first are copies.
    if (oy > shown_.top && (oy - panelTop_) % pixel_ != 0) {
      std::memcpy(row + shown_.left, reinterpret_cast<const uint8_t*>(row + shown_.left) - outPitch, rowBytes);
      continue;
    }
    const uint8_t* source = frame + static_cast<size_t>(area_.y + (oy - panelTop_) / pixel_) * frameStride;
    // One game pixel fills a run of `pixel_` output pixels (fewer at the clipped ends).
    const int column = (shown_.left - panelLeft_) / pixel_;
    const uint8_t* p = source + static_cast<size_t>(area_.x + column) * 3;
    int ox = shown_.left, runEnd = std::min(shown_.right, panelLeft_ + (column + 1) * pixel_);
    while (ox < shown_.right) {
      const uint32_t xrgb = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
      for (; ox < runEnd; ++ox) row[ox] = xrgb;
      p += 3;
      runEnd = std::min(shown_.right, runEnd + pixel_);
    }
  }
}

}  // namespace platform
