// CD audio: a disc's track table and the playing of a range of it through the mixer, either from
// a real drive (digital audio read with libcdio) or from ripped tracks in a folder ("Track02.ogg",
// ".wav", ".flac" ...) for players without a drive. Positions count CD frames (75 a second) from
// the start of the disc, as a drive does: the first track of a pressed disc begins at frame 150.
// Drives are read in cd_drive.cpp; a build without libcdio has cd_drive_unavailable.cpp, which
// finds no drive. Ripped tracks decode through the media files of video.h.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/stream_feed.h"

namespace platform {

constexpr uint32_t kCdFramesPerSecond = 75;
constexpr uint32_t kCdLeadIn = 150;
constexpr uint32_t kCdSamplesPerFrame = 588;  // 44100 / 75 stereo frames

class CdDisc {
 public:
  virtual ~CdDisc();

  int trackCount() const { return static_cast<int>(tracks_.size()); }
  // Tracks count from 1; 0 for a track that does not exist.
  uint32_t trackStart(int track) const;
  uint32_t trackLength(int track) const;
  bool trackIsAudio(int track) const;
  // The frame after the last track (the lead-out).
  uint32_t discEnd() const { return discEnd_; }

  // Plays frames [from, to) (clipped to the disc); `finished` runs on the playing thread once
  // `to` has been heard. False when the range is empty. Not from within `finished`.
  bool play(uint32_t from, uint32_t to, std::function<void()> finished);
  void stop();
  bool playing() const;
  // The frame being heard; after stop, the frame where it stopped.
  uint32_t position() const;
  void setGain(float gain);

 protected:
  struct Track {
    uint32_t start = 0, length = 0;
    bool audio = true;
  };
  std::vector<Track> tracks_;
  uint32_t discEnd_ = kCdLeadIn;
  // Reading for playback, on the playing thread: `seek` to a frame, then sequential reads of
  // 44100 Hz stereo frames; a source fills gaps with silence itself.
  virtual bool seek(uint32_t frame) = 0;
  virtual void read(int16_t* out, uint32_t samples) = 0;

 private:
  uint32_t produce(uint8_t* out, uint32_t bytes);
  mutable std::mutex lock_;
  StreamFeeder feeder_;
  std::shared_ptr<SoundBuffer> buffer_;
  float gain_ = 1.0f;
  uint32_t from_ = 0, to_ = 0;
  uint64_t samplesLeft_ = 0;
  bool sought_ = false;
};

// False in a build without libcdio: then no drive opens.
bool cdDrivesAvailable();
// The disc in a drive (`device` such as "/dev/sr0"; empty: the default drive). Null when there is
// no drive or no disc.
std::unique_ptr<CdDisc> openCdDrive(const std::string& device);
// Says once, through the notices of unavailable.h, which parts this build leaves out that CD
// audio needs (a drive without libcdio, ripped tracks without FFmpeg). For a CD track that could
// not play; nothing when the build has them all.
void explainSilentCd();
// The ripped tracks in `folder`: files named TrackNN with a sound extension, NN from 01 to 99,
// compared case-insensitively. The tracks follow each other as on a disc; a missing number is an
// empty data track. A track that is a link counts only when it leads to a file below `within`
// (the game's folder); empty `within`: below `folder`. Null when the folder holds no track.
std::unique_ptr<CdDisc> openRippedTracks(const std::filesystem::path& folder, const std::filesystem::path& within = {});

// The mounted CD and DVD file systems (ISO 9660, UDF) with their devices and volume labels.
struct MountedDisc {
  std::string device;
  std::filesystem::path mountPoint;
  std::string label;
};
std::vector<MountedDisc> mountedDiscs();

}  // namespace platform
