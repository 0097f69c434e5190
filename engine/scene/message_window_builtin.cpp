// The built-in message window: four frame styles from the parts sheet around the text rectangle,
// its background taken from the snapshot so that redrawing it never tints twice.
#include <algorithm>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/message_window_layout.h"
#include "engine/script/frame_parts.h"
#include "platform/clock.h"

namespace {

using namespace partsLayout;

class BuiltinWindow final : public MessageWindow {
 public:
  using MessageWindow::MessageWindow;

  bool isSkinned() const override { return false; }

  int loadSettings() override {
    const MessageSettings& settings = engine().messageSettings;
    types_ = {builtinWindowType(screenWidth_, screenHeight_, settings.msgBkColor.load(),
                                settings.clickMarkCount.load(), settings.clickMarkSpeed.load(),
                                settings.cursorAnime.load())};
    // A copy, so the window's setters change current_ and leave the record in types_ as loaded.
    current_ = types_[0];
    return 1;
  }

  // The four types share one record; the number only picks the frame style.
  bool selectType(int n) override {
    // Four numbers are valid although types_ holds one entry, so typeNumber_ must not be used to
    // index types_.
    if (n < 0 || n > 3) return false;
    typeNumber_ = n;
    return true;
  }

  BlitRect clickMarkRect() const override {
    const BlitRect& r = current_.textRect;
    // The 16-pixel mark ends 4 pixels short of the text rectangle's right and bottom edges.
    return {r.x + r.w - 20, r.y + r.h - 20, markSize, markSize};
  }

  BlitRect coveredArea() const override {
    const BlitRect& r = current_.textRect;
    return {r.x - 4, r.y - 4, r.w + 8, r.h + 8};
  }

  void fillBackground(const BlitRect& rect) override {
    if (snapshot_) tint(clampToScreen(rect), *snapshot_, nullptr, 0, 0);
  }

  void drawFrame(int part) override {
    const BlitRect& r = current_.textRect;
    BlitRect area;
    switch (part) {
      case framePart::ClickMark:
      case framePart::ClickMarkOverScreen:
        area = clickMarkRect();
        break;
      case framePart::Window:
      case framePart::WindowOverScreen:
        area = r;
        break;
      case framePart::HistoryArea:
        area = {20, 20, 600, 440};
        break;
      default:
        return;
    }
    forgetLineInk(area);
    if (part == framePart::ClickMarkOverScreen || part == framePart::WindowOverScreen) {
      if (screen_) tint(clampToScreen(area), *screen_, nullptr, 0, 0);
    } else {
      fillBackground(area);
    }
    if (part != framePart::Window && part != framePart::WindowOverScreen) return;
    if (!parts_ || !parts_->valid()) return;
    const int32_t s = styleStride * typeNumber_, m = current_.margin;
    const uint32_t key = keyColour();
    drawPiece(r.x - 4, r.y - 4, topLeftX, s + cornerTopY, cornerW, cornerH, key);
    drawPiece(r.x + r.w - 36, r.y - 4, topRightX, s + cornerTopY, cornerW, cornerH, key);
    drawPiece(r.x - 4, r.y + r.h - 20, topLeftX, s + cornerBottomY, cornerW, cornerH, key);
    drawPiece(r.x + r.w - 36, r.y + r.h - 20, topRightX, s + cornerBottomY, cornerW, cornerH, key);
    // The edges run from corner to corner of this rectangle, whatever the margin: the top and
    // bottom tiles start at two margins in (never past the end of the left corner) and go on
    // until one reaches the right corner; the side tiles fill the space between the corners.
    const int32_t left = r.x - 4, top = r.y - 4;
    const int32_t rightCorner = r.x + r.w - 36, bottomCorner = r.y + r.h - 20;
    for (int32_t x = std::clamp(r.x + 2 * m, left, left + cornerW); x < rightCorner; x += hEdgeW) {
      drawPiece(x, r.y - 4, hEdgeX, s + topEdgeY, std::min(hEdgeW, rightCorner + cornerW - x), hEdgeH, key);
      drawPiece(x, r.y + r.h - 4, hEdgeX, s + bottomEdgeY, std::min(hEdgeW, rightCorner + cornerW - x), hEdgeH, key);
    }
    for (int32_t y = top + cornerH; y < bottomCorner; y += vEdgeH) {
      drawPiece(r.x - 4, y, leftEdgeX, s + vEdgeY, vEdgeW, std::min(vEdgeH, bottomCorner + cornerH - y), key);
      drawPiece(r.x + r.w - 4, y, rightEdgeX, s + vEdgeY, vEdgeW, std::min(vEdgeH, bottomCorner + cornerH - y), key);
    }
    markRect(coveredArea());
  }

  void stepClickMark() override {
    uint32_t now = platform::nowMs();
    // A negative speed is raised to 0 first, since the unsigned cast would turn -1 into a delay of
    // weeks.
    if (!clickMark_.step(now, static_cast<uint32_t>(std::max(current_.markSpeed, 0)), current_.markLastFrame)) return;
    BlitRect at = clickMarkRect();
    // The keyed copy skips key-coloured pixels, so without this the previous frame would show
    // through.
    fillBackground(at);
    // Frame 3 is read at x = 160 + 16 × 3 = 208.
    if (parts_ && parts_->valid())
      drawPiece(at.x, at.y, markX + markSize * clickMark_.frame.load(), markY, markSize, markSize,
                keyColour());
    markRect(at);
  }

  void clearText() override { clearPage(current_.textRect); }

 private:
  uint32_t keyColour() const { return partsPixel(0, 0); }
};

}  // namespace

std::unique_ptr<MessageWindow> makeBuiltinWindow(int32_t screenWidth, int32_t screenHeight) {
  auto window = std::make_unique<BuiltinWindow>(screenWidth, screenHeight);
  // Run after construction because a virtual call from the base constructor would not reach this
  // override.
  window->loadSettings();
  return window;
}
