// The patch data that the patch tool carries behind its own executable image: which package to
// rebuild (entries to drop, entries to add, the new notes and version), up to two whole files to
// replace, and the trailer ("NVQPATCH" and the data's length) that marks its end. Reading checks
// every count, length and offset against the file, so a patch that lies about them is refused
// before anything is written.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

constexpr char kPatchMagic[] = "NVQPATCH";  // the last eight bytes of a patch tool, no terminator
constexpr size_t kPatchMagicBytes = 8;
constexpr size_t kPatchTrailerBytes = 12;     // the length L, then the magic
constexpr size_t kPatchTextMaxBytes = 1024;   // the subkey, the target name, a whole file's path
constexpr size_t kPatchAddedEntryBytes = 32;  // stored name + data offset

// A Windows file time: 100-nanosecond steps since 1601-01-01 (UTC).
using PatchFileTime = uint64_t;
int64_t unixNanosecondsOf(PatchFileTime time);
PatchFileTime patchFileTimeOf(int64_t unixNanoseconds);

struct PatchAddedEntry {
  std::array<uint8_t, 28> storedName{};  // written into the new directory as it stands
  std::string name;                      // the same, decoded
  uint32_t offset = 0;                   // of its data, from the patch data's start
  uint32_t unpacked = 0, packed = 0;
  uint64_t packedAt = 0;                 // position of the zlib stream in the tool's file
};

struct PatchWholeFile {
  int record = 1;    // 1 or 2: its flag in the header, and the phase (2 + record) that writes it
  std::string path;  // CP932, relative to the install folder
  PatchFileTime time = 0;
  uint32_t unpacked = 0, packed = 0;
  uint64_t packedAt = 0;  // position of the zlib stream in the tool's file
};

struct PatchData {
  uint64_t start = 0;   // P0: where the patch data begins in the tool's file
  uint32_t length = 0;  // L: its length, the length field included
  uint8_t version = 0;  // written into the new package
  std::string registrySubkey;  // "\\Maker\\Game": appended to "Software" for the settings key
  std::string targetName;      // the package to rebuild, relative to the install folder
  PatchFileTime finishTime = 0;
  std::string description;           // note 1: shown by the tool, not written
  std::array<std::string, 3> notes;  // notes 2 to 4 of the new package
  std::vector<std::string> removalNames;
  std::vector<PatchAddedEntry> added;
  std::vector<PatchWholeFile> wholeFiles;  // records 1 and 2, those present
};

enum class PatchReadStatus { ok, noPatch, broken };

// Reads the patch data from the tool's file `in` of `fileSize` bytes. `noPatch` when the file does
// not end in the trailer; `broken` (with a reason in `problem`, in English for the log and the
// message) when any field does not fit. The zlib streams are not inflated here.
PatchReadStatus readPatchData(std::istream& in, uint64_t fileSize, PatchData& out, std::string& problem);

// Inflates the `packed` bytes at `packedAt` in chunks, handing each to `sink` (which returns false
// to stop). True when the stream is whole and gives exactly `unpacked` bytes; the memory used does
// not grow with the sizes the patch states.
bool inflatePatchStream(std::istream& in, uint64_t packedAt, uint32_t packed, uint32_t unpacked,
                        const std::function<bool(const uint8_t*, size_t)>& sink);

// Inflates every stream of the patch (added entries and whole files) without keeping the output:
// false with a reason when one is broken or its stated size is wrong.
bool checkPatchStreams(std::istream& in, const PatchData& patch, std::string& problem);
