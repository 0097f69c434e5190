// The initialisation file: Windows-style sections and keys, compared case-insensitively. Values
// keep their bytes (CP932).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

class IniFile {
 public:
  bool load(const std::filesystem::path& path);
  void parse(const std::string& text);
  std::optional<std::string> get(const std::string& section, const std::string& key) const;
  std::string getString(const std::string& section, const std::string& key, const std::string& fallback) const;
  // The leading integer of the value (as the profile reader gives it), or the fallback.
  int32_t getInt(const std::string& section, const std::string& key, int32_t fallback) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;  // upper-cased names
};
