/*
 * Compares two packages and writes the result as the byte layout that `readPatchData` reads back.
 * `diffPackages` goes first and fills the removals, the added entries and any empty notes in a
 * `PatchBuildInput`; the caller supplies the key, target, times and whole files. `buildPatchData`
 * then writes that input front to back: header, names, table, blocks, whole files, and last the
 * length and magic by which a reader finds the start from the end of the file.
 */
#include "patcher/patch_builder.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "engine/storage/little_endian.h"
#include "engine/storage/package_file.h"

namespace {

void appendWord(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  putU32(b, value);
  out.insert(out.end(), b, b + 4);
}

// Low word first, the order in which `Cursor::fileTime` puts the halves together again.
void appendFileTime(std::vector<uint8_t>& out, PatchFileTime time) {
  appendWord(out, static_cast<uint32_t>(time));
  appendWord(out, static_cast<uint32_t>(time >> 32));
}

void appendText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void appendNote(std::vector<uint8_t>& out, const std::string& note) {
  appendWord(out, static_cast<uint32_t>(note.size()));
  out.insert(out.end(), note.begin(), note.end());
}

// Empty names are refused here because the reader rejects a patch whose added entry decodes to an
// empty name.
bool appendStoredName(std::vector<uint8_t>& out, const std::string& name) {
  uint8_t stored[kPackageNameBytes];
  if (name.empty() || !encodePackageName(name, stored)) return false;
  out.insert(out.end(), stored, stored + kPackageNameBytes);
  return true;
}

// A NUL inside the text would end it early for the reader, and everything after it would be read
// as the next fields.
bool validText(const std::string& text) {
  return text.size() <= kPatchTextMaxBytes && text.find('\0') == std::string::npos;
}

struct PackageContent {
  PackageDirectory directory;
  std::map<std::string, uint32_t> offsets;  // first entry of each name wins, as the engine reads
};

bool openPackage(const std::filesystem::path& path, std::ifstream& in, PackageContent& content, std::string& error) {
  if (readPackageDirectory(path, content.directory) != PackageReadStatus::ok) {
    error = path.string() + ": not a readable package file";
    return false;
  }
  in.open(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be opened";
    return false;
  }
  // `emplace` leaves a name that is already present alone, which is what makes the first entry
  // win.
  for (const PackageDirectoryEntry& entry : content.directory.entries) content.offsets.emplace(entry.name, entry.offset);
  return true;
}

bool readEntry(std::ifstream& in, const PackageContent& content, uint32_t offset, const std::string& name,
               std::vector<uint8_t>& plain, std::string& error) {
  auto block = readPackageEntry(in, content.directory.fileSize, offset);
  if (!block) {
    error = "the entry " + name + " cannot be read";
    return false;
  }
  // Only the first `size` bytes of the block are its content, so the comparison in `diffPackages`
  // must not see the rest.
  plain.assign(block->bytes.begin(), block->bytes.begin() + static_cast<std::ptrdiff_t>(block->size));
  return true;
}

}  // namespace

// For an old package with a and b and a new one with a changed b and a new c, the removals become
// a, b and the added entries b, c.
bool diffPackages(const std::filesystem::path& oldPackage, const std::filesystem::path& newPackage,
                  PatchBuildInput& input, std::string& error) {
  std::ifstream oldIn, newIn;
  PackageContent older, newer;
  if (!openPackage(oldPackage, oldIn, older, error) || !openPackage(newPackage, newIn, newer, error)) return false;
  input.version = newer.directory.version;
  // The input leaves out note 1, so its index runs one behind: `input.notes[0]` is note 2, which
  // is `directory.notes[1]`.
  for (int n = 0; n < 3; ++n)
    if (input.notes[n].empty()) input.notes[n] = newer.directory.notes[n + 1];
  if (input.description.empty()) input.description = newer.directory.notes[0];

  input.removalNames.clear();
  input.added.clear();
  std::vector<uint8_t> oldPlain, newPlain;
  for (const auto& [name, offset] : newer.offsets) {
    if (!readEntry(newIn, newer, offset, name, newPlain, error)) return false;
    auto old = older.offsets.find(name);
    if (old != older.offsets.end()) {
      if (!readEntry(oldIn, older, old->second, name, oldPlain, error)) return false;
      // The unpacked contents are compared, so an entry that was merely packed differently counts
      // as unchanged and stays out of the patch.
      if (oldPlain == newPlain) continue;
      input.removalNames.push_back(name);
    }
    uint32_t unpacked = 0, packed = 0;
    // Besides giving the sizes, this call must leave the stream right behind them: the read of the
    // packed bytes below does no seek of its own.
    readPackageEntrySizes(newIn, newer.directory.fileSize, offset, unpacked, packed);
    PatchBuildEntry entry{name, unpacked, std::vector<uint8_t>(packed)};
    newIn.read(reinterpret_cast<char*>(entry.packed.data()), static_cast<std::streamsize>(packed));
    if (newIn.gcount() != static_cast<std::streamsize>(packed)) {
      error = "the entry " + name + " cannot be read";
      return false;
    }
    input.added.push_back(std::move(entry));
  }
  for (const auto& [name, offset] : older.offsets)
    if (!newer.offsets.count(name)) input.removalNames.push_back(name);
  // Replaced names were pushed in the first loop and dropped ones in the second, so the list needs
  // sorting to come out in byte order.
  std::sort(input.removalNames.begin(), input.removalNames.end());
  return true;
}

// Fields are checked as they are reached, so after a false return `out` may hold the beginning of
// a patch and must not be used.
bool buildPatchData(const PatchBuildInput& input, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (!validText(input.registrySubkey) || !validText(input.targetName) || input.targetName.empty()) {
    error = "the settings key or the target name is empty, too long or holds a NUL";
    return false;
  }
  if (input.description.size() > kPackageNoteMaxBytes) {
    error = "the description is longer than 255 bytes";
    return false;
  }
  for (const std::string& note : input.notes) {
    if (note.size() > kPackageNoteMaxBytes) {
      error = "a note is longer than 255 bytes";
      return false;
    }
  }
  if (input.wholeFiles.size() > 2) {
    error = "a patch carries at most two whole files";
    return false;
  }

  out.push_back(input.version);
  appendText(out, input.registrySubkey);
  appendText(out, input.targetName);
  appendWord(out, static_cast<uint32_t>(input.removalNames.size()));
  appendWord(out, static_cast<uint32_t>(input.added.size()));
  // The reader takes these two words as flags for records 1 and 2. A single whole file is
  // therefore record 1.
  appendWord(out, input.wholeFiles.size() > 0 ? 1 : 0);
  appendWord(out, input.wholeFiles.size() > 1 ? 1 : 0);
  appendFileTime(out, input.finishTime);
  appendNote(out, input.description);
  for (const std::string& note : input.notes) appendNote(out, note);
  for (const std::string& name : input.removalNames) {
    if (!appendStoredName(out, name)) {
      error = "the removal name \"" + name + "\" is empty or longer than 28 bytes";
      return false;
    }
  }

  // The table, then the blocks one after another; offsets count from the patch data's start.
  uint64_t offset = out.size() + input.added.size() * kPatchAddedEntryBytes;
  // The table comes before the blocks, so the offsets are worked out ahead of the data. With 200
  // bytes written and two entries of 32 table bytes each, the first block starts at 264; if it
  // packs 100 bytes, the second starts at 264 + 8 + 100 = 372.
  for (const PatchBuildEntry& entry : input.added) {
    if (!appendStoredName(out, entry.name)) {
      error = "the entry name \"" + entry.name + "\" is empty or longer than 28 bytes";
      return false;
    }
    // Checked before the cast, which would otherwise cut the offset down to its low 32 bits.
    if (offset > UINT32_MAX) {
      error = "the patch data would pass 4 GiB";
      return false;
    }
    appendWord(out, static_cast<uint32_t>(offset));
    offset += kPackageEntryHeaderBytes + entry.packed.size();
  }
  // Must run in the same order as the table: the reader refuses a block that does not start
  // exactly where the previous one ended.
  for (const PatchBuildEntry& entry : input.added) {
    appendWord(out, entry.unpacked);
    appendWord(out, static_cast<uint32_t>(entry.packed.size()));
    out.insert(out.end(), entry.packed.begin(), entry.packed.end());
  }

  for (const PatchBuildFile& file : input.wholeFiles) {
    if (!validText(file.path) || file.path.empty() || file.bytes.size() > UINT32_MAX) {
      error = "the whole file \"" + file.path + "\" has an empty or overlong path or is too large";
      return false;
    }
    // `compressBound` gives the worst case for the buffer. `compress2` then overwrites
    // `packedLength` with the real length, to which the buffer is cut below.
    uLongf packedLength = compressBound(static_cast<uLong>(file.bytes.size()));
    std::vector<uint8_t> packed(packedLength);
    if (compress2(packed.data(), &packedLength, file.bytes.data(), static_cast<uLong>(file.bytes.size()), 9) != Z_OK) {
      error = "compressing \"" + file.path + "\" failed";
      return false;
    }
    packed.resize(packedLength);
    appendText(out, file.path);
    appendFileTime(out, file.time);
    appendWord(out, static_cast<uint32_t>(file.bytes.size()));
    appendWord(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }

  // The length covers the data and its own four bytes but not the magic: 1000 bytes of data store
  // 1004.
  uint64_t length = out.size() + 4;
  if (length > UINT32_MAX) {
    error = "the patch data would pass 4 GiB";
    return false;
  }
  appendWord(out, static_cast<uint32_t>(length));
  out.insert(out.end(), kPatchMagic, kPatchMagic + kPatchMagicBytes);
  return true;
}
