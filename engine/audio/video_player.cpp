#include "engine/audio/video_player.h"

#include <memory>
#include <mutex>

#include "engine/audio/sound_manager.h"
#include "engine/script/hooks.h"
#include "engine/engine.h"
#include "platform/video.h"

VideoPlayer::VideoPlayer() = default;

// Without the sinks: the shell that installed them may be gone already.
VideoPlayer::~VideoPlayer() {
  std::lock_guard guard(lock);
  playback.reset();
}

namespace {

void showCursor(const VideoPlayer& video, bool shown) {
  if (video.sinks.showCursor) video.sinks.showCursor(shown);
}

void closeLocked(VideoPlayer& video) {
  engine().sound.videoPlaying = false;
  if (!video.playback) return;
  video.playback.reset();  // stops and waits for its thread
  if (video.sinks.frame) video.sinks.frame(nullptr, 0, 0, 0);
  showCursor(video, true);
}

// At the end of the file (on the video's thread): the UI thread closes it.
void videoEnded() {
  if (gHooks.postToMainWindow) gHooks.postToMainWindow(kMsgVideoControl, videoop::Close, 0);
  else engine().sound.videoPlaying = false;  // closed by the next request
}

}  // namespace

void setVideoSinks(const VideoSinks& sinks) {
  VideoPlayer& video = engine().video;
  std::lock_guard guard(video.lock);
  video.sinks = sinks;
}

intptr_t videoPathParameter(const std::string& path) { return reinterpret_cast<intptr_t>(new std::string(path)); }

intptr_t videoControl(uintptr_t operation, intptr_t argument) {
  VideoPlayer& video = engine().video;
  std::lock_guard guard(video.lock);
  switch (operation) {
    case videoop::Open: {
      std::unique_ptr<std::string> path(reinterpret_cast<std::string*>(argument));
      closeLocked(video);
      if (!path || path->empty()) return 1;
      video.playback = platform::VideoPlayback::open(*path, engine().config.screenWidth, engine().config.screenHeight);
      if (!video.playback) return 1;
      auto sink = video.sinks.frame;
      auto frame = [sink](const uint8_t* bgr, int stride, int w, int h) { if (sink) sink(bgr, stride, w, h); };
      if (!video.playback->start(frame, videoEnded)) {
        video.playback.reset();
        return 1;
      }
      showCursor(video, false);
      return 0;
    }
    case videoop::Close: closeLocked(video); return 0;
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
  VideoPlayer& video = engine().video;
  std::lock_guard guard(video.lock);
  return video.playback && video.playback->active();
}
