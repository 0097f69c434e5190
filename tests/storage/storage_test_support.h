// Small helpers for the storage tests: the game fixture's folder as the install folder, files
// written into it, packages built from (name, text) pairs with any banner and notes, and a report
// sink that keeps every error and trace line.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/core/report.h"
#include "engine/storage/package_writer.h"
#include "engine/storage/resources.h"
#include "tests/support/game_fixture.h"

namespace storage_test {

inline std::string textOf(const ResourceBlock& block) { return std::string(block.text(), block.size); }

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void writeFile(const std::filesystem::path& path, const std::string& text) { writeFile(path, ::bytesOf(text)); }

// A package holding `files` (name, content), with the given notes.
inline std::vector<uint8_t> makePackage(const std::vector<std::pair<std::string, std::string>>& files,
                                        PackageBuildOptions options = {}) {
  std::vector<PackageSourceEntry> entries;
  for (const auto& [name, text] : files) entries.push_back({name, ::bytesOf(text)});
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(buildPackage(entries, options, out, error)) << error;
  return out;
}

struct Report {
  int code;
  std::string text;
  std::string place;  // the place the report named (FILE:LINE:COL), "" when none
};
struct TraceReport {
  TraceLevel level;
  std::string text;
};

// A fresh install folder as engine().config.installFolder, empty resource state and captured reports.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine().config.installFolder = folder;
    engine().config.packageMode = false;
    engine().config.packageNotes = {};
    setReportSinks({[this](TraceLevel level, const std::string& text) { traces.push_back({level, text}); },
                    [this](int code, const std::string& text) { errors.push_back({code, text, currentReportPlace()}); }});
  }
  void TearDown() override {
    setReportSinks({});
  }

  void put(const std::string& relative, const std::string& text) { writeFile(folder / relative, text); }
  void putPackage(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& files,
                  PackageBuildOptions options = {}) {
    writeFile(folder / relative, makePackage(files, std::move(options)));
  }

  GameFixture game;
  const std::filesystem::path folder = game.dir();
  std::vector<Report> errors;
  std::vector<TraceReport> traces;
};

}  // namespace storage_test
