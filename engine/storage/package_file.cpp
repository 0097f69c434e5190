#include "engine/storage/package_file.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/zlib_blocks.h"
#include "platform/files.h"

namespace {

uint32_t readLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads exactly `count` bytes at the current position; false when the file holds fewer.
bool readExactly(std::istream& in, void* destination, size_t count) {
  if (count == 0) return true;
  in.read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
  return in.gcount() == static_cast<std::streamsize>(count);
}

bool readWord(std::istream& in, uint32_t& value) {
  uint8_t bytes[4];
  if (!readExactly(in, bytes, 4)) return false;
  value = readLittle32(bytes);
  return true;
}

// The banner ends with the first two line feeds in a row; a carriage return between them breaks
// the pair. Returns false when the file ends first.
bool skipBanner(std::istream& in) {
  std::streambuf* buffer = in.rdbuf();
  bool lastWasLineFeed = false;
  for (;;) {
    int byte = buffer->sbumpc();
    if (byte == std::char_traits<char>::eof()) return false;
    bool isLineFeed = byte == 0x0A;
    if (isLineFeed && lastWasLineFeed) return true;
    lastWasLineFeed = isLineFeed;
  }
}

// The largest output one zlib stream of `packed` bytes can give (deflate peaks near 1032:1); a
// stated size beyond it is a lie, and refusing it keeps a forged size from sizing the allocation.
uint64_t largestInflatedSize(uint32_t packed) { return static_cast<uint64_t>(packed) * 1040 + 64; }

}  // namespace

std::string decodePackageName(const uint8_t* stored) {
  std::string name;
  for (size_t i = 0; i < kPackageNameBytes; ++i) {
    char byte = static_cast<char>(~stored[i]);
    if (byte == '\0') break;
    name.push_back(byte);
  }
  return name;
}

bool encodePackageName(const std::string& name, uint8_t* stored) {
  if (name.size() > kPackageNameBytes || name.find('\0') != std::string::npos) return false;
  std::memset(stored, 0xFF, kPackageNameBytes);  // the NUL terminator and the filler, complemented
  for (size_t i = 0; i < name.size(); ++i) stored[i] = static_cast<uint8_t>(~static_cast<uint8_t>(name[i]));
  return true;
}

PackageReadStatus readPackageDirectory(std::istream& in, uint64_t fileSize, PackageDirectory& out) {
  out = PackageDirectory{};
  out.fileSize = fileSize;
  in.clear();
  in.seekg(0);
  if (!in || !skipBanner(in)) return PackageReadStatus::noBanner;
  uint8_t version = 0;
  if (!readExactly(in, &version, 1)) return PackageReadStatus::truncated;
  out.version = version;
  if (version < kPackageVersion) return PackageReadStatus::oldVersion;
  if (version > kPackageVersion) return PackageReadStatus::newVersion;

  uint32_t count = 0;
  if (!readWord(in, count)) return PackageReadStatus::truncated;
  std::array<std::string, 4> notes;
  for (std::string& note : notes) {
    uint32_t length = 0;
    if (!readWord(in, length)) return PackageReadStatus::truncated;
    if (length > kPackageNoteMaxBytes) return PackageReadStatus::noteTooLong;
    note.resize(length);
    if (!readExactly(in, note.data(), length)) return PackageReadStatus::truncated;
  }

  // The directory must fit in what is left of the file before anything is allocated for it.
  std::streamoff position = in.tellg();
  if (position < 0) return PackageReadStatus::truncated;
  uint64_t remaining = fileSize - std::min<uint64_t>(fileSize, static_cast<uint64_t>(position));
  uint64_t directoryBytes = static_cast<uint64_t>(count) * kPackageDirectoryEntryBytes;
  if (directoryBytes > remaining) return PackageReadStatus::truncated;
  std::vector<uint8_t> directory(directoryBytes);
  if (!readExactly(in, directory.data(), directory.size())) return PackageReadStatus::truncated;

  out.entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = directory.data() + static_cast<size_t>(i) * kPackageDirectoryEntryBytes;
    out.entries.push_back({decodePackageName(record), readLittle32(record + kPackageNameBytes)});
  }
  out.notes = std::move(notes);
  return PackageReadStatus::ok;
}

PackageReadStatus readPackageDirectory(const std::filesystem::path& path, PackageDirectory& out) {
  uint64_t fileSize = 0;
  auto in = platform::openInputStream(path, fileSize);
  if (!in) {
    out = PackageDirectory{};
    return PackageReadStatus::cannotOpen;
  }
  return readPackageDirectory(*in, fileSize, out);
}

bool readPackageEntrySizes(std::istream& in, uint64_t fileSize, uint32_t offset, uint32_t& unpacked,
                           uint32_t& packed) {
  if (static_cast<uint64_t>(offset) + kPackageEntryHeaderBytes > fileSize) return false;
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in || !readWord(in, unpacked) || !readWord(in, packed)) return false;
  uint64_t dataStart = static_cast<uint64_t>(offset) + kPackageEntryHeaderBytes;
  return packed <= fileSize - dataStart && unpacked <= largestInflatedSize(packed);
}

std::unique_ptr<ResourceBlock> readPackageEntry(std::istream& in, uint64_t fileSize, uint32_t offset) {
  uint32_t unpacked = 0;
  uint32_t packed = 0;
  if (!readPackageEntrySizes(in, fileSize, offset, unpacked, packed)) return nullptr;
  std::vector<uint8_t> packedBytes(packed);
  if (!readExactly(in, packedBytes.data(), packedBytes.size())) return nullptr;
  auto block = std::make_unique<ResourceBlock>();
  // One byte more than the unpacked size: the stream must end before it, so it stays NUL.
  block->bytes.assign(static_cast<size_t>(unpacked) + 1, 0);
  long produced = inflateBlock(packedBytes.data(), packedBytes.size(), block->bytes.data(), block->bytes.size());
  if (produced != static_cast<long>(unpacked)) return nullptr;
  block->size = unpacked;
  return block;
}

std::unique_ptr<ResourceBlock> readPackageEntry(const std::filesystem::path& path, uint32_t offset) {
  uint64_t fileSize = 0;
  auto in = platform::openInputStream(path, fileSize);
  if (!in) return nullptr;
  return readPackageEntry(*in, fileSize, offset);
}
