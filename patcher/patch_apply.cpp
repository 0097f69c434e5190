#include "patcher/patch_apply.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/storage/little_endian.h"
#include "engine/storage/package_file.h"
#include "platform/files.h"
#include "platform/replacement_file.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace {

std::string sjisText(const char* utf8) { return platform::utf8ToSjis(utf8); }

std::string fill(const char* utf8Format, const std::string& sjisValue) {
  std::string text = sjisText(utf8Format);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, sjisValue);
  return text;
}

PatchOutcome failure(std::string message) { return {PatchOutcomeKind::failed, std::move(message)}; }

PatchOutcome tempFileFailure() {
  return failure(sjisText("一時ファイルの作成に失敗しました\n書き込み禁止のディスクではないか、空き容量があるか確認してください"));
}

PatchOutcome escapingName(const std::string& name) {
  return failure(fill("パッチデータのファイル名(%s)がインストールフォルダの外を指しています\n何も変更していません", name));
}

// True when `path` lies inside `folder` once links are followed, so that a link planted in the
// installation cannot carry a write elsewhere.
bool staysInside(const fs::path& folder, const fs::path& path) {
  std::error_code ec;
  fs::path base = fs::canonical(folder, ec);
  if (ec) return false;
  fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto b = base.begin(), r = real.begin();
  for (; b != base.end(); ++b, ++r)
    if (r == real.end() || *b != *r) return false;
  return r != real.end();
}

// The name as the file system would take it, with its links followed: the resolver refuses a
// name that leads outside, and this tells that apart from a name that is only missing.
bool leadsOutside(const fs::path& folder, const std::string& name) {
  std::string local = name;
  std::replace(local.begin(), local.end(), '\\', '/');
  return !staysInside(folder, folder / local);
}

// The bytes up to and including the first two line feeds in a row.
bool readBanner(std::istream& in, std::vector<uint8_t>& banner) {
  banner.clear();
  in.clear();
  in.seekg(0);
  bool lastWasLineFeed = false;
  for (;;) {
    int byte = in.rdbuf()->sbumpc();
    if (byte == std::char_traits<char>::eof()) return false;
    banner.push_back(static_cast<uint8_t>(byte));
    bool isLineFeed = byte == 0x0A;
    if (isLineFeed && lastWasLineFeed) return true;
    lastWasLineFeed = isLineFeed;
  }
}

void appendWord(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  putU32(b, value);
  out.insert(out.end(), b, b + 4);
}

// The stored form of a kept name: the name, its NUL, then filler from our own table mixed with a
// value that moves on from entry to entry; readers stop at the NUL. Complemented as a whole.
void storeKeptName(const std::string& name, uint32_t& running, uint8_t* stored) {
  static const uint8_t kFiller[16] = {0x4E, 0x56, 0x51, 0x9A, 0x13, 0xC7, 0x62, 0x2D,
                                      0xE8, 0x05, 0xB1, 0x7F, 0x38, 0xD4, 0x8B, 0x20};
  uint8_t plain[kPackageNameBytes];
  for (size_t i = 0; i < kPackageNameBytes; ++i) {
    running = running * 1103515245u + 12345u;
    plain[i] = static_cast<uint8_t>(kFiller[i % 16] ^ (running >> 16));
  }
  for (size_t i = 0; i < name.size() && i < kPackageNameBytes; ++i) plain[i] = static_cast<uint8_t>(name[i]);
  if (name.size() < kPackageNameBytes) plain[name.size()] = 0;
  for (size_t i = 0; i < kPackageNameBytes; ++i) stored[i] = static_cast<uint8_t>(~plain[i]);
}

struct KeptEntry {
  std::string name;
  uint32_t offset = 0, unpacked = 0, packed = 0;
};

class ProgressMeter {
 public:
  ProgressMeter(const std::function<void(const PatchProgress&)>& sink, uint64_t total) : sink_(sink), total_(total) {}
  void phase(int n) {
    phase_ = n;
    tell();
  }
  void add(uint64_t bytes) {
    done_ += bytes;
    tell();
  }

 private:
  void tell() {
    if (sink_) sink_({phase_, total_ == 0 ? 1.0 : static_cast<double>(done_) / static_cast<double>(total_)});
  }
  const std::function<void(const PatchProgress&)>& sink_;
  uint64_t total_, done_ = 0;
  int phase_ = 0;
};

// Appends `count` bytes of `in` from `position` to `out`.
bool copyBytes(std::istream& in, uint64_t position, uint64_t count, platform::ReplacementFile& out,
               ProgressMeter& meter) {
  std::vector<uint8_t> buffer(1 << 16);
  in.clear();
  in.seekg(static_cast<std::streamoff>(position));
  while (count > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want));
    if (in.gcount() != static_cast<std::streamsize>(want) || !out.write(buffer.data(), want)) return false;
    count -= want;
    meter.add(want);
  }
  return true;
}

}  // namespace

std::string patchPhaseText(int phase) {
  static const char* kTexts[4] = {"更新中:フェーズ１／４", "更新中:フェーズ２／４", "更新中:フェーズ３／４",
                                  "更新中:フェーズ４／４"};
  return phase >= 1 && phase <= 4 ? sjisText(kTexts[phase - 1]) : std::string();
}

namespace {

// The old package opened for the rebuild: its banner and the entries that are carried over.
struct RebuildSource {
  std::unique_ptr<std::istream> in;
  uint64_t size = 0;
  std::vector<uint8_t> banner;
  std::vector<KeptEntry> kept;  // the old directory by name (first of a name wins), removals left out
};

bool openRebuildSource(const fs::path& target, const PackageDirectory& directory, const PatchData& patch,
                       RebuildSource& source) {
  source.in = platform::openInputStream(target, source.size);
  if (!source.in || !readBanner(*source.in, source.banner)) return false;
  std::map<std::string, uint32_t> byName;
  for (const PackageDirectoryEntry& entry : directory.entries) byName.emplace(entry.name, entry.offset);
  std::set<std::string> removals(patch.removalNames.begin(), patch.removalNames.end());
  for (const auto& [name, offset] : byName) {
    if (removals.count(name)) continue;
    KeptEntry entry{name, offset};
    if (!readPackageEntrySizes(*source.in, source.size, offset, entry.unpacked, entry.packed)) return false;
    source.kept.push_back(entry);
  }
  return true;
}

// Phases 1 and 2: the new package written to the temporary and renamed over the old one.
bool rebuildPackage(std::istream& tool, const PatchData& patch, const PackageDirectory& directory,
                    RebuildSource& source, const fs::path& installFolder, const fs::path& target,
                    ProgressMeter& meter) {
  // The header: the old banner and note 1, the patch's version and notes 2 to 4.
  uint32_t count = static_cast<uint32_t>(source.kept.size() + patch.added.size());
  std::vector<uint8_t> header = source.banner;
  header.push_back(patch.version);
  appendWord(header, count);
  appendWord(header, static_cast<uint32_t>(directory.notes[0].size()));
  header.insert(header.end(), directory.notes[0].begin(), directory.notes[0].end());
  for (const std::string& note : patch.notes) {
    appendWord(header, static_cast<uint32_t>(note.size()));
    header.insert(header.end(), note.begin(), note.end());
  }
  const uint64_t directoryStart = header.size();
  std::vector<uint8_t> newDirectory(static_cast<size_t>(count) * kPackageDirectoryEntryBytes, 0);

  platform::ReplacementFile out;
  if (!out.create(installFolder / kPatchTempName)) return false;
  if (!out.write(header.data(), header.size()) || !out.write(newDirectory.data(), newDirectory.size())) return false;

  size_t slot = 0;
  // Appends one entry's sizes and packed bytes and fills its directory slot's offset.
  auto appendEntry = [&](std::istream& from, uint64_t packedAt, uint32_t unpacked, uint32_t packed) -> uint8_t* {
    uint64_t offset = out.size();
    std::vector<uint8_t> sizes;
    appendWord(sizes, unpacked);
    appendWord(sizes, packed);
    if (offset + sizes.size() + packed > UINT32_MAX || !out.write(sizes.data(), sizes.size()) ||
        !copyBytes(from, packedAt, packed, out, meter))
      return nullptr;
    uint8_t* at = newDirectory.data() + slot++ * kPackageDirectoryEntryBytes;
    putU32(at + kPackageNameBytes, static_cast<uint32_t>(offset));
    return at;
  };

  meter.phase(1);
  uint32_t running = count;
  for (const KeptEntry& entry : source.kept) {
    uint8_t* at = appendEntry(*source.in, static_cast<uint64_t>(entry.offset) + kPackageEntryHeaderBytes,
                              entry.unpacked, entry.packed);
    if (!at) return false;
    storeKeptName(entry.name, running, at);
  }
  meter.phase(2);
  for (const PatchAddedEntry& entry : patch.added) {
    uint8_t* at = appendEntry(tool, entry.packedAt, entry.unpacked, entry.packed);
    if (!at) return false;
    std::copy(entry.storedName.begin(), entry.storedName.end(), at);
  }
  if (!out.writeAt(directoryStart, newDirectory.data(), newDirectory.size())) return false;
  out.setTimes(unixNanosecondsOf(patch.finishTime));
  source.in.reset();
  return out.commit(target);
}

// Phases 3 and 4: one whole file inflated into the temporary and renamed over its file.
bool replaceWholeFile(std::istream& tool, const PatchWholeFile& file, const fs::path& installFolder,
                      const fs::path& target, ProgressMeter& meter) {
  platform::ReplacementFile whole;
  if (!whole.create(installFolder / kPatchTempName)) return false;
  bool ok = inflatePatchStream(tool, file.packedAt, file.packed, file.unpacked, [&](const uint8_t* data, size_t size) {
    meter.add(size);
    return whole.write(data, size);
  });
  if (!ok) return false;
  whole.setTimes(unixNanosecondsOf(file.time));
  return whole.commit(target);
}

}  // namespace

PatchOutcome applyPatch(std::istream& tool, const PatchData& patch, const fs::path& installFolder,
                        const std::function<void(const PatchProgress&)>& onProgress) {
  // Every name first: a patch that points anywhere outside changes nothing at all.
  if (!platform::isSafeGameName(patch.targetName)) return escapingName(patch.targetName);
  for (const PatchWholeFile& file : patch.wholeFiles)
    if (!platform::isSafeGameName(file.path)) return escapingName(file.path);

  std::optional<fs::path> target = platform::resolveGamePath(installFolder, patch.targetName);
  if (target ? !staysInside(installFolder, *target) : leadsOutside(installFolder, patch.targetName))
    return escapingName(patch.targetName);
  std::vector<fs::path> wholeFileTargets;
  for (const PatchWholeFile& file : patch.wholeFiles) {
    std::optional<fs::path> path = platform::resolveGamePathForWrite(installFolder, file.path);
    if (path ? !staysInside(installFolder, *path) : leadsOutside(installFolder, file.path))
      return escapingName(file.path);
    if (!path) return failure(fill("置き換えるファイル(%s)のフォルダがありません", file.path));
    wholeFileTargets.push_back(*path);
  }

  PackageDirectory directory;
  PackageReadStatus status = target ? readPackageDirectory(*target, directory) : PackageReadStatus::cannotOpen;
  if (status == PackageReadStatus::cannotOpen)
    return failure(fill("差分対象のファイル(%s)が見つかりません\nインストールされたフォルダで実行してください",
                        patch.targetName));
  // A package with the finish time is updated. An update cut off after its rename has left whole
  // files without their record's time: those are still written, so that a second run finishes it.
  bool packageDone = platform::lastWriteNanoseconds(*target) == unixNanosecondsOf(patch.finishTime);
  std::vector<size_t> pendingFiles;
  for (size_t i = 0; i < patch.wholeFiles.size(); ++i)
    if (!packageDone || platform::lastWriteNanoseconds(wholeFileTargets[i]) != unixNanosecondsOf(patch.wholeFiles[i].time))
      pendingFiles.push_back(i);
  if (packageDone && pendingFiles.empty()) return {PatchOutcomeKind::alreadyUpdated, sjisText("既にアップデート済みです")};
  if (!packageDone && status != PackageReadStatus::ok)
    return failure(fill("差分対象のファイル(%s)が壊れているため更新できません", patch.targetName));

  std::string problem;
  if (!checkPatchStreams(tool, patch, problem)) return failure(sjisText("パッチデータが壊れています\n") + problem);
  RebuildSource source;
  if (!packageDone && !openRebuildSource(*target, directory, patch, source))
    return failure(fill("差分対象のファイル(%s)が壊れているため更新できません", patch.targetName));

  uint64_t total = 0;
  for (const KeptEntry& entry : source.kept) total += entry.packed;
  if (!packageDone)
    for (const PatchAddedEntry& entry : patch.added) total += entry.packed;
  for (size_t i : pendingFiles) total += patch.wholeFiles[i].unpacked;
  ProgressMeter meter(onProgress, total);

  if (!packageDone && !rebuildPackage(tool, patch, directory, source, installFolder, *target, meter))
    return tempFileFailure();
  for (size_t i : pendingFiles) {
    meter.phase(2 + patch.wholeFiles[i].record);
    if (!replaceWholeFile(tool, patch.wholeFiles[i], installFolder, wholeFileTargets[i], meter)) return tempFileFailure();
  }
  return {PatchOutcomeKind::updated, {}};
}
