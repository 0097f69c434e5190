#include "engine/shell/engine_setup.h"

#include <cstdio>
#include <vector>

#include "engine/engine.h"
#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/sound_device.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/waits.h"
#include "engine/engine.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/module_links.h"
#include "engine/shell/readable_window.h"
#include "engine/core/report.h"
#include "engine/shell/user_settings.h"
#include "engine/shell/shell_ui.h"
#include "engine/shell/window_procedure.h"
#include "engine/script/input_events.h"
#include "engine/storage/resources.h"
#include "platform/audio_device.h"
#include "platform/sjis.h"

namespace {

bool lookupImage(const char* name, void* context, int record, std::vector<uint8_t>& out) {
  auto block = readResourceBlock(name, static_cast<ResourceKind>(reinterpret_cast<intptr_t>(context)), record != 0);
  if (!block) return false;
  out.assign(block->bytes.begin(), block->bytes.begin() + static_cast<long>(block->size));
  return true;
}

// The composed frame goes to the main window while there is one.
class MainWindowTarget : public PresentTarget {
 public:
  void present(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y, int32_t w,
               int32_t h) override {
    platform::MainWindow* window = mainWindow();
    if (!window) return;
    // The game thread's frame tells where its message window is; a repaint shows the same frame.
    if (!onUiThread()) window->setMagnifiedArea(readableWindowArea());
    window->present(pixels, stride, width, height, x, y, w, h);
  }
  void setFullScreen(bool on) override { requestDisplaySwitch(on); }
};
MainWindowTarget mainWindowTarget;  // holds nothing: the library's state is process-wide anyway

void setUpGraphics(bool vectorBlend) {
  // MMXCPU=0 turns the vector row blend off; it is used only when the processor has it.
  initLibrary(vectorBlend, engine().config.screenWidth, engine().config.screenHeight);
  setImageLookup(lookupImage, reinterpret_cast<void*>(intptr_t{resourceKind::Image}), engine().config.installFolder.string());
  setPresentTarget(&mainWindowTarget);
}

// How the game thread, the sound threads and the module reach the UI thread: messages, the
// display, the menus and the system buttons' commands. The module's screens have no part in the
// shell yet: they answer as the null host does.
class MainWindowHost : public NullWindowHost {
 public:
  bool post(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    engine().mainWindowQueue.post({message, wparam, lparam});
    return true;
  }
  std::optional<intptr_t> send(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    // A send from the UI thread itself runs the window procedure at once, as a window system does.
    if (onUiThread()) {
      intptr_t reply = 0;
      handleMainWindowMessage({message, wparam, lparam}, reply);
      return reply;
    }
    return engine().mainWindowQueue.send({message, wparam, lparam}, 0);
  }
  void playerWaitBegan() override { wakeMainWindow(); }
  bool fullScreen() override { return displayFullScreen(); }
  // Either switch leaves the main window focused.
  void setFullScreen(bool on) override { requestDisplaySwitch(on); }
  void captionChanged() override { engine().mainWindowQueue.post({wm::CaptionChanged, 0, 0}); }
  void moduleScreenEntered() override { sendScreenTextSurface(); }
  // The window procedure turns the pointer's clicks into input; a glide moves the window's pointer,
  // which only the UI thread may do: other threads post the move.
  void warpPointer(int32_t x, int32_t y) override {
    if (!onUiThread()) {
      engine().mainWindowQueue.post({wm::PointerWarp, static_cast<uintptr_t>(x), y});
    } else if (platform::MainWindow* window = mainWindow()) {
      window->warpPointer(x, y);
    }
  }
  bool clickPointer() override {
    engine().mainWindowQueue.post({wm::PointerClick, 0, 0});
    return true;
  }
  // A video's frames are shown over the game picture; when it ends the game picture comes back.
  void showVideoFrame(const uint8_t* bgr, int stride, int width, int height) override {
    platform::MainWindow* window = mainWindow();
    if (!window) return;
    if (bgr) {
      window->present(bgr, stride, width, height, 0, 0, width, height);
    } else {
      // The UI thread closes the video: the game thread shows its picture again.
      askWholeScreenPresent();
      requestRedraw(1);
    }
  }
  void showCursor(bool shown) override {
    if (platform::MainWindow* window = mainWindow()) window->showCursor(shown);
  }
  int menuMode() override { return shellMenuMode(); }
  void setMenuMode(int mode) override { setShellMenuMode(mode); }
  bool setMenuItemsEnabled(bool enabled) override { return setShellMenuItemsEnabled(enabled); }
  void setSystemItemsEnabled(bool enabled) override { setShellSystemItemsEnabled(enabled); }
  // The skinned window's system buttons come from a click, on the UI thread.
  void systemMenu() override { systemMenuFromUi(); }
  void quickSave() override { quickSaveFromUi(); }
  // Its confirmation is a dialog: it runs from the UI thread's loop, not inside the click's dispatch.
  void quickLoad() override { engine().mainWindowQueue.post({wm::Command, menucmd::QuickLoad, 0}); }
  void hideWindow() override {
    platform::WindowEvent release;
    release.type = platform::WindowEvent::MouseUp;
    release.button = 2;
    engine().input.pointerPosition(release.x, release.y);
    hideMessageWindowFromUi(release);
  }
};
MainWindowHost mainWindowHost;  // holds nothing: one serves every engine

// The sound device, the codecs, the game disc and the volumes. False when start-up must fail.
bool setUpSound(const std::string& audioOut) {
  if (!audioOut.empty() && !platform::setAudioOutputFile(audioOut))
    std::fprintf(stderr, "nvq: cannot write the sound output to %s\n", audioOut.c_str());
  if (!initSound(2, 44100, 16)) {
    reportError(errorCode::InternalError, audiomsg::DeviceInitFailed);
    return false;
  }
  if (!checkAudioCodecs()) {
    reportError(errorCode::NoAudioCodec, "");
    return false;
  }
  openGameDisc(engine().extension.cdName);
  const UserSettings& s = engine().userSettings;
  engine().sound.cdPlaySetting = s.cdPlay;
  setMusicVolume(static_cast<int>(s.bgmVol));
  setEffectVolume(static_cast<int>(s.effectVol));
  setVoiceVolume(static_cast<int>(s.talkVol));
  return true;
}

// The message window of the kind MSGWND= chose; without the key a built-in one, after error 1.
void createWindowOfTheGame() {
  const ExtensionSettings& extension = engine().extension;
  if (extension.messageWindowKind < 0)
    reportError(errorCode::Fatal, platform::utf8ToSjis("拡張設定ファイルのウィンドウ種別定義がありません"));
  createMessageWindow(extension.messageWindowKind == 1);
  engine().messageWindow->setBreakLists({extension.noLineHead, extension.noLineFuta, extension.talkStartChar});
}

}  // namespace

bool setUpSubsystems(bool vectorBlend, const std::string& audioOut) {
  setUpGraphics(vectorBlend);
  engine().windowHost.install(mainWindowHost);
  if (!setUpSound(audioOut)) return false;
  createEnginePictures();
  createWindowOfTheGame();
  buildTagTable();
  registerScriptTags();
  registerSceneTags();
  registerMessageTags();
  registerAudioTags();
  return true;
}

void shutDownSubsystems() {
  UserSettings& settings = engine().userSettings;
  settings.cdPlay = engine().sound.cdPlaySetting;
  settings.bgmVol = static_cast<uint32_t>(getMusicVolume());
  settings.effectVol = static_cast<uint32_t>(getEffectVolume());
  settings.talkVol = static_cast<uint32_t>(getVoiceVolume());
  shutdownSound();
}
