// CD audio from a real drive: the track table and digital audio read with libcdio.
#include "platform/cd_audio.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

class DriveDisc : public CdDisc {
 public:
  // Playback has to stop first, while the drive handle and the overrides of this class still
  // exist, because the playing thread reads through both.
  ~DriveDisc() override {
    stop();
    if (cdio_) cdio_destroy(cdio_);
  }

  bool load(const std::string& device) {
    cdio_log_set_handler([](cdio_log_level_t, const char*) {});
    cdio_ = cdio_open(device.empty() ? nullptr : device.c_str(), DRIVER_DEVICE);
    if (!cdio_) return false;
    track_t first = cdio_get_first_track_num(cdio_);
    track_t count = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return false;
    lsn_t leadOut = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LSN) return false;
    // Track numbers need not begin at 1: first 3 and count 10 give last 12.
    int last = first + count - 1;
    for (int t = 1; t <= last && t <= 99; ++t) {
      Track track;
      // Numbers below the first track get empty data entries, so track t sits at index t - 1.
      if (t >= first) {
        lsn_t lsn = cdio_get_track_lsn(cdio_, static_cast<track_t>(t));
        lsn_t next = t == last ? leadOut : cdio_get_track_lsn(cdio_, static_cast<track_t>(t + 1));
        if (lsn == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN || next < lsn) return false;
        // libcdio counts sectors from 0 at the start of the first track's area, so sector 0
        // becomes disc frame 150. The length is the distance to the next track, or to the lead-out
        // for the last one.
        track.start = static_cast<uint32_t>(lsn) + kCdLeadIn;
        track.length = static_cast<uint32_t>(next - lsn);
        track.audio = cdio_get_track_format(cdio_, static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO;
      } else {
        track.start = kCdLeadIn;
        track.audio = false;
      }
      tracks_.push_back(track);
    }
    discEnd_ = static_cast<uint32_t>(leadOut) + kCdLeadIn;
    return true;
  }

 protected:
  bool seek(uint32_t frame) override {
    // Undoes the offset added in load: frame 150 is sector 0, and frames inside the lead-in clamp
    // to it rather than wrapping below zero.
    sector_ = frame >= kCdLeadIn ? frame - kCdLeadIn : 0;
    // Emptying the block makes the next read fetch from the new sector instead of playing leftover
    // samples.
    held_ = used_ = 0;
    return true;
  }

  void read(int16_t* out, uint32_t samples) override {
    while (samples > 0) {
      if (used_ >= held_) {
        uint32_t count = kSectors;
        // CD digital audio is little-endian 16-bit stereo, the mixer's own format.
        if (cdio_read_audio_sectors(cdio_, block_, static_cast<lsn_t>(sector_), count) != DRIVER_OP_SUCCESS)
          std::memset(block_, 0, sizeof block_);  // unreadable sectors play as silence
        // The position moves on after a failed read too, so silence takes the time of the lost
        // sectors. One refill is 25 * 588 = 14700 stereo frames, a third of a second.
        sector_ += count;
        held_ = count * kCdSamplesPerFrame;
        used_ = 0;
      }
      uint32_t n = std::min(samples, held_ - used_);
      // Counts here are stereo frames: 4 bytes each in the block, but two int16_t steps in the
      // output.
      std::memcpy(out, block_ + used_ * 4u, n * 4u);
      out += 2 * n;
      samples -= n;
      used_ += n;
    }
  }

 private:
  static constexpr uint32_t kSectors = 25;
  CdIo_t* cdio_ = nullptr;
  uint32_t sector_ = 0, held_ = 0, used_ = 0;
  uint8_t block_[kSectors * CDIO_CD_FRAMESIZE_RAW];
};

}  // namespace

bool cdDrivesAvailable() { return true; }

std::unique_ptr<CdDisc> openCdDrive(const std::string& device) {
  auto disc = std::make_unique<DriveDisc>();
  if (!disc->load(device)) return nullptr;
  return disc;
}

}  // namespace platform
