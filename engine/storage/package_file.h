// Package files: a banner, a format version, four notes, a directory of complemented names with
// data offsets, and one zlib stream per entry. Reading checks every size and offset against the
// file and fails cleanly on anything that does not fit.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/resources.h"

constexpr uint8_t kPackageVersion = 6;
constexpr size_t kPackageNameBytes = 28;
constexpr size_t kPackageDirectoryEntryBytes = 32;  // name + data offset
constexpr size_t kPackageNoteMaxBytes = 255;
constexpr size_t kPackageEntryHeaderBytes = 8;  // unpacked size, packed size

struct PackageDirectoryEntry {
  std::string name;  // CP932 as stored (upper case), up to 28 bytes
  uint32_t offset = 0;
};

struct PackageDirectory {
  uint8_t version = 0;
  std::array<std::string, 4> notes;
  std::vector<PackageDirectoryEntry> entries;  // in file order, duplicates kept
  uint64_t fileSize = 0;
};

enum class PackageReadStatus {
  ok,
  cannotOpen,
  noBanner,      // the file ends before two consecutive line feeds
  oldVersion,    // version byte below 6
  newVersion,    // version byte above 6
  truncated,     // the count, a note or the directory runs past the end of the file
  noteTooLong,   // a note longer than 255 bytes
};

// Reads the banner, version, notes and directory from `in`, which holds the whole file of
// `fileSize` bytes. On a version error `out.version` is set and nothing else.
PackageReadStatus readPackageDirectory(std::istream& in, uint64_t fileSize, PackageDirectory& out);
PackageReadStatus readPackageDirectory(const std::filesystem::path& path, PackageDirectory& out);

// Reads and inflates the entry at `offset`: its unpacked size, packed size and zlib stream must lie
// inside the file and the stream must inflate to exactly the unpacked size. Null otherwise.
std::unique_ptr<ResourceBlock> readPackageEntry(std::istream& in, uint64_t fileSize, uint32_t offset);
std::unique_ptr<ResourceBlock> readPackageEntry(const std::filesystem::path& path, uint32_t offset);

// Reads an entry's stored sizes without inflating it (listing tools). False when they do not fit.
bool readPackageEntrySizes(std::istream& in, uint64_t fileSize, uint32_t offset, uint32_t& unpacked,
                           uint32_t& packed);

// Directory names: every byte complemented; a name shorter than 28 bytes ends at its NUL (stored
// as 0xFF) and whatever follows is ignored, a name of 28 bytes has no terminator.
std::string decodePackageName(const uint8_t* stored);
// Encodes `name` (at most 28 bytes, no NUL) filling the unused bytes with 0xFF. False when too long.
bool encodePackageName(const std::string& name, uint8_t* stored);
