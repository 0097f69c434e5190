// Building package files: the packing tool, the tests and the patch tool write packages that the
// engine's reader takes. Names are upper-cased and complemented, entries deflated.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PackageSourceEntry {
  std::string name;  // CP932 bare file name; stored upper-cased
  std::vector<uint8_t> bytes;
};

struct PackageBuildOptions {
  std::string banner;                // free text; the two closing line feeds are added
  std::array<std::string, 4> notes;  // CP932, up to 255 bytes each
  uint8_t version = 6;               // other values only to build refused packages in tests
  int level = 9;                     // zlib level of the entries
};

// Builds the whole package file into `out`. Fails (with a reason in `error`) on a name that is
// empty, longer than 28 bytes, holds a NUL or repeats another after upper-casing, on a note over
// 255 bytes, on a banner that would end early, or when the file would pass 4 GiB.
bool buildPackage(const std::vector<PackageSourceEntry>& entries, const PackageBuildOptions& options,
                  std::vector<uint8_t>& out, std::string& error);
