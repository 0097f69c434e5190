/*
 * Plays at most one video over the game picture. Requests enter through postVideoControl, which
 * prefers the window's message queue, and are carried out by videoControl under the player's lock.
 * The end of the file travels the other way: videoEnded runs on the playback's thread and only
 * posts a close, since closeLocked waits for that thread and would wait on itself if called there.
 */
#include "engine/audio/video_player.h"

#include <memory>
#include <mutex>

#include "engine/audio/sound_manager.h"
#include "engine/engine.h"
#include "platform/video.h"

VideoPlayer::VideoPlayer() = default;

// Without telling the main window: the shell may have gone already.
VideoPlayer::~VideoPlayer() {
  std::lock_guard guard(lock);
  playback.reset();
}

namespace {

// The caller holds the video's lock. With nothing open the window is left alone, so a repeated
// close only clears the flag again.
void closeLocked(VideoPlayer& video) {
  engine().sound.videoPlaying = false;
  if (!video.playback) return;
  video.playback.reset();  // stops and waits for its thread
  engine().windowHost->showVideoFrame(nullptr, 0, 0, 0);
  engine().windowHost->showCursor(true);
}

// At the end of the file (on the video's thread): the UI thread closes it.
void videoEnded() {
  if (!engine().windowHost->post(kMsgVideoControl, videoop::Close, 0))
    engine().sound.videoPlaying = false;  // closed by the next request
}

}  // namespace

intptr_t videoPathParameter(const std::string& path) { return reinterpret_cast<intptr_t>(new std::string(path)); }

intptr_t videoControl(uintptr_t operation, intptr_t argument) {
  VideoPlayer& video = engine().video;
  std::lock_guard guard(video.lock);
  switch (operation) {
    case videoop::Open: {
      // Takes ownership first, so the path is freed on every return below.
      std::unique_ptr<std::string> path(reinterpret_cast<std::string*>(argument));
      closeLocked(video);
      if (!path || path->empty()) return 1;
      video.playback = platform::VideoPlayback::open(*path, engine().config.screenWidth, engine().config.screenHeight);
      if (!video.playback) return 1;
      auto& host = engine().windowHost;
      auto frame = [&host](const uint8_t* bgr, int stride, int w, int h) { host->showVideoFrame(bgr, stride, w, h); };
      if (!video.playback->start(frame, videoEnded)) {
        video.playback.reset();
        return 1;
      }
      host->showCursor(false);
      return 0;
    }
    case videoop::Close: closeLocked(video); return 0;
    default: return 0;
  }
}

void postVideoControl(int operation, intptr_t argument) {
  // A posted argument now belongs to the handler; only after a failed post may it be used here.
  if (engine().windowHost->post(kMsgVideoControl, static_cast<uintptr_t>(operation), argument)) return;
  videoControl(static_cast<uintptr_t>(operation), argument);
}

bool videoActive() {
  VideoPlayer& video = engine().video;
  std::lock_guard guard(video.lock);
  return video.playback && video.playback->active();
}
