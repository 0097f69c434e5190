/*
 * Plays ranges of a CD's track table through a streamed sound buffer, builds such a table from
 * ripped sound files, and lists mounted disc file systems. CdDisc owns the buffer and the feeder,
 * whose thread calls produce; that calls the subclass's seek once and then read for the samples
 * that follow. A RippedDisc has to be loaded before it plays, since load fills the track table and
 * file list those calls use. Produce takes no lock, so play stops the feeder before it changes the
 * fields they share. The mount listing is independent of playback.
 */
#include "platform/cd_audio.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/unavailable.h"
#include "platform/video.h"

namespace platform {

// ---- The disc ----

CdDisc::~CdDisc() = default;  // subclasses stop playing first: reads go to them

uint32_t CdDisc::trackStart(int track) const {
  return track >= 1 && track <= trackCount() ? tracks_[track - 1].start : 0;
}

uint32_t CdDisc::trackLength(int track) const {
  return track >= 1 && track <= trackCount() ? tracks_[track - 1].length : 0;
}

bool CdDisc::trackIsAudio(int track) const { return track >= 1 && track <= trackCount() && tracks_[track - 1].audio; }

bool CdDisc::play(uint32_t from, uint32_t to, std::function<void()> finished) {
  std::lock_guard guard(lock_);
  // Comes before the range check, so a call with an empty range still ends what was playing.
  feeder_.stop();
  to = std::min(to, discEnd_);
  if (from >= to) return false;
  // Four seconds ahead is plenty for a source that reads from disk.
  buffer_ = SoundBuffer::create(PcmFormat{}, kMixRate * 4 * 4);
  if (!buffer_) return false;
  buffer_->setGain(gain_);
  from_ = from;
  to_ = to;
  // In stereo frames, widened before multiplying: 32 bits would overflow from 7,304,397 CD frames
  // on.
  samplesLeft_ = static_cast<uint64_t>(to - from) * kCdSamplesPerFrame;
  // Leaves the seek to the first produce call, so a slow source does not hold up the caller.
  sought_ = false;
  // The last argument is 588 * 4 * 15 = 35280 bytes, a fifth of a second of sound.
  return feeder_.start(
      buffer_, [this](uint8_t* out, uint32_t bytes) { return produce(out, bytes); }, std::move(finished),
      kCdSamplesPerFrame * 4 * 15);
}

// Keeps buffer_, because position still computes from its played total after the stop.
void CdDisc::stop() {
  std::lock_guard guard(lock_);
  feeder_.stop();
}

bool CdDisc::playing() const {
  std::lock_guard guard(lock_);
  return feeder_.active();
}

uint32_t CdDisc::position() const {
  std::lock_guard guard(lock_);
  if (!buffer_) return from_;
  // One CD frame is 588 * 4 = 2352 bytes. With from_ at 150 and 352800 bytes played, the result is
  // 150 + 150 = 300; a partly heard frame is rounded down.
  return from_ + static_cast<uint32_t>(buffer_->playedTotal() / (kCdSamplesPerFrame * 4));
}

void CdDisc::setGain(float gain) {
  std::lock_guard guard(lock_);
  // Remembered because each play creates a new buffer, which takes its gain from here.
  gain_ = gain;
  if (buffer_) buffer_->setGain(gain);
}

// On the feeder's thread; the fields it reads are set before the feeder starts.
uint32_t CdDisc::produce(uint8_t* out, uint32_t bytes) {
  if (!sought_) {
    seek(from_);
    sought_ = true;
  }
  // Whole stereo frames of 4 bytes, cut at the end of the range; once nothing is left, the result
  // is 0 bytes.
  uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes / 4, samplesLeft_));
  if (n == 0) return 0;
  read(reinterpret_cast<int16_t*>(out), n);
  samplesLeft_ -= n;
  return n * 4;
}

namespace {

// ---- Ripped tracks ----

// A track that is a link is played only when it leads to a file below `realWithin`: the tracks
// are part of the game, and no file of the game leads out of its folder.
bool staysIn(const std::filesystem::path& realWithin, const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return !ec;
  std::filesystem::path target = std::filesystem::canonical(entry.path(), ec);
  if (ec) return false;
  // Both paths are canonical, so comparing their text is enough. Within /game, a target
  // /game/cd/a.ogg gives cd/a.ogg and passes; /music/a.ogg gives ../music/a.ogg and is refused.
  auto relative = target.lexically_relative(realWithin);
  return !relative.empty() && *relative.begin() != "..";
}

class RippedDisc : public CdDisc {
 public:
  ~RippedDisc() override { stop(); }

  bool load(const std::filesystem::path& folder, const std::filesystem::path& within) {
    std::map<int, std::filesystem::path> found;
    std::error_code ec;
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, ec);
    if (ec) return false;
    const std::filesystem::path realWithin = within.empty() ? realFolder : std::filesystem::canonical(within, ec);
    if (ec) return false;
    // A folder that cannot be listed gives no entries here, and so ends as "no track found".
    for (const auto& entry : std::filesystem::directory_iterator(realFolder, ec)) {
      int number = trackNumber(entry.path().filename().string());
      // When two files carry the same number, such as Track02.ogg and Track02.wav, the one listed
      // first is kept; the listing order is unspecified.
      if (number > 0 && entry.is_regular_file(ec) && staysIn(realWithin, entry) && !found.count(number))
        found[number] = entry.path();
    }
    if (found.empty()) return false;
    int last = found.rbegin()->first;
    uint32_t at = kCdLeadIn;
    // One slot per number up to the highest, so that files_[t - 1] belongs to tracks_[t - 1] even
    // across gaps.
    files_.resize(last);
    for (int t = 1; t <= last; ++t) {
      Track track;
      track.start = at;
      track.audio = false;
      auto it = found.find(t);
      if (it != found.end()) {
        if (auto file = MediaAudioFile::open(it->second)) {
          uint64_t samples = file->lengthFrames();
          // Rounds up to whole CD frames: 1000 samples give (1000 + 587) / 588 = 2 frames, and
          // read fills the remaining 176 samples with silence. A file that does not open stays an
          // empty data track.
          track.length = static_cast<uint32_t>((samples + kCdSamplesPerFrame - 1) / kCdSamplesPerFrame);
          track.audio = true;
          files_[t - 1] = it->second;
        }
      }
      tracks_.push_back(track);
      // With only Track02 present, 7500 frames long, tracks 1 and 2 both start at 150 and the disc
      // ends at 7650.
      at += track.length;
    }
    discEnd_ = at;
    return true;
  }

 protected:
  bool seek(uint32_t frame) override {
    current_ = 0;
    open_.reset();
    for (int t = 1; t <= trackCount(); ++t) {
      // An empty track never matches, since its range has no frames. Without a match current_
      // stays 0, which read turns into silence.
      if (frame >= trackStart(t) && frame < trackStart(t) + trackLength(t)) {
        enter(t, static_cast<uint64_t>(frame - trackStart(t)) * kCdSamplesPerFrame);
        return true;
      }
    }
    return false;
  }

  void read(int16_t* out, uint32_t samples) override {
    while (samples > 0) {
      if (current_ < 1 || current_ > trackCount()) {
        std::memset(out, 0, samples * 4u);
        return;
      }
      uint64_t span = static_cast<uint64_t>(trackLength(current_)) * kCdSamplesPerFrame;
      // Moves on to the next track within the same call; empty tracks have a span of 0 and are
      // passed at once.
      if (inTrack_ >= span) {
        enter(current_ + 1, 0);
        continue;
      }
      uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(samples, span - inTrack_));
      uint32_t got = open_ ? open_->read(out, n) : 0;
      std::memset(out + 2 * got, 0, (n - got) * 4u);  // a file shorter than its frames: silence
      out += 2 * n;
      samples -= n;
      // Counts the frames asked for, not those decoded, so a short or unopened file still takes
      // its full time in the table.
      inTrack_ += n;
    }
  }

 private:
  // "TrackNN.ext" → NN (1 to 99), else 0.
  static int trackNumber(const std::string& name) {
    if (name.size() < 8) return 0;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.compare(0, 5, "track") != 0 || !std::isdigit(static_cast<unsigned char>(lower[5])) ||
        !std::isdigit(static_cast<unsigned char>(lower[6])) || lower[7] != '.')
      return 0;
    static const char* const kinds[] = {"ogg", "wav", "flac", "mp3", "opus"};
    std::string ext = lower.substr(8);
    if (std::none_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return ext == k; })) return 0;
    // "Track00.ogg" also gives 0 and is therefore ignored by load.
    return (lower[5] - '0') * 10 + (lower[6] - '0');
  }

  void enter(int track, uint64_t offset) {
    // Set before the file is tried, so that read can count through a track that has no file, or
    // see that the last one has passed.
    current_ = track;
    inTrack_ = offset;
    open_.reset();
    if (track < 1 || track > trackCount() || files_[track - 1].empty()) return;
    open_ = MediaAudioFile::open(files_[track - 1]);
    // After a failed seek the track is silent rather than heard from the wrong place.
    if (open_ && offset > 0 && !open_->seekFrame(offset)) open_.reset();
  }

  std::vector<std::filesystem::path> files_;
  std::unique_ptr<MediaAudioFile> open_;
  int current_ = 0;
  uint64_t inTrack_ = 0;  // stereo frames into the current track
};

// Undoes the octal escapes of /proc/self/mounts ("\040" for a space).
std::string unescapeMount(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(s[i + 2])) && std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      // With the loop's own step this skips all four characters of the escape. Decoded characters
      // are not examined again, so a backslash written as "\134" cannot start a new escape.
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Undoes udev's "\x20" escapes in /dev/disk/by-label names.
std::string unescapeLabel(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      // Works byte by byte, so a UTF-8 letter written as two escapes comes out as its two bytes.
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

void explainSilentCd() {
  if (!cdDrivesAvailable())
    noteUnavailable("cd-drive", "CD drive: not available in this build (built without libcdio); "
                                "CD music comes only from ripped tracks in the game's CD folder");
  if (!mediaFilesAvailable())
    noteUnavailable("ripped-tracks", "ripped CD tracks: not available in this build (built without FFmpeg); "
                                     "they are silent");
}

std::unique_ptr<CdDisc> openRippedTracks(const std::filesystem::path& folder, const std::filesystem::path& within) {
  auto disc = std::make_unique<RippedDisc>();
  if (!disc->load(folder, within)) return nullptr;
  return disc;
}

std::vector<MountedDisc> mountedDiscs() {
  std::map<std::string, std::string> labels;  // device → label
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
    // The label links lead to device nodes, so the map is keyed by the real path, such as
    // /dev/sr0. Without this directory the discs are still listed, with empty labels.
    auto target = std::filesystem::canonical(entry.path(), ec);
    if (!ec) labels[target.string()] = unescapeLabel(entry.path().filename().string());
  }
  std::vector<MountedDisc> discs;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    // Split before unescaping: a decoded space in a mount point would otherwise break the fields
    // apart.
    if (!(fields >> device >> point >> type)) continue;
    if (type != "iso9660" && type != "udf") continue;
    MountedDisc d;
    d.device = unescapeMount(device);
    d.mountPoint = unescapeMount(point);
    // The mount table may name the device through a link, so it is resolved to match the map's
    // keys; if that fails, the name is looked up as written.
    auto canonical = std::filesystem::canonical(d.device, ec);
    auto it = labels.find(ec ? d.device : canonical.string());
    if (it != labels.end()) d.label = it->second;
    discs.push_back(d);
  }
  return discs;
}

}  // namespace platform
