/*
 * Parses sections and keys into a nested map and answers lookups from it. Names are trimmed and
 * upper-cased when stored and upper-cased again when looked up, which makes the comparison
 * case-insensitive. The typed getters go through get and add a fallback.
 */
#include "engine/shell/ini_file.h"

#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool IniFile::load(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (!platform::readWholeFile(path, bytes)) return false;
  parse(std::string(bytes.begin(), bytes.end()));
  return true;
}

void IniFile::parse(const std::string& text) {
  std::string section;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a line end is still read; the position then passes the end of the text
    // and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // The length is close - 1 because the name starts after the bracket: in "[AB]" close is 3
      // and two bytes are taken. Without a closing bracket the rest of the line is the name.
      section = platform::upperSjis(trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = platform::upperSjis(trim(line.substr(0, eq)));
    std::string value = trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    sections_[section].emplace(key, value);  // the first occurrence of a key counts
  }
}

std::optional<std::string> IniFile::get(const std::string& section, const std::string& key) const {
  auto s = sections_.find(platform::upperSjis(section));
  if (s == sections_.end()) return std::nullopt;
  auto k = s->second.find(platform::upperSjis(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

std::string IniFile::getString(const std::string& section, const std::string& key, const std::string& fallback) const {
  auto v = get(section, key);
  return v ? *v : fallback;
}

// A missing or empty value gives the fallback, but text without leading digits gives 0; "12abc"
// gives 12.
int32_t IniFile::getInt(const std::string& section, const std::string& key, int32_t fallback) const {
  auto v = get(section, key);
  if (!v || v->empty()) return fallback;
  return static_cast<int32_t>(std::strtol(v->c_str(), nullptr, 10));
}
