// The per-user settings store that stands in for the registry key HKCU\Software\<key>: one file
// per key under $XDG_CONFIG_HOME/nvq/ (backslashes of the key become folders) holding typed
// values (32-bit numbers, strings, binary blobs). Values are CP932 strings like the engine's.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SettingsStore {
 public:
  // Opens the store for `key` (for example "NVQ\\MyGame"); loads it if it exists.
  // `root` overrides $XDG_CONFIG_HOME/nvq (tests).
  explicit SettingsStore(std::string key, std::optional<std::filesystem::path> root = std::nullopt);

  std::optional<uint32_t> getNumber(const std::string& name) const;
  std::optional<std::string> getString(const std::string& name) const;
  std::optional<std::vector<uint8_t>> getBinary(const std::string& name) const;
  void setNumber(const std::string& name, uint32_t value);
  void setString(const std::string& name, const std::string& value);
  void setBinary(const std::string& name, const std::vector<uint8_t>& value);
  void remove(const std::string& name);

  // Writes the store to disk (safely: temporary file, flush, rename). Returns false on failure.
  bool save() const;
  const std::filesystem::path& filePath() const { return path_; }

  // The stored form, one value a line; loadText adds the values of such a text and skips lines
  // it cannot read (a damaged or cut-off file loads what it can; a last line without its line
  // end counts as cut off).
  std::string text() const;
  void loadText(std::string_view text);

 private:
  struct Value {
    enum Kind { Number, String, Binary } kind = Number;
    uint32_t number = 0;
    std::string text;
    std::vector<uint8_t> bytes;
    std::string name;  // as the engine wrote it, for the stored file
  };
  std::filesystem::path path_;
  std::map<std::string, Value> values_;  // names compared case-insensitively (stored upper-cased)
  void load();
};

// The install folder that the engine writes as the string value "InstallFolder" of its settings
// key (for example "Software\\Maker\\Game"), for the update tools; nothing when the key or the
// value is missing, empty or longer than 260 bytes.
std::optional<std::filesystem::path> installFolderSetting(const std::string& key,
                                                          std::optional<std::filesystem::path> root = std::nullopt);

}  // namespace platform
