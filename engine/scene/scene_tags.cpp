// Start-up registration of the scene: its tag handlers and the interpreter hooks it answers.
#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/buffers.h"
#include "engine/scene/effects.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/scene/transitions.h"
#include "engine/script/hooks.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"

void registerSceneTags() {
  installTagHandlers(TagGroup::Scene);

  gHooks.copyScreenToBackLayer = [] {
    ScreenPictures& p = engine().pictures;
    copyPixels(p.BackLayer, p.ScreenPicture);
  };
  gHooks.copyScreenToSnapshot = [] {
    ScreenPictures& p = engine().pictures;
    copyPixels(p.SnapshotPicture, p.ScreenPicture);
  };
  gHooks.restoreScreenFromSnapshot = restoreScreenFromSnapshot;
  gHooks.clearScreen = [] { engine().pictures.ScreenPicture.clear(); };
  gHooks.saveScreen = [] {
    ScreenPictures& p = engine().pictures;
    copyPixels(p.SavedScreen, p.ScreenPicture);
  };
  gHooks.restoreSavedScreen = [] {
    ScreenPictures& p = engine().pictures;
    copyPixels(p.ScreenPicture, p.SavedScreen);
  };
  gHooks.snapshotToScene = [] {
    ScreenPictures& p = engine().pictures;
    copyPixels(p.ScenePicture, p.SnapshotPicture);
  };
  gHooks.rebuildScene = rebuildScene;
  gHooks.transitionStep = [] { engine().transitions.step(); };
  gHooks.effectActive = effectActive;
  gHooks.drawEffectFrame = drawEffectFrame;
  gHooks.finishEffectFrame = finishEffectFrame;
  gHooks.present = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    presentRegion(engine().pictures.ScreenPicture, left, top, right, bottom);
  };
}
