// Start-up registration of the scene: its tag handlers and what it does for the interpreter
// (SceneControl).
#include <optional>
#include <utility>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/buffers.h"
#include "engine/scene/buttons.h"
#include "engine/scene/effects.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/scene/transitions.h"
#include "engine/scene/window_underlay.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/scene_control.h"

namespace {

class PictureScene : public SceneControl {
 public:
  void copyScreenToBackLayer() override { copyPixels(pictures().BackLayer, pictures().ScreenPicture); }
  void copyScreenToSnapshot() override { copyPixels(pictures().SnapshotPicture, pictures().ScreenPicture); }
  void copyScreenBesideWindowToSnapshot() override { ::copyScreenBesideWindowToSnapshot(); }
  void restoreScreenFromSnapshot() override { ::restoreScreenFromSnapshot(); }
  void saveScreen() override { copyPixels(pictures().SavedScreen, pictures().ScreenPicture); }
  void restoreSavedScreen() override { copyPixels(pictures().ScreenPicture, pictures().SavedScreen); }
  void snapshotToScene() override { copyPixels(pictures().ScenePicture, pictures().SnapshotPicture); }
  void clearScreen() override { pictures().ScreenPicture.clear(); }
  void rebuildScene() override { ::rebuildScene(); }
  bool transitionStep() override {
    const bool background = getCommandCode() == code::BackgroundFade;
    if (background) putBackFrameUnderWindow();
    engine().transitions.step();
    if (background) keepFrameUnderWindow(engine().transitions.running());
    return true;
  }
  bool effectActive() override { return ::effectActive(); }
  void drawEffectFrame() override { ::drawEffectFrame(); }
  void finishEffectFrame() override { ::finishEffectFrame(); }
  void present(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    FlashGuard& guard = engine().effects.flashGuard;
    if (engine().config.safeFlashes) {
      guard.present(pictures().ScreenPicture, {left, top, right, bottom});
      return;
    }
    if (guard.active()) {
      // The mode was turned off: what the guard held back comes at once.
      guard.reset();
      left = top = 0;
      right = pictures().ScreenPicture.width();
      bottom = pictures().ScreenPicture.height();
    }
    presentRegion(pictures().ScreenPicture, left, top, right, bottom);
  }
  // Also once after the mode was turned off, so that what the guard held back comes at once.
  bool presentPending() override {
    const FlashGuard& guard = engine().effects.flashGuard;
    return guard.fading() || (guard.active() && !engine().config.safeFlashes);
  }
  bool runClickedButton(bool afterPageStep) override {
    std::optional<bool> click;
    // The click that ended the page is gone from the input, but it is the buttons' too.
    if (afterPageStep) click = std::exchange(engine().pageWait.endedByClick, false);
    int32_t clicked = pollButtons(engine(), click);
    return clicked != 0 && followButtonLink(engine(), clicked - 1);
  }

 private:
  static ScreenPictures& pictures() { return engine().pictures; }
};
PictureScene pictureScene;  // holds nothing: one serves every engine

}  // namespace

void registerSceneTags() {
  installTagHandlers(TagGroup::Scene);

  // pictureScene has static storage, so it outlives this call.
  engine().sceneControl.install(pictureScene);
}
