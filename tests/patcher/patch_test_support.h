// Fixtures for the patch tests: an old and a new package in a temporary folder, the patch between
// them laid out behind a stand-in tool image, and the package's content as the engine reads it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/package_file.h"
#include "engine/storage/package_writer.h"
#include "patcher/patch_builder.h"
#include "tests/support/game_fixture.h"

namespace patch_test {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, content

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> package(const Files& files, std::array<std::string, 4> notes, std::string banner = "pkg") {
  std::vector<PackageSourceEntry> entries;
  for (const auto& [name, text] : files) entries.push_back({name, bytesOf(text)});
  PackageBuildOptions options;
  options.banner = std::move(banner);
  options.notes = std::move(notes);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(buildPackage(entries, options, out, error)) << error;
  return out;
}

// name -> content of every entry, read with the engine's package reader; the first entry of a
// name wins, as the engine's lookup does. Empty when the package is not whole.
inline std::map<std::string, std::string> contentOf(const std::filesystem::path& path, PackageDirectory* seen = nullptr) {
  PackageDirectory directory;
  std::map<std::string, std::string> out;
  if (readPackageDirectory(path, directory) != PackageReadStatus::ok) return {};
  for (const PackageDirectoryEntry& entry : directory.entries) {
    auto block = readPackageEntry(path, entry.offset);
    if (!block) return {};
    out.emplace(entry.name, std::string(reinterpret_cast<const char*>(block->bytes.data()), block->size));
  }
  if (seen) *seen = directory;
  return out;
}

inline std::map<std::string, std::string> contentOf(const Files& files) {
  std::map<std::string, std::string> out;
  for (const auto& [name, text] : files) out.emplace(name, text);
  return out;
}

// The bytes that stand in for the tool's program image in front of the patch data.
inline std::vector<uint8_t> toolImage() { return bytesOf("stand-in for the tool's program image\n"); }

// The patch from `oldPackage` to `newPackage` (files on disk) with `wholeFiles`, behind the
// stand-in image.
inline std::vector<uint8_t> toolWithPatch(PatchBuildInput input) {
  std::vector<uint8_t> data;
  std::string error;
  EXPECT_TRUE(buildPatchData(input, data, error)) << error;
  std::vector<uint8_t> tool = toolImage();
  tool.insert(tool.end(), data.begin(), data.end());
  return tool;
}

inline PatchBuildInput diffOf(const std::filesystem::path& oldPackage, const std::filesystem::path& newPackage) {
  PatchBuildInput input;
  input.registrySubkey = "\\Test\\Game";
  input.targetName = "GAME.DAT";
  input.finishTime = patchFileTimeOf(int64_t{1700000000} * 1000000000);
  std::string error;
  EXPECT_TRUE(diffPackages(oldPackage, newPackage, input, error)) << error;
  return input;
}

}  // namespace patch_test
