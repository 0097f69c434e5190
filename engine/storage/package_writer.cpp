/*
 * Checks a list of named byte blocks, then lays out a whole package in memory: banner, version,
 * notes, directory and deflated entries. The banner, note and name checks run before the first
 * byte is written. The directory is reserved as zeros and each record is filled in once its
 * entry's position is known. On failure the output is left empty and the error string holds the
 * reason.
 */
#include "engine/storage/package_writer.h"

#include <zlib.h>

#include <set>

#include "engine/storage/package_file.h"
#include "platform/sjis.h"

namespace {

// Low byte first: 0x12345678 is appended as 78 56 34 12.
void appendLittle32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putLittle32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Entries are deflated with room for the worst case, unlike the save writer's twice-the-input.
bool deflateEntry(const std::vector<uint8_t>& bytes, int level, std::vector<uint8_t>& packed) {
  // packedLength goes in as the buffer's capacity and comes back as the number of bytes produced,
  // to which the buffer is then cut.
  uLongf packedLength = compressBound(static_cast<uLong>(bytes.size()));
  packed.resize(packedLength);
  if (compress2(packed.data(), &packedLength, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK) {
    return false;
  }
  packed.resize(packedLength);
  return true;
}

}  // namespace

bool buildPackage(const std::vector<PackageSourceEntry>& entries, const PackageBuildOptions& options,
                  std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  // The reader stops at the first two line feeds in a row, so the banner may hold none and may
  // not end in one (that one and the closing pair would end it a byte early).
  if (options.banner.find("\n\n") != std::string::npos ||
      (!options.banner.empty() && options.banner.back() == '\n')) {
    error = "the banner holds an empty line or ends in a line feed";
    return false;
  }
  for (const std::string& note : options.notes) {
    if (note.size() > kPackageNoteMaxBytes) {
      error = "a note is longer than 255 bytes";
      return false;
    }
  }
  // Filled in entry order, so that names[i] belongs to entries[i] in the packing loop.
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const PackageSourceEntry& entry : entries) {
    std::string name = platform::upperSjis(entry.name);
    if (name.empty() || name.size() > kPackageNameBytes || name.find('\0') != std::string::npos) {
      error = "the name \"" + entry.name + "\" is empty, holds a NUL or is longer than 28 bytes";
      return false;
    }
    // Compared after upper-casing, so "a.txt" and "A.TXT" collide. The engine looks names up in
    // upper case and keeps the first, so a second one could not be reached.
    if (!seen.insert(name).second) {
      error = "the name \"" + name + "\" occurs twice";
      return false;
    }
    if (entry.bytes.size() > UINT32_MAX) {
      error = "the file \"" + name + "\" is too large";
      return false;
    }
    names.push_back(std::move(name));
  }

  out.insert(out.end(), options.banner.begin(), options.banner.end());
  out.push_back(0x0A);
  out.push_back(0x0A);
  out.push_back(options.version);
  appendLittle32(out, static_cast<uint32_t>(entries.size()));
  for (const std::string& note : options.notes) {
    appendLittle32(out, static_cast<uint32_t>(note.size()));
    out.insert(out.end(), note.begin(), note.end());
  }
  // With an empty banner and empty notes the directory starts at 2 + 1 + 4 + 16 = 23; three
  // entries reserve 96 bytes, so the first entry lies at 119.
  size_t directoryStart = out.size();
  out.resize(directoryStart + entries.size() * kPackageDirectoryEntryBytes);

  std::vector<uint8_t> packed;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!deflateEntry(entries[i].bytes, options.level, packed)) {
      error = "compressing \"" + names[i] + "\" failed";
      out.clear();
      return false;
    }
    uint64_t offset = out.size();
    // The sum is 64 bits wide, so it can pass the 32-bit limit of a directory offset and be caught
    // here instead of wrapping.
    if (offset + kPackageEntryHeaderBytes + packed.size() > UINT32_MAX) {
      error = "the package would be larger than 4 GiB";
      out.clear();
      return false;
    }
    // Taken anew for each entry and used before the appends below, because growing the vector may
    // move its bytes.
    uint8_t* record = out.data() + directoryStart + i * kPackageDirectoryEntryBytes;
    encodePackageName(names[i], record);
    putLittle32(record + kPackageNameBytes, static_cast<uint32_t>(offset));
    appendLittle32(out, static_cast<uint32_t>(entries[i].bytes.size()));
    appendLittle32(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return true;
}
