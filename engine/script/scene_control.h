// What the interpreter's loop, dispatcher and mode switch ask of the scene: copies between the
// screen pictures, the running transition and effect, and showing what changed. The scene library
// implements it; calls come from the game thread. Without a scene the null one draws nothing.
#pragma once
#include <cstdint>

class SceneControl {
 public:
  virtual ~SceneControl() = default;
  // Copies between the pictures: the screen into the back layer and into the snapshot, the
  // snapshot back onto the screen, the screen into the saved screen and back, the snapshot into
  // the scene.
  virtual void copyScreenToBackLayer() = 0;
  virtual void copyScreenToSnapshot() = 0;
  // The same, but where the open message window lies the snapshot keeps what is under it.
  virtual void copyScreenBesideWindowToSnapshot() = 0;
  virtual void restoreScreenFromSnapshot() = 0;
  virtual void saveScreen() = 0;
  virtual void restoreSavedScreen() = 0;
  virtual void snapshotToScene() = 0;
  virtual void clearScreen() = 0;
  // The scene drawn again after a module screen.
  virtual void rebuildScene() = 0;
  // The running transition's next step; false when there is nothing to run it, and the caller
  // then ends the step itself.
  virtual bool transitionStep() = 0;
  // A FLASH, KICK or EFFECT runs: each presented frame is drawn, then finished.
  virtual bool effectActive() = 0;
  virtual void drawEffectFrame() = 0;
  virtual void finishEffectFrame() = 0;
  // Shows the bounding box of the update region (corners) on the window, within the view.
  virtual void present(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // A change softened for the safe mode is still on its way to the window: the loop presents
  // again even when nothing changed.
  virtual bool presentPending() = 0;
  // In the waits for the player: the buttons' looks follow the pointer, and a clicked button's
  // link is followed (true then: the script goes on elsewhere). After a page step only the click
  // that ended the page counts: one that came while the page slept is the page's next step's.
  virtual bool runClickedButton(bool afterPageStep) = 0;
};

class NullSceneControl : public SceneControl {
 public:
  void copyScreenToBackLayer() override {}
  void copyScreenToSnapshot() override {}
  void copyScreenBesideWindowToSnapshot() override {}
  void restoreScreenFromSnapshot() override {}
  void saveScreen() override {}
  void restoreSavedScreen() override {}
  void snapshotToScene() override {}
  void clearScreen() override {}
  void rebuildScene() override {}
  bool transitionStep() override { return false; }
  bool effectActive() override { return false; }
  void drawEffectFrame() override {}
  void finishEffectFrame() override {}
  void present(int32_t, int32_t, int32_t, int32_t) override {}
  bool presentPending() override { return false; }
  bool runClickedButton(bool) override { return false; }
};
