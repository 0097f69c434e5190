// The CD player: the track table of the disc and the play, range, pause, resume and position
// requests that run on the UI thread as the handler of message 32773. The disc is a real drive
// or, for players without one, ripped tracks in a folder (a setting, or "CD\" in the install
// folder). Positions are packed minutes-seconds-frames, minutes in the lowest byte.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
class CdDisc;
}

// What the CD player knows of the open disc and of the range it plays; forgotten when it closes.
struct CdStatus {
  int deviceId = -1;  // -1 while closed
  bool open = false;
  bool playing = false;
  int trackCount = 0;
  uint32_t totalLength = 0;                  // packed
  std::array<uint32_t, 100> trackLength{};   // packed, index = track number
  std::array<uint32_t, 100> trackStart{};    // packed
  bool loop = false;
  uint32_t loopStart = 0;
  uint32_t loopEnd = kToEnd;                 // packed; kToEnd plays to the end of the disc
  uint32_t savedPosition = 0;                // where a pause stopped
  int pauseCount = 0;
  std::string drive;                         // the drive it was opened with
  static constexpr uint32_t kToEnd = 0xffffffffu;
};

// The engine's CD player: the status, the disc it plays and the completions of its ranges.
struct CdPlayer {
  CdPlayer();
  ~CdPlayer();  // stops the disc
  CdStatus status;
  std::mutex lock;  // the status and the disc: the UI thread and, without a main window, the game thread
  std::filesystem::path tracksFolder;
  bool discFound = false;
  std::atomic<uint32_t> playSerial{0};  // of the range playing; a stopped or replaced range is stale
  std::mutex noticeLock;
  std::deque<std::pair<uintptr_t, intptr_t>> notices;  // completions waiting without a main window
  std::unique_ptr<platform::CdDisc> disc;  // last: it goes first, with the thread that notices completions
};

namespace cdop {
constexpr int Open = 0, Close = 1, Play = 2, Stop = 3, Pause = 4, Resume = 5, Position = 6;
}

constexpr uint32_t kMsgCdControl = 32773;
// The multimedia notify message and its "successful" flag; the CD's completion comes this way.
constexpr uint32_t kMsgMciNotify = 0x3B9;
constexpr uintptr_t kMciNotifySuccessful = 1;

// The operations below work on the running engine's CD player.

// The word parameter of a play: the operation with the track and the loop flag, so that the
// handler plays what was asked even when the game thread has moved on to the next PLAY by then.
uintptr_t cdPlayRequest(int track, bool loop);

// The handler of 32773 (UI thread): operations 0 to 6 above in the low byte of `request` (a play
// made with cdPlayRequest); see the results in cd_player.cpp.
intptr_t cdControl(uintptr_t request, intptr_t argument);
// From other threads: sent to the main window and awaited, or posted. Without a main window
// (tests, tools) the operation runs at once on the calling thread.
intptr_t sendCdControl(uintptr_t request, intptr_t argument);
void postCdControl(uintptr_t request, intptr_t argument);
// The track table under the CD's lock, for the game thread while the UI thread may reopen it.
int cdTrackCount();
uint32_t cdTrackStart(int track);  // packed; 0 for no such track

// The handler of the notify message: a completed CD range plays again from the loop start when
// the loop flag is set, and otherwise stops. False for notices of other devices.
bool onMciNotify(uintptr_t flags, intptr_t device);
// Without a main window the notice waits here; tests deliver it with this. False when none.
bool takeMciNotice(uintptr_t& flags, intptr_t& device);

// Start-up: looks for the disc labelled `discName` (the extension settings' CDNAME=) among the
// mounted discs, and opens the CD on it, or on the default drive. Result: 1 when found.
int openGameDisc(const std::string& discName);
bool gameDiscFound();
// The folder of ripped tracks; empty: "CD\" in the install folder. Set before the CD opens.
void setCdTracksFolder(const std::filesystem::path& folder);

// Packed positions.
uint32_t packMsf(uint32_t frames);   // absolute frames → packed
uint32_t unpackMsf(uint32_t packed); // packed → absolute frames
