// Video over the game picture: the handler of message 32774 plays a video file in the main
// window (its frames scaled into the client area, its sound through the mixer), hides the cursor
// while it plays, and ends on PLAY STOP or at the end of the file.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class VideoPlayback;
}

constexpr uint32_t kMsgVideoControl = 32774;

namespace videoop {
constexpr int Open = 0, Close = 1, RealizePalette = 2;
}

// The engine's video: the playing file, under its lock. Its frames and the cursor go to the
// engine's window host.
struct VideoPlayer {
  VideoPlayer();
  ~VideoPlayer();  // stops a playing video and waits for its thread
  std::mutex lock;
  std::unique_ptr<platform::VideoPlayback> playback;
};

// The operations below work on the running engine's video.

// The long parameter of operation 0: the path, handed over to the handler, which frees it (a
// posted message may arrive after the poster's own text has changed).
intptr_t videoPathParameter(const std::string& path);

// The handler of 32774 (UI thread): 0 opens and plays the path of `argument` (made by
// videoPathParameter), 1 stops and closes, 2 does nothing (pictures have no palettes here).
// Result 0, or 1 when the file could not be played.
intptr_t videoControl(uintptr_t operation, intptr_t argument);
// From the game thread: posted to the main window, or run at once when there is none.
void postVideoControl(int operation, intptr_t argument);
bool videoActive();
