// The patch data behind the patch tool: any file, read as a tool with patch data, must be refused
// or read cleanly, and the streams of what is read must be checked without faults.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "patcher/patch_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  PatchData patch;
  std::string problem;
  if (readPatchData(in, size, patch, problem) == PatchReadStatus::ok) {
    // Everything the reader accepted lies inside the file.
    for (const PatchAddedEntry& entry : patch.added)
      if (entry.packedAt + entry.packed > size) __builtin_trap();
    for (const PatchWholeFile& file : patch.wholeFiles)
      if (file.packedAt + file.packed > size) __builtin_trap();
    checkPatchStreams(in, patch, problem);
  }
  return 0;
}
