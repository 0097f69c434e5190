// Media files through FFmpeg: the sound of a file decoded to the mixer's format (the CD player's
// ripped tracks), and video playback whose pictures are handed over as BGR24 frames of the game
// screen's size and whose sound goes through the mixer. A build without FFmpeg has stand-ins
// whose files never open (video_unavailable.cpp).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace platform {

// False in a build without FFmpeg.
bool mediaFilesAvailable();

// The sound of a media file (Ogg, WAVE, FLAC, MP3 ...) as 44100 Hz stereo 16-bit frames.
class MediaAudioFile {
 public:
  // Null when the file has no sound stream that decodes.
  static std::unique_ptr<MediaAudioFile> open(const std::filesystem::path& path);
  ~MediaAudioFile();
  // The length in 44100 Hz frames, as the container states it (0 when it does not say).
  uint64_t lengthFrames() const;
  // Moves the read position to `frame` (counted from the start). False when the file cannot seek.
  bool seekFrame(uint64_t frame);
  // Reads up to `frames` frames into `out` (interleaved left, right); 0 at the end.
  uint32_t read(int16_t* out, uint32_t frames);

  struct State;

 private:
  MediaAudioFile() = default;
  std::unique_ptr<State> state_;
};

// A video shown over the game picture.
class VideoPlayback {
 public:
  using FrameSink = std::function<void(const uint8_t* bgr, int stride, int width, int height)>;

  // Opens `path` to be shown in a `width` × `height` picture (the game screen): each frame is
  // scaled into it with its aspect kept, centred on black. Null when there is no video stream.
  static std::unique_ptr<VideoPlayback> open(const std::filesystem::path& path, int width, int height);
  ~VideoPlayback();  // stops

  // Starts the playback thread: `frame` gets each picture when it is due (the pixels are valid
  // during the call), the sound plays through the mixer, and `ended` runs once on that thread
  // after the last picture and sound. False when the thread cannot start.
  bool start(FrameSink frame, std::function<void()> ended);
  // Ends the playback and waits for its thread; `ended` is not called. Not from the sinks.
  void stop();
  bool active() const;

  struct State;

 private:
  VideoPlayback() = default;
  std::unique_ptr<State> state_;
};

}  // namespace platform
