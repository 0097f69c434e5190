// The skinned message window: a window image from the skin file whose upper half is drawn with its
// alpha plane and whose lower half is the mask that says where the window background goes and
// which system button lies where.
#include <algorithm>
#include <mutex>

#include "engine/graphics/blit.h"
#include "engine/scene/message_window.h"
#include "engine/scene/message_window_layout.h"
#include "engine/scene/message_window_texts.h"
#include "engine/core/report.h"
#include "engine/storage/resources.h"
#include "engine/script/frame_parts.h"
#include "platform/clock.h"

namespace {

using namespace partsLayout;

class SkinnedWindow final : public MessageWindow {
 public:
  using MessageWindow::MessageWindow;

  bool isSkinned() const override { return true; }

  int loadSettings() override {
    auto block = readResourcePages("ORGWIN.INI", resourceKind::Settings, true);
    if (!block) {
      reportError(errorCode::Fatal, msgwin::NoSkinFile);
      return 0;
    }
    types_ = parseSkinFile(block->text(), block->size);
    selectType(0);
    return 1;
  }

  bool selectType(int n) override {
    if (n < 0 || static_cast<size_t>(n) >= types_.size()) return false;
    {
      std::lock_guard guard(hitTestLock_);
      typeNumber_ = n;
      current_ = types_[static_cast<size_t>(n)];
      loadImage(normal_, current_.normalImage);
    }
    loadImage(over_, current_.overImage);
    loadImage(click_, current_.clickImage);
    makeFont();
    return true;
  }

  BlitRect coveredArea() const override { return skinRect(); }

  BlitRect clickMarkRect() const override { return {current_.markX, current_.markY, current_.markW, current_.markH}; }

  // The window colour goes where the mask half is marked; the source is the screen as it is.
  void fillBackground(const BlitRect& rect) override {
    if (!screen_ || !normal_.valid()) return;
    BlitRect r = intersect(clampToScreen(rect), skinRect());
    tint(r, *screen_, &normal_, r.x - current_.putX, r.y - current_.putY + normal_.height() / 2);
  }

  void drawFrame(int part) override {
    switch (part) {
      case framePart::ClickMark:
        refresh(clickMarkRect());
        break;
      case framePart::Window:
        // Restored first, so that drawing the window again does not tint the scene twice.
        restoreFromSnapshot(skinRect());
        drawSkin(skinRect());
        fillBackground(skinRect());
        break;
      case framePart::WindowOverScreen:
        forgetLineInk(skinRect());
        drawSkin(skinRect());
        fillBackground(skinRect());
        break;
      default:
        break;
    }
  }

  void stepClickMark() override {
    uint32_t now = platform::nowMs();
    if (!clickMark_.step(now, static_cast<uint32_t>(std::max(current_.markSpeed, 0)), current_.markLastFrame)) return;
    BlitRect at = clickMarkRect();
    refresh(at);
    if (parts_ && parts_->valid() && parts_->width() > skinMarkKeyX) {
      uint32_t key = partsPixel(skinMarkKeyX, skinMarkKeyY);
      int64_t sx = skinMarkX + static_cast<int64_t>(clickMark_.frame.load()) * at.w;
      if (sx < parts_->width()) drawPiece(at.x, at.y, static_cast<int32_t>(sx), skinMarkY, at.w, at.h, key);
    }
    markRect(at);
  }

  void clearText() override { clearPage(skinRect()); }

  // UI thread, while the game thread may select another type.
  int hitTestSystemButton(int32_t x, int32_t y) const override {
    std::lock_guard guard(hitTestLock_);
    if (!normal_.valid() || !normal_.hasAlpha()) return 0;
    int32_t a = x - current_.putX;
    int32_t b = y - current_.putY + normal_.height() / 2;
    if (a < 0 || b < 0 || a >= normal_.width() || b >= normal_.height()) return 0;
    uint8_t value = *normal_.alphaAt(a, b);
    if (value == 0) return 0;
    for (int i = 0; i < 7; ++i)
      if (current_.buttonValues[static_cast<size_t>(i)] == value) return i + 1;
    return 0;
  }

 private:
  static void loadImage(Picture& picture, const std::string& name) {
    picture.release();
    if (!name.empty()) picture.load(name.c_str(), 1);
  }

  static BlitRect intersect(const BlitRect& a, const BlitRect& b) {
    int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    int32_t right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
  }

  BlitRect skinRect() const { return {current_.putX, current_.putY, normal_.width(), normal_.height() / 2}; }

  // The part of the skin's upper half that lies under `area`.
  void drawSkin(const BlitRect& area) {
    if (!screen_ || !normal_.valid()) return;
    BlitRect skin = skinRect();
    int32_t left = std::max({area.x, skin.x, 0}), top = std::max({area.y, skin.y, 0});
    int32_t right = std::min({area.x + area.w, skin.x + skin.w, screen_->width()});
    int32_t bottom = std::min({area.y + area.h, skin.y + skin.h, screen_->height()});
    if (right <= left || bottom <= top) return;
    BlitRect dst{left, top, right - left, bottom - top};
    BlitRect src{left - skin.x, top - skin.y, dst.w, dst.h};
    blit(*screen_, dst, normal_, src, normal_.hasAlpha() ? blt::Alpha : blt::Copy, nullptr);
    markRect(dst);
  }

  // Gives a part of the window back its first look: scene, skin, background.
  void refresh(const BlitRect& area) {
    restoreFromSnapshot(area);
    drawSkin(area);
    fillBackground(area);
  }

  Picture normal_, over_, click_;
  // Held by the hit test and while selectType replaces the placement and the mask it reads.
  mutable std::mutex hitTestLock_;
};

}  // namespace

std::unique_ptr<MessageWindow> makeSkinnedWindow(int32_t screenWidth, int32_t screenHeight) {
  return std::make_unique<SkinnedWindow>(screenWidth, screenHeight);
}
