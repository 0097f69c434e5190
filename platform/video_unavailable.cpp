// Media files and video in a build without FFmpeg: nothing opens. The first video says why, and
// the engine goes on as with a missing file: the video ends at once. Ripped CD tracks then hold
// no sound; the CD player says why when a track is asked for (explainSilentCd).
#include "platform/video.h"
#include "platform/unavailable.h"

namespace platform {

bool mediaFilesAvailable() { return false; }

struct MediaAudioFile::State {};

std::unique_ptr<MediaAudioFile> MediaAudioFile::open(const std::filesystem::path&) { return nullptr; }

// No file or video exists, so these are never reached; they complete the classes.
MediaAudioFile::~MediaAudioFile() = default;
uint64_t MediaAudioFile::lengthFrames() const { return 0; }
bool MediaAudioFile::seekFrame(uint64_t) { return false; }
uint32_t MediaAudioFile::read(int16_t*, uint32_t) { return 0; }

struct VideoPlayback::State {};

std::unique_ptr<VideoPlayback> VideoPlayback::open(const std::filesystem::path&, int, int) {
  noteUnavailable("video", "video: not available in this build (built without FFmpeg); videos end at once");
  return nullptr;
}

VideoPlayback::~VideoPlayback() = default;
bool VideoPlayback::start(FrameSink, std::function<void()>) { return false; }
void VideoPlayback::stop() {}
bool VideoPlayback::active() const { return false; }

}  // namespace platform
