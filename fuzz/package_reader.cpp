// Feeds arbitrary bytes to the package reader as a whole package file: header, directory and every
// entry must be read or refused without touching memory outside what was read.
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/storage/package_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  PackageDirectory directory;
  if (readPackageDirectory(in, size, directory) != PackageReadStatus::ok) return 0;
  for (const PackageDirectoryEntry& entry : directory.entries) {
    auto block = readPackageEntry(in, size, entry.offset);
    if (block && (block->bytes.size() <= block->size || block->bytes[block->size] != 0)) __builtin_trap();
  }
  return 0;
}
