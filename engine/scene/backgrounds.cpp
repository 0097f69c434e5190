// The BACKGROUND tag, the current background name and the scene rebuild.
#include "engine/scene/backgrounds.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/picture_limits.h"
#include "engine/scene/colour.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/scene/transitions.h"
#include "engine/scene/window_underlay.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"

namespace {

// A numeric SRC=: the buffer's image becomes the scene. A buffer of another size than the screen
// gives its overlapping top-left part on black; the scene never takes the buffer's size.
void copyBufferToScene(int32_t number) {
  Picture& scene = engine().pictures.ScenePicture;
  const Picture* buffer = externalBuffer(number);
  if (buffer == nullptr) {
    trace(TraceLevel::Warning, "%s", sceneMsg::BufferRange);
    return;
  }
  if (buffer->pixels() == nullptr) return;  // an empty buffer has nothing to show
  ensureScreenSize(scene, 1);
  if (buffer->width() != scene.width() || buffer->height() != scene.height()) scene.clear();
  copyPixels(scene, *buffer);
}

}  // namespace

int loadIntoScreenSized(Picture& picture, const char* name, int record) {
  Picture image;
  if (name == nullptr || *name == 0 || image.load(name, record) == 0 || image.pixels() == nullptr) return 0;
  ensureScreenSize(picture, picture.keepSize());
  if (image.width() != picture.width() || image.height() != picture.height()) picture.clear();
  copyPixels(picture, image);
  return 1;
}

void loadBackground(const std::string& name, int record) {
  Picture& scene = engine().pictures.ScenePicture;
  if (!name.empty() && name[0] == '#') {
    uint32_t colour = 0;
    if (!parseColour(name, colour)) return;  // the scene stays as it is
    scene.create(sceneWidth(), sceneHeight(), 1);
    scene.fill(nullptr, colour);
  } else {
    takePictureMemoryRefusal();
    if (loadIntoScreenSized(scene, name.c_str(), record) == 0) {
      if (takePictureMemoryRefusal())
        trace(TraceLevel::Error, "%s", sceneMsg::NoMemory);
      else
        trace(TraceLevel::Warning, sceneMsg::ImageNotFound, currentScenarioName(), name.c_str());
      scene.create(sceneWidth(), sceneHeight(), 1);
    }
  }
  engine().backgrounds.currentName = name;
}

int32_t backgroundTag(Engine& engine, char* tagText) {
  ScreenPictures& pictures = engine.pictures;
  TransitionParams params = parseTransitionParams(tagText);
  if (skipActive()) params.type = 0;
  const int record = findKey(tagText, "NOLOOK") != nullptr ? 0 : 1;
  const SourceValue source = readSourceValue(tagText, "SRC=");
  switch (source.kind) {
    case SourceValue::Missing:
      loadBackground("#000000", record);
      break;
    case SourceValue::Empty: {
      char text[512];
      std::snprintf(text, sizeof text, sceneMsg::SourceNotFound, currentScenarioName());
      reportError(errorCode::MissingResource, text);
      loadBackground("#000000", record);
      break;
    }
    case SourceValue::Number:
      copyBufferToScene(source.number);  // the background name is not remembered
      break;
    case SourceValue::Text:
      loadBackground(source.text, record);
      break;
  }
  // The transition runs on the screen without the message window, which is drawn over each frame.
  const bool underWindow = liftWindowOffScreen();
  engine.transitions.start(params, pictures.ScreenPicture, pictures.ScenePicture, pictures.BackLayer, true);
  if (underWindow) holdFrameUnderWindow();
  setCommandCode(code::BackgroundFade);
  return 1;
}

void rebuildScene() {
  ScreenPictures& pictures = engine().pictures;
  // Before the first BACKGROUND there is no name; the scene is then black.
  const std::string name = engine().backgrounds.currentName;
  loadBackground(name.empty() ? std::string("#000000") : name, 1);
  copyPixels(pictures.BackLayer, pictures.ScenePicture);
  copyPixels(pictures.SavedScreen, pictures.BackLayer);
  pictures.ScenePicture.allocAlphaOpaque();
  recomposeScene();
  const BlitRect all{0, 0, sceneWidth(), sceneHeight()};
  blit(pictures.ScreenPicture, all, pictures.ScenePicture, all, blt::Alpha, &pictures.BackLayer);
  copyPixels(pictures.SnapshotPicture, pictures.ScreenPicture);
  copyPixels(pictures.BackLayer, pictures.SavedScreen);
  markAll();
}
