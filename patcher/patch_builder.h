// Making patches: the difference between an old and a new package file, plus up to two whole
// files, laid out as the patch data that the patch tool carries behind its image. The same inputs
// always give the same bytes.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "patcher/patch_data.h"

struct PatchBuildEntry {
  std::string name;  // CP932 as stored in the new package
  uint32_t unpacked = 0;
  std::vector<uint8_t> packed;  // the new package's zlib stream, carried over as it is
};

struct PatchBuildFile {
  std::string path;  // CP932, relative to the install folder
  PatchFileTime time = 0;
  std::vector<uint8_t> bytes;
};

struct PatchBuildInput {
  uint8_t version = 6;
  std::string registrySubkey;  // "\\Maker\\Game"
  std::string targetName;      // the package, relative to the install folder
  PatchFileTime finishTime = 0;
  std::string description;  // shown by the tool
  std::array<std::string, 3> notes;  // notes 2 to 4 of the new package
  std::vector<std::string> removalNames;
  std::vector<PatchBuildEntry> added;
  std::vector<PatchBuildFile> wholeFiles;  // at most two
};

// Fills `input.removalNames` and `input.added` from the two packages: every old entry that the
// new one lacks or holds with other content is removed, every new entry that is not the same in
// the old one is added (a replaced name is both, so the rebuilt package holds only the new
// content). Names are taken in byte order. Also takes the version and, where `input` leaves them
// empty, notes 2 to 4 and the description (note 1) from the new package. False with a reason on
// a package that cannot be read whole.
bool diffPackages(const std::filesystem::path& oldPackage, const std::filesystem::path& newPackage,
                  PatchBuildInput& input, std::string& error);

// The patch data with its trailer, to be appended behind the tool's image. False with a reason
// on a field the format cannot hold (a name of more than 28 bytes, a note over 255 bytes, more
// than two whole files, data past 4 GiB).
bool buildPatchData(const PatchBuildInput& input, std::vector<uint8_t>& out, std::string& error);
