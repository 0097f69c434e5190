#include "engine/audio/cd_player.h"

#include <algorithm>
#include <tuple>

#include "engine/audio/sound_manager.h"
#include "engine/engine.h"
#include "platform/cd_audio.h"
#include "platform/files.h"
#include "platform/mixer.h"

CdPlayer::CdPlayer() = default;

CdPlayer::~CdPlayer() {
  ++playSerial;
  disc.reset();
}

namespace {

constexpr int kDeviceId = 1;

// Open errors.
constexpr int kOpenFailed = 1, kNoTracks = 2;
// Play errors.
constexpr int kNotOpen = 1, kNoSuchTrack = 2, kPlayFailed = 3;

std::filesystem::path tracksFolder(const CdPlayer& cd) {
  if (!cd.tracksFolder.empty()) return cd.tracksFolder;
  auto found = platform::resolveGamePath(engine().config.installFolder, "CD");
  return found ? *found : std::filesystem::path();
}

// Ripped tracks win over a drive: they are what a player without the disc has.
std::unique_ptr<platform::CdDisc> openDisc(const CdPlayer& cd, const std::string& drive) {
  std::filesystem::path folder = tracksFolder(cd);
  if (!folder.empty()) {
    if (auto disc = platform::openRippedTracks(folder, engine().config.installFolder)) return disc;
  }
  return platform::openCdDrive(drive);
}

void closeLocked(CdPlayer& cd) {
  cd.disc.reset();
  cd.status = CdStatus{};
}

int openLocked(CdPlayer& cd, std::string drive) {  // a copy: closing resets the status's drive
  closeLocked(cd);
  // As with the drive's own driver, a failed open is tried once more.
  cd.disc = openDisc(cd, drive);
  if (!cd.disc) cd.disc = openDisc(cd, drive);
  if (!cd.disc) return kOpenFailed;
  if (cd.disc->trackCount() == 0) {
    closeLocked(cd);
    return kNoTracks;
  }
  CdStatus& st = cd.status;
  st.deviceId = kDeviceId;
  st.open = true;
  st.drive = drive;
  st.trackCount = std::min(cd.disc->trackCount(), 99);
  st.totalLength = packMsf(cd.disc->discEnd() - platform::kCdLeadIn);
  for (int t = 1; t <= st.trackCount; ++t) {
    st.trackStart[t] = packMsf(cd.disc->trackStart(t));
    st.trackLength[t] = packMsf(cd.disc->trackLength(t));
  }
  return 0;
}

float musicGain() { return platform::levelGain(engine().sound.musicVolume.load() * 128 / 100); }

// The completion of a range comes back as the notify message, like the drive's own notice. A
// range that was stopped or replaced gives none. On the disc's playing thread.
void rangeFinished(CdPlayer& cd, uint32_t serial) {
  if (serial != cd.playSerial.load()) return;
  if (engine().windowHost->post(kMsgMciNotify, kMciNotifySuccessful, kDeviceId)) return;
  std::lock_guard guard(cd.noticeLock);
  cd.notices.emplace_back(kMciNotifySuccessful, kDeviceId);
}

// Plays packed positions [from, to); to = kToEnd plays to the end of the disc.
bool playLocked(CdPlayer& cd, uint32_t from, uint32_t to) {
  if (!cd.disc) return false;
  uint32_t serial = ++cd.playSerial;
  uint32_t end = to == CdStatus::kToEnd ? cd.disc->discEnd() : unpackMsf(to);
  cd.disc->setGain(musicGain());
  if (!cd.disc->play(unpackMsf(from), end, [&cd, serial] { rangeFinished(cd, serial); })) return false;
  cd.status.playing = true;
  return true;
}

int playTrackLocked(CdPlayer& cd, int track) {
  CdStatus& st = cd.status;
  if (!st.open && openLocked(cd, st.drive) != 0) return kNotOpen;
  if (track < 1 || track > st.trackCount) return kNoSuchTrack;
  uint32_t from = st.trackStart[track];
  // Up to the next track's start with its frames dropped, or to the end of the disc.
  uint32_t to = track < st.trackCount ? (st.trackStart[track + 1] & 0xffffu) : CdStatus::kToEnd;
  st.loopStart = from;
  st.loopEnd = to;
  return playLocked(cd, from, to) ? 0 : kPlayFailed;
}

// Seconds into the current track. The offsets are added as whole seconds with the carry into
// the minutes, so that every offset within the track names a real position.
uint32_t trackOffset(const CdStatus& st, int track, uint32_t seconds) {
  return packMsf(unpackMsf(st.trackStart[track]) + seconds * platform::kCdFramesPerSecond);
}

int playRangeLocked(CdPlayer& cd, int track, uint32_t startSeconds, uint32_t endSeconds) {
  CdStatus& st = cd.status;
  if (!st.open && openLocked(cd, st.drive) != 0) return kNotOpen;
  if (track < 1 || track > st.trackCount) return kNoSuchTrack;
  st.loopStart = trackOffset(st, track, startSeconds);
  st.loopEnd = trackOffset(st, track, endSeconds);
  return playLocked(cd, st.loopStart, st.loopEnd) ? 0 : kPlayFailed;
}

uint32_t positionLocked(const CdPlayer& cd) { return cd.disc ? packMsf(cd.disc->position()) : 0; }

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
  CdPlayer& cd = engine().cd;
  CdStatus& st = cd.status;
  std::lock_guard guard(cd.lock);
  switch (request & 0xff) {
    case cdop::Open: return openLocked(cd, st.drive);
    case cdop::Close: closeLocked(cd); return 0;
    case cdop::Play: {
      int result = kNotOpen;
      if (st.open || openLocked(cd, st.drive) == 0) {
        int track = static_cast<int>((request >> 8) & 0xff);
        st.loop = (request >> 16 & 1) != 0;
        uint32_t a = static_cast<uint32_t>(argument);
        result = argument == 0 ? playTrackLocked(cd, track) : playRangeLocked(cd, track, a & 0xffff, a >> 16);
      }
      if (result != 0) platform::explainSilentCd();  // a build without what CD audio needs says so
      return result;
    }
    case cdop::Stop:
      ++cd.playSerial;
      if (cd.disc) cd.disc->stop();
      st.playing = false;
      return 0;
    case cdop::Pause:
      if (st.playing && cd.disc) {
        st.savedPosition = positionLocked(cd);
        ++st.pauseCount;
        ++cd.playSerial;
        cd.disc->stop();
        st.playing = false;
      }
      return 0;
    case cdop::Resume:
      if (st.pauseCount > 0) {
        st.pauseCount = 0;
        playLocked(cd, st.savedPosition, st.loopEnd);
      }
      return 0;
    case cdop::Position: return static_cast<intptr_t>(positionLocked(cd));
    default: return 0;
  }
}

intptr_t sendCdControl(uintptr_t request, intptr_t argument) {
  if (auto reply = engine().windowHost->send(kMsgCdControl, request, argument)) return *reply;
  return cdControl(request, argument);
}

void postCdControl(uintptr_t request, intptr_t argument) {
  if (engine().windowHost->post(kMsgCdControl, request, argument)) return;
  cdControl(request, argument);
}

int cdTrackCount() {
  CdPlayer& cd = engine().cd;
  std::lock_guard guard(cd.lock);
  return cd.status.trackCount;
}

uint32_t cdTrackStart(int track) {
  CdPlayer& cd = engine().cd;
  std::lock_guard guard(cd.lock);
  return track >= 1 && track <= cd.status.trackCount ? cd.status.trackStart[static_cast<size_t>(track)] : 0;
}

bool onMciNotify(uintptr_t flags, intptr_t device) {
  CdPlayer& cd = engine().cd;
  CdStatus& st = cd.status;
  std::lock_guard guard(cd.lock);
  if (device != st.deviceId || st.deviceId < 0) return false;
  if (flags != kMciNotifySuccessful) return true;
  if (st.loop && st.playing) {
    playLocked(cd, st.loopStart, st.loopEnd);
  } else {
    st.playing = false;
  }
  return true;
}

bool takeMciNotice(uintptr_t& flags, intptr_t& device) {
  CdPlayer& cd = engine().cd;
  std::lock_guard guard(cd.noticeLock);
  if (cd.notices.empty()) return false;
  std::tie(flags, device) = cd.notices.front();
  cd.notices.pop_front();
  return true;
}

int openGameDisc(const std::string& discName) {
  CdPlayer& cd = engine().cd;
  std::string drive;
  cd.discFound = false;
  if (!discName.empty()) {
    for (const auto& disc : platform::mountedDiscs()) {
      if (disc.label == discName) {
        drive = disc.device;
        cd.discFound = true;
        break;
      }
    }
  }
  std::lock_guard guard(cd.lock);
  cd.status.drive = drive;
  openLocked(cd, drive);
  return cd.discFound ? 1 : 0;
}

bool gameDiscFound() { return engine().cd.discFound; }

void setCdTracksFolder(const std::filesystem::path& folder) {
  CdPlayer& cd = engine().cd;
  std::lock_guard guard(cd.lock);
  cd.tracksFolder = folder;
}
