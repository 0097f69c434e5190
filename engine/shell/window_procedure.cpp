#include "engine/shell/window_procedure.h"

#include <atomic>
#include <thread>

#include "engine/audio/cd_player.h"
#include "engine/audio/video_player.h"
#include "engine/script/input.h"
#include "engine/script/input_events.h"
#include "engine/engine.h"
#include "platform/sjis.h"

namespace {

// The main window binding: the platform window the running engine is given and the thread that
// drives it. Process-wide by nature: a process has one main window and one UI thread, and the
// graphics library's present target (process-wide like the library) and the queue's wake hook (a
// plain function pointer) reach the window without an engine.
struct MainWindowBinding {
  std::atomic<platform::MainWindow*> window{nullptr};
  std::thread::id uiThread;  // set before any other engine thread starts
};
MainWindowBinding binding;

}  // namespace

void setMainWindow(platform::MainWindow* mainWindow) {
  binding.uiThread = std::this_thread::get_id();
  binding.window.store(mainWindow);
}

platform::MainWindow* mainWindow() { return binding.window.load(); }
bool onUiThread() { return std::this_thread::get_id() == binding.uiThread; }

void wakeMainWindow() {
  if (platform::MainWindow* w = binding.window.load()) w->wake();
}

bool handleWindowEvent(const platform::WindowEvent& event) {
  if (event.type == platform::WindowEvent::CloseRequest) return true;
  if (event.type == platform::WindowEvent::MouseMove || event.type == platform::WindowEvent::MouseDown ||
      event.type == platform::WindowEvent::MouseUp) {
    engine().input.setPointerPosition(event.x, event.y);
    // A choice highlights the row under the pointer: let a waiting choice see the move at once.
    if (event.type == platform::WindowEvent::MouseMove) engine().input.wakeWaiters();
  }
  applyWindowEvent(event);
  return false;
}

bool handleMainWindowMessage(const platform::Message& message, intptr_t& reply) {
  reply = 0;
  switch (message.id) {
    case wm::EndRequest:
      return true;
    case wm::PointerClick: {
      platform::WindowEvent event;
      engine().input.pointerPosition(event.x, event.y);
      event.button = 1;
      event.type = platform::WindowEvent::MouseDown;
      handleWindowEvent(event);
      event.type = platform::WindowEvent::MouseUp;
      handleWindowEvent(event);
      return false;
    }
    case wm::PointerWarp:
      if (platform::MainWindow* w = binding.window.load())
        w->warpPointer(static_cast<int32_t>(message.wparam), static_cast<int32_t>(message.lparam));
      return false;
    case wm::CaptionChanged:
      if (platform::MainWindow* w = binding.window.load()) {
        std::string caption = engine().system.caption(engine().config.gameTitle);
        w->setTitle(platform::sjisToUtf8(caption));
        engine().runLog.write("C", caption);
      }
      return false;
    case wm::CdControl:
      reply = cdControl(message.wparam, message.lparam);
      return false;
    case wm::MediaControl:
      reply = videoControl(message.wparam, message.lparam);
      return false;
    case wm::MciNotify:
      onMciNotify(message.wparam, message.lparam);
      return false;
    default:
      // Messages whose subsystems are not connected yet (dialogs) are answered with 0.
      return false;
  }
}
