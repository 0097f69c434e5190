#include "engine/audio/cd_player.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/audio/sound_manager.h"
#include "engine/script/hooks.h"
#include "engine/shell/config.h"
#include "platform/cd_audio.h"
#include "platform/files.h"
#include "platform/mixer.h"

CdPlayer gCd;

namespace {

std::mutex gCdLock;  // the UI thread and, without a main window, the game thread
std::unique_ptr<platform::CdDisc> gDisc;
std::filesystem::path gTracksFolder;
bool gDiscFound = false;
std::atomic<uint32_t> gPlaySerial{0};
std::mutex gNoticeLock;
std::deque<std::pair<uintptr_t, intptr_t>> gNotices;

constexpr int kDeviceId = 1;

// Open errors.
constexpr int kOpenFailed = 1, kNoTracks = 2;
// Play errors.
constexpr int kNotOpen = 1, kNoSuchTrack = 2, kPlayFailed = 3;

std::filesystem::path tracksFolder() {
  if (!gTracksFolder.empty()) return gTracksFolder;
  auto found = platform::resolveGamePath(gConfig.installFolder, "CD");
  return found ? *found : std::filesystem::path();
}

// Ripped tracks win over a drive: they are what a player without the disc has.
std::unique_ptr<platform::CdDisc> openDisc(const std::string& drive) {
  std::filesystem::path folder = tracksFolder();
  if (!folder.empty()) {
    if (auto disc = platform::openRippedTracks(folder)) return disc;
  }
  return platform::openCdDrive(drive);
}

void closeLocked() {
  gDisc.reset();
  gCd = CdPlayer{};
}

int openLocked(std::string drive) {  // a copy: closing resets gCd.drive
  closeLocked();
  // As with the drive's own driver, a failed open is tried once more.
  gDisc = openDisc(drive);
  if (!gDisc) gDisc = openDisc(drive);
  if (!gDisc) return kOpenFailed;
  if (gDisc->trackCount() == 0) {
    closeLocked();
    return kNoTracks;
  }
  gCd.deviceId = kDeviceId;
  gCd.open = true;
  gCd.drive = drive;
  gCd.trackCount = std::min(gDisc->trackCount(), 99);
  gCd.totalLength = packMsf(gDisc->discEnd() - platform::kCdLeadIn);
  for (int t = 1; t <= gCd.trackCount; ++t) {
    gCd.trackStart[t] = packMsf(gDisc->trackStart(t));
    gCd.trackLength[t] = packMsf(gDisc->trackLength(t));
  }
  return 0;
}

float musicGain() { return platform::levelGain(gSound.musicVolume.load() * 128 / 100); }

// The completion of a range comes back as the notify message, like the drive's own notice. A
// range that was stopped or replaced gives none.
void rangeFinished(uint32_t serial) {
  if (serial != gPlaySerial.load()) return;
  if (gHooks.postToMainWindow) {
    gHooks.postToMainWindow(kMsgMciNotify, kMciNotifySuccessful, kDeviceId);
    return;
  }
  std::lock_guard guard(gNoticeLock);
  gNotices.emplace_back(kMciNotifySuccessful, kDeviceId);
}

// Plays packed positions [from, to); to = kToEnd plays to the end of the disc.
bool playLocked(uint32_t from, uint32_t to) {
  if (!gDisc) return false;
  uint32_t serial = ++gPlaySerial;
  uint32_t end = to == CdPlayer::kToEnd ? gDisc->discEnd() : unpackMsf(to);
  gDisc->setGain(musicGain());
  if (!gDisc->play(unpackMsf(from), end, [serial] { rangeFinished(serial); })) return false;
  gCd.playing = true;
  return true;
}

int playTrackLocked(int track) {
  if (!gCd.open && openLocked(gCd.drive) != 0) return kNotOpen;
  if (track < 1 || track > gCd.trackCount) return kNoSuchTrack;
  uint32_t from = gCd.trackStart[track];
  // Up to the next track's start with its frames dropped, or to the end of the disc.
  uint32_t to = track < gCd.trackCount ? (gCd.trackStart[track + 1] & 0xffffu) : CdPlayer::kToEnd;
  gCd.loopStart = from;
  gCd.loopEnd = to;
  return playLocked(from, to) ? 0 : kPlayFailed;
}

// Seconds into the current track. The offsets are added as whole seconds with the carry into
// the minutes, so that every offset within the track names a real position.
uint32_t trackOffset(int track, uint32_t seconds) {
  return packMsf(unpackMsf(gCd.trackStart[track]) + seconds * platform::kCdFramesPerSecond);
}

int playRangeLocked(int track, uint32_t startSeconds, uint32_t endSeconds) {
  if (!gCd.open && openLocked(gCd.drive) != 0) return kNotOpen;
  if (track < 1 || track > gCd.trackCount) return kNoSuchTrack;
  gCd.loopStart = trackOffset(track, startSeconds);
  gCd.loopEnd = trackOffset(track, endSeconds);
  return playLocked(gCd.loopStart, gCd.loopEnd) ? 0 : kPlayFailed;
}

uint32_t positionLocked() { return gDisc ? packMsf(gDisc->position()) : 0; }

}  // namespace

uint32_t packMsf(uint32_t frames) {
  uint32_t m = frames / (60 * platform::kCdFramesPerSecond);
  uint32_t s = frames / platform::kCdFramesPerSecond % 60;
  uint32_t f = frames % platform::kCdFramesPerSecond;
  return (m & 0xff) | s << 8 | f << 16;
}

uint32_t unpackMsf(uint32_t packed) {
  uint32_t m = packed & 0xff, s = (packed >> 8) & 0xff, f = (packed >> 16) & 0xff;
  return (m * 60 + s) * platform::kCdFramesPerSecond + f;
}

uintptr_t cdPlayRequest(int track, bool loop) {
  uintptr_t number = track >= 0 && track <= 0xff ? static_cast<uintptr_t>(track) : 0;  // 0: no such track
  return static_cast<uintptr_t>(cdop::Play) | number << 8 | (loop ? uintptr_t{1} << 16 : 0);
}

// Results: open 0 or 1 to 2 (cannot open, no tracks); play 0, 1 (cannot open), 2 (no such
// track), 3 (cannot play); position the packed position; the rest 0.

intptr_t cdControl(uintptr_t request, intptr_t argument) {
  std::lock_guard guard(gCdLock);
  switch (request & 0xff) {
    case cdop::Open: return openLocked(gCd.drive);
    case cdop::Close: closeLocked(); return 0;
    case cdop::Play: {
      if (!gCd.open && openLocked(gCd.drive) != 0) return kNotOpen;
      int track = static_cast<int>((request >> 8) & 0xff);
      gCd.loop = (request >> 16 & 1) != 0;
      if (argument == 0) return playTrackLocked(track);
      uint32_t a = static_cast<uint32_t>(argument);
      return playRangeLocked(track, a & 0xffff, a >> 16);
    }
    case cdop::Stop:
      ++gPlaySerial;
      if (gDisc) gDisc->stop();
      gCd.playing = false;
      return 0;
    case cdop::Pause:
      if (gCd.playing && gDisc) {
        gCd.savedPosition = positionLocked();
        ++gCd.pauseCount;
        ++gPlaySerial;
        gDisc->stop();
        gCd.playing = false;
      }
      return 0;
    case cdop::Resume:
      if (gCd.pauseCount > 0) {
        gCd.pauseCount = 0;
        playLocked(gCd.savedPosition, gCd.loopEnd);
      }
      return 0;
    case cdop::Position: return static_cast<intptr_t>(positionLocked());
    default: return 0;
  }
}

intptr_t sendCdControl(uintptr_t request, intptr_t argument) {
  if (gHooks.sendToMainWindow) return gHooks.sendToMainWindow(kMsgCdControl, request, argument);
  return cdControl(request, argument);
}

void postCdControl(uintptr_t request, intptr_t argument) {
  if (gHooks.postToMainWindow) {
    gHooks.postToMainWindow(kMsgCdControl, request, argument);
    return;
  }
  cdControl(request, argument);
}

int cdTrackCount() {
  std::lock_guard guard(gCdLock);
  return gCd.trackCount;
}

uint32_t cdTrackStart(int track) {
  std::lock_guard guard(gCdLock);
  return track >= 1 && track <= gCd.trackCount ? gCd.trackStart[static_cast<size_t>(track)] : 0;
}

bool onMciNotify(uintptr_t flags, intptr_t device) {
  std::lock_guard guard(gCdLock);
  if (device != gCd.deviceId || gCd.deviceId < 0) return false;
  if (flags != kMciNotifySuccessful) return true;
  if (gCd.loop && gCd.playing) {
    playLocked(gCd.loopStart, gCd.loopEnd);
  } else {
    gCd.playing = false;
  }
  return true;
}

bool takeMciNotice(uintptr_t& flags, intptr_t& device) {
  std::lock_guard guard(gNoticeLock);
  if (gNotices.empty()) return false;
  std::tie(flags, device) = gNotices.front();
  gNotices.pop_front();
  return true;
}

int openGameDisc(const std::string& discName) {
  std::string drive;
  gDiscFound = false;
  if (!discName.empty()) {
    for (const auto& disc : platform::mountedDiscs()) {
      if (disc.label == discName) {
        drive = disc.device;
        gDiscFound = true;
        break;
      }
    }
  }
  std::lock_guard guard(gCdLock);
  gCd.drive = drive;
  openLocked(drive);
  return gDiscFound ? 1 : 0;
}

bool gameDiscFound() { return gDiscFound; }

void setCdTracksFolder(const std::filesystem::path& folder) {
  std::lock_guard guard(gCdLock);
  gTracksFolder = folder;
}
