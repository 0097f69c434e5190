#include "engine/audio/video_player.h"

#include <memory>
#include <mutex>

#include "engine/audio/sound_manager.h"
#include "engine/script/hooks.h"
#include "engine/engine.h"
#include "platform/video.h"

namespace {

std::mutex gVideoLock;
std::unique_ptr<platform::VideoPlayback> gVideo;
VideoSinks gSinks;

void showCursor(bool shown) {
  if (gSinks.showCursor) gSinks.showCursor(shown);
}

void closeLocked() {
  gSound.videoPlaying = false;
  if (!gVideo) return;
  gVideo.reset();  // stops and waits for its thread
  if (gSinks.frame) gSinks.frame(nullptr, 0, 0, 0);
  showCursor(true);
}

// At the end of the file (on the video's thread): the UI thread closes it.
void videoEnded() {
  if (gHooks.postToMainWindow) gHooks.postToMainWindow(kMsgVideoControl, videoop::Close, 0);
  else gSound.videoPlaying = false;  // closed by the next request
}

}  // namespace

void setVideoSinks(const VideoSinks& sinks) {
  std::lock_guard guard(gVideoLock);
  gSinks = sinks;
}

intptr_t videoPathParameter(const std::string& path) { return reinterpret_cast<intptr_t>(new std::string(path)); }

intptr_t videoControl(uintptr_t operation, intptr_t argument) {
  std::lock_guard guard(gVideoLock);
  switch (operation) {
    case videoop::Open: {
      std::unique_ptr<std::string> path(reinterpret_cast<std::string*>(argument));
      closeLocked();
      if (!path || path->empty()) return 1;
      gVideo = platform::VideoPlayback::open(*path, engine().config.screenWidth, engine().config.screenHeight);
      if (!gVideo) return 1;
      auto sink = gSinks.frame;
      if (!gVideo->start([sink](const uint8_t* bgr, int stride, int w, int h) { if (sink) sink(bgr, stride, w, h); },
                         videoEnded)) {
        gVideo.reset();
        return 1;
      }
      showCursor(false);
      return 0;
    }
    case videoop::Close: closeLocked(); return 0;
    default: return 0;
  }
}

void postVideoControl(int operation, intptr_t argument) {
  if (gHooks.postToMainWindow) {
    gHooks.postToMainWindow(kMsgVideoControl, static_cast<uintptr_t>(operation), argument);
    return;
  }
  videoControl(static_cast<uintptr_t>(operation), argument);
}

bool videoActive() {
  std::lock_guard guard(gVideoLock);
  return gVideo && gVideo->active();
}
