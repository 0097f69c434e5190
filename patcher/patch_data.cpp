/*
 * Finds the patch data at the end of the tool's file, reads its layout into a `PatchData`, and
 * inflates the streams it describes. `readPatchData` takes only names, sizes and positions and
 * steps over the packed bytes, so the same stream has to stay available afterwards.
 * `checkPatchStreams` then inflates everything once without keeping it, and `inflatePatchStream`
 * also serves the caller that writes whole files. All of them move the position of the shared
 * stream, so each sets it before reading.
 */
#include "patcher/patch_data.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/little_endian.h"
#include "engine/storage/package_file.h"

namespace {

// 1601-01-01 to 1970-01-01 in 100-nanosecond steps.
constexpr int64_t kFileTimeOf1970 = 116444736000000000;

// Sequential reads inside [position, end) of the tool's file; every read is checked against end.
class Cursor {
 public:
  Cursor(std::istream& in, uint64_t position, uint64_t end) : in_(in), position_(position), end_(end) {}

  uint64_t position() const { return position_; }
  // Cannot wrap as long as the cursor starts at or before `end_`, since the position moves only
  // after a check against this value.
  uint64_t left() const { return end_ - position_; }

  // The cursor keeps its own position and seeks each time, so it does not depend on where the
  // stream was left. `clear` comes first because a fail bit from an earlier read would make the
  // seek fail. A failed read leaves the position unchanged.
  bool bytes(void* out, size_t count) {
    if (count > left()) return false;
    if (count == 0) return true;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(position_));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    if (in_.gcount() != static_cast<std::streamsize>(count)) return false;
    position_ += count;
    return true;
  }
  bool word(uint32_t& value) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    value = getU32(b);
    return true;
  }
  bool fileTime(PatchFileTime& value) {
    uint32_t low = 0, high = 0;
    if (!word(low) || !word(high)) return false;
    value = static_cast<uint64_t>(high) << 32 | low;
    return true;
  }
  // A NUL-terminated text of at most kPatchTextMaxBytes bytes.
  bool text(std::string& out) {
    out.clear();
    for (;;) {
      char c = 0;
      // The limit is tested after the next byte is read, so a text of exactly the maximum length
      // still gets to its NUL, while one byte more fails.
      if (!bytes(&c, 1) || out.size() > kPatchTextMaxBytes) return false;
      if (c == '\0') return true;
      out.push_back(c);
    }
  }
  // A length and that many bytes; the package notes hold at most 255.
  bool note(std::string& out) {
    uint32_t length = 0;
    // Checked before the resize, so a damaged length cannot ask for a huge buffer.
    if (!word(length) || length > kPackageNoteMaxBytes) return false;
    out.resize(length);
    return bytes(out.data(), length);
  }
  // Tells only that the bytes fit in the range; their content is not looked at until the stream is
  // inflated.
  bool skip(uint64_t count) {
    if (count > left()) return false;
    position_ += count;
    return true;
  }

 private:
  std::istream& in_;
  uint64_t position_, end_;
};

PatchReadStatus broken(std::string& problem, const std::string& why) {
  problem = why;
  return PatchReadStatus::broken;
}

}  // namespace

// One second after the start of 1970 is 116444736010000000, which gives 10000000 steps and so
// 1000000000 ns. `applyPatch` compares this value for equality with a file's write time to tell
// whether it is already updated.
int64_t unixNanosecondsOf(PatchFileTime time) {
  return (static_cast<int64_t>(time) - kFileTimeOf1970) * 100;
}

// The division drops what is finer than 100 ns: 1000000150 ns becomes 10000001 steps after 1970.
PatchFileTime patchFileTimeOf(int64_t unixNanoseconds) {
  return static_cast<PatchFileTime>(unixNanoseconds / 100 + kFileTimeOf1970);
}

// Until the magic has matched, the answer is `noPatch` and `problem` stays empty; after that,
// faults are `broken` with a reason. On `broken`, `out` may be partly filled.
PatchReadStatus readPatchData(std::istream& in, uint64_t fileSize, PatchData& out, std::string& problem) {
  out = PatchData{};
  problem.clear();
  if (fileSize < kPatchTrailerBytes) return PatchReadStatus::noPatch;
  uint8_t trailer[kPatchTrailerBytes];
  Cursor tail(in, fileSize - kPatchTrailerBytes, fileSize);
  if (!tail.bytes(trailer, sizeof trailer)) return PatchReadStatus::noPatch;
  if (std::memcmp(trailer + 4, kPatchMagic, kPatchMagicBytes) != 0) return PatchReadStatus::noPatch;
  uint32_t length = getU32(trailer);
  // The length includes its own four bytes. A smaller value would put the start behind the
  // cursor's end and make `left()` wrap to a huge number.
  if (length < 4 || length > fileSize - kPatchMagicBytes)
    return broken(problem, "the patch data's length does not fit in the file");
  out.length = length;
  // With 10000 bytes before the magic and a length of 1004, the data starts at 8996.
  out.start = fileSize - kPatchMagicBytes - length;

  // Everything lies between the start and the length field.
  Cursor at(in, out.start, fileSize - kPatchTrailerBytes);
  uint32_t removals = 0, additions = 0, record1 = 0, record2 = 0;
  if (!at.bytes(&out.version, 1)) return broken(problem, "the patch data ends inside its header");
  if (!at.text(out.registrySubkey)) return broken(problem, "the settings key is not a terminated text");
  if (!at.text(out.targetName)) return broken(problem, "the target name is not a terminated text");
  if (!at.word(removals) || !at.word(additions) || !at.word(record1) || !at.word(record2) ||
      !at.fileTime(out.finishTime))
    return broken(problem, "the patch data ends inside its header");
  if (!at.note(out.description)) return broken(problem, "the description is cut off or longer than 255 bytes");
  for (std::string& note : out.notes)
    if (!at.note(note)) return broken(problem, "a package note is cut off or longer than 255 bytes");

  // The product is taken in 64 bits because a large count would wrap in 32: 200000000 names of 28
  // bytes are 5600000000 bytes. Testing it before `reserve` also keeps the allocation within what
  // the file can hold.
  if (static_cast<uint64_t>(removals) * kPackageNameBytes > at.left())
    return broken(problem, "the removal names run past the end of the patch data");
  out.removalNames.reserve(removals);
  for (uint32_t i = 0; i < removals; ++i) {
    uint8_t stored[kPackageNameBytes];
    at.bytes(stored, sizeof stored);
    out.removalNames.push_back(decodePackageName(stored));
  }

  if (static_cast<uint64_t>(additions) * kPatchAddedEntryBytes > at.left())
    return broken(problem, "the added-entry table runs past the end of the patch data");
  out.added.resize(additions);
  for (PatchAddedEntry& entry : out.added) {
    uint8_t record[kPatchAddedEntryBytes];
    at.bytes(record, sizeof record);
    // The stored form is kept beside the decoded one because the rebuild copies it unchanged into
    // the new directory.
    std::memcpy(entry.storedName.data(), record, kPackageNameBytes);
    entry.name = decodePackageName(record);
    entry.offset = getU32(record + kPackageNameBytes);
    if (entry.name.empty()) return broken(problem, "an added entry has an empty name");
  }
  // The data blocks follow the table one after another, in table order.
  for (size_t i = 0; i < out.added.size(); ++i) {
    PatchAddedEntry& entry = out.added[i];
    // Offsets count from the patch data's start, positions from the file's start. Demanding
    // equality rules out gaps and overlaps between blocks.
    if (out.start + entry.offset != at.position())
      return broken(problem, "added entry " + std::to_string(i + 1) + " does not start where the previous one ends");
    if (!at.word(entry.unpacked) || !at.word(entry.packed))
      return broken(problem, "added entry " + std::to_string(i + 1) + " runs past the end of the patch data");
    entry.packedAt = at.position();
    if (!at.skip(entry.packed))
      return broken(problem, "added entry " + std::to_string(i + 1) + " runs past the end of the patch data");
  }

  // Any nonzero word means present. The record number is kept with the file, so a patch with
  // record 2 alone still reports phase 4.
  const uint32_t present[2] = {record1, record2};
  for (int record = 1; record <= 2; ++record) {
    if (present[record - 1] == 0) continue;
    PatchWholeFile file;
    file.record = record;
    if (!at.text(file.path) || file.path.empty())
      return broken(problem, "a whole file's path is empty or not a terminated text");
    if (!at.fileTime(file.time) || !at.word(file.unpacked) || !at.word(file.packed))
      return broken(problem, "a whole file record runs past the end of the patch data");
    file.packedAt = at.position();
    if (!at.skip(file.packed)) return broken(problem, "a whole file's data runs past the end of the patch data");
    out.wholeFiles.push_back(std::move(file));
  }
  return PatchReadStatus::ok;
}

// Hands the output to `sink` in pieces of at most 64 KiB; a false from it stops the work. An empty
// result is valid and never calls `sink`. The pieces arrive before the stream's checksum is
// verified, so the caller must discard them when this returns false.
bool inflatePatchStream(std::istream& in, uint64_t packedAt, uint32_t packed, uint32_t unpacked,
                        const std::function<bool(const uint8_t*, size_t)>& sink) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  constexpr size_t kChunk = 1 << 16;
  std::vector<uint8_t> input(kChunk), output(kChunk);
  uint64_t readSoFar = 0, produced = 0;
  int status = Z_OK;
  in.clear();
  in.seekg(static_cast<std::streamoff>(packedAt));
  bool ok = static_cast<bool>(in);
  while (ok && status != Z_STREAM_END) {
    // Refilled only when used up, since one piece of input can inflate to many pieces of output.
    if (stream.avail_in == 0) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, packed - readSoFar));
      if (want == 0) {
        ok = false;  // the stream goes on past its stated packed size
        break;
      }
      in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(want));
      if (in.gcount() != static_cast<std::streamsize>(want)) {
        ok = false;
        break;
      }
      readSoFar += want;
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(want);
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // Leaves by `break` rather than `return`, so that `inflateEnd` below still frees the zlib
    // state.
    if (status != Z_OK && status != Z_STREAM_END) {
      ok = false;
      break;
    }
    size_t got = output.size() - stream.avail_out;
    produced += got;
    // The size is tested first, so `sink` never receives a piece that would pass the stated size.
    // A call may also yield no output, for instance when only the checksum was left.
    if (produced > unpacked || (got > 0 && !sink(output.data(), got))) ok = false;
  }
  inflateEnd(&stream);
  // Output that ends short of the stated size fails too, even when zlib found the stream complete.
  return ok && status == Z_STREAM_END && produced == unpacked;
}

// `applyPatch` runs this before it writes anything. For added entries it is the only time they are
// inflated there, as they are copied into the package still packed.
bool checkPatchStreams(std::istream& in, const PatchData& patch, std::string& problem) {
  auto ignore = [](const uint8_t*, size_t) { return true; };
  for (const PatchAddedEntry& entry : patch.added) {
    if (!inflatePatchStream(in, entry.packedAt, entry.packed, entry.unpacked, ignore)) {
      problem = "the data of the added entry " + entry.name + " is broken";
      return false;
    }
  }
  for (const PatchWholeFile& file : patch.wholeFiles) {
    if (!inflatePatchStream(in, file.packedAt, file.packed, file.unpacked, ignore)) {
      problem = "the data of the whole file " + file.path + " is broken";
      return false;
    }
  }
  return true;
}
