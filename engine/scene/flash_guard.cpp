#include "engine/scene/flash_guard.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/blit.h"
#include "engine/scene/effects.h"
#include "engine/scene/screen_pictures.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kSample = 4;
constexpr size_t kMostSwings = 2 * kSafeFlashesPerSecond;
// A held-back change stays this far inside the flash measure, so that rounding never crosses it.
constexpr double kHeldSwing = kFlashSwing * 0.8;

CornerRect unite(CornerRect a, CornerRect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Moves the box of `shown` the fraction `part` (of 256) of the way to `screen`.
void moveTowards(Picture& shown, const Picture& screen, CornerRect box, int32_t part) {
  const size_t bytes = 3 * static_cast<size_t>(box.right - box.left);
  for (int32_t y = box.top; y < box.bottom; ++y) {
    uint8_t* d = shown.pixelAt(box.left, y);
    const uint8_t* s = screen.pixelAt(box.left, y);
    if (part >= 256) {
      std::copy(s, s + bytes, d);
      continue;
    }
    for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(d[i] + (s[i] - d[i]) * part / 256);
  }
}

}  // namespace

double meanBrightness(const Picture& picture, const Picture& inside, CornerRect from) {
  uint64_t sum = 0, count = 0;
  for (int32_t y = 0; y < picture.height(); y += kSample) {
    const bool rowInside = y >= from.top && y < from.bottom;
    const uint8_t* outer = picture.pixelAt(0, y);
    const uint8_t* inner = inside.pixelAt(0, y);
    for (int32_t x = 0; x < picture.width(); x += kSample) {
      const uint8_t* p = (rowInside && x >= from.left && x < from.right ? inner : outer) + 3 * static_cast<size_t>(x);
      sum += (p[0] * 11u + p[1] * 59u + p[2] * 30u) / 100u;
      ++count;
    }
  }
  return count == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(count);
}

void FlashGuard::reset() {
  shown_.release();
  pending_ = {};
  fadeStarted_ = false;
  direction_ = 0;
  swings_.clear();
}

void FlashGuard::follow(double level, uint32_t now) {
  const int way = level > anchor_ + kFlashSwing ? 1 : level < anchor_ - kFlashSwing ? -1 : 0;
  if (way != 0) {
    if (way != direction_) swings_.push_back(now);
    direction_ = way;
    anchor_ = level;
  } else if ((direction_ > 0 && level > anchor_) || (direction_ < 0 && level < anchor_)) {
    anchor_ = level;  // still going the same way: the extreme moves on
  }
}

bool FlashGuard::overBudget(double level, uint32_t now) {
  while (!swings_.empty() && now - swings_.front() >= 1000) swings_.pop_front();
  const int way = level > anchor_ + kFlashSwing ? 1 : level < anchor_ - kFlashSwing ? -1 : 0;
  return way != 0 && way != direction_ && swings_.size() >= kMostSwings;
}

void FlashGuard::present(const Picture& screen, CornerRect box) {
  const uint32_t now = platform::nowMs();
  const CornerRect whole{0, 0, screen.width(), screen.height()};
  if (shown_.width() != screen.width() || shown_.height() != screen.height()) {
    // The first frame (or a new screen size) is taken as it is.
    reset();
    if (shown_.create(screen.width(), screen.height(), 0) == 0) return;
    copyPixels(shown_, screen);
    anchor_ = meanBrightness(shown_, shown_, whole);
    presentRegion(shown_, 0, 0, screen.width(), screen.height());
    return;
  }
  CornerRect region = unite(box, pending_);
  region = {std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, screen.width()),
            std::min(region.bottom, screen.height())};
  if (region.empty()) return;

  const double before = meanBrightness(shown_, shown_, whole);
  const double target = meanBrightness(shown_, screen, region);
  // A change held back before comes in as a fade; a new one at once.
  int32_t part = 256;
  if (!pending_.empty()) {
    if (!fadeStarted_) {
      fadeStarted_ = true;
      fadeStart_ = now;
    }
    part = static_cast<int32_t>(std::min<int64_t>(256, 256 * (int64_t{now - fadeStart_} + 1) / kSafeFadeMs));
  }
  auto levelAt = [&](int32_t p) { return before + (target - before) * p / 256; };
  bool held = false;
  if (overBudget(levelAt(part), now)) {
    // As far as the brightness may go without one more flash.
    const double room = anchor_ + (target > anchor_ ? kHeldSwing : -kHeldSwing) - before;
    const double change = target - before;
    part = std::abs(change) < 1e-9 ? 0 : static_cast<int32_t>(std::clamp(room / change, 0.0, 1.0) * 256);
    part = std::min(part, 255);
    held = true;
  }
  moveTowards(shown_, screen, region, part);
  follow(meanBrightness(shown_, shown_, whole), now);
  if (part >= 256) {
    pending_ = {};
    fadeStarted_ = false;
  } else {
    pending_ = region;
    if (held) fadeStarted_ = false;  // the fade begins once the change may come
  }
  presentRegion(shown_, region.left, region.top, region.right, region.bottom);
}
