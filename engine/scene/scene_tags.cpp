// Start-up registration of the scene: its tag handlers and the interpreter hooks it answers.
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

void resetScene() {
  cancelTransition();
  resetEffects();
  resetSprites();
  setCurrentBackgroundName("");
}

void registerSceneTags() {
  setTagHandler(code::Background, backgroundTag);
  setTagHandler(code::BgLoad, bgLoadTag);
  setTagHandler(code::BgCopy, bgCopyTag);
  setTagHandler(code::MakeBuf, makeBufTag);
  setTagHandler(code::EraseBuf, eraseBufTag);
  setTagHandler(code::Char, charTag);
  setTagHandler(code::CharAlias, charAliasTag);
  setTagHandler(code::Flash, flashTag);
  setTagHandler(code::Kick, kickTag);
  setTagHandler(code::Effect, effectTag);

  gHooks.copyScreenToBackLayer = [] { copyPixels(BackLayer, ScreenPicture); };
  gHooks.copyScreenToSnapshot = [] { copyPixels(SnapshotPicture, ScreenPicture); };
  gHooks.restoreScreenFromSnapshot = restoreScreenFromSnapshot;
  gHooks.clearScreen = [] { ScreenPicture.clear(); };
  gHooks.saveScreen = [] { copyPixels(SavedScreen, ScreenPicture); };
  gHooks.restoreSavedScreen = [] { copyPixels(ScreenPicture, SavedScreen); };
  gHooks.snapshotToScene = [] { copyPixels(ScenePicture, SnapshotPicture); };
  gHooks.rebuildScene = rebuildScene;
  gHooks.transitionStep = transitionStep;
  gHooks.effectActive = effectActive;
  gHooks.drawEffectFrame = drawEffectFrame;
  gHooks.finishEffectFrame = finishEffectFrame;
  gHooks.present = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    presentRegion(ScreenPicture, left, top, right, bottom);
  };
}
