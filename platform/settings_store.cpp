/*
 * Holds named numbers, strings and byte blobs in a map and converts them to and from a line-based
 * text file. The constructor turns the key into a path with keyComponents, starting from
 * configRoot unless a root is given, and load fills the map through loadText. Getters and setters
 * work on that map alone, so changes reach the disk only when save writes the result of text.
 * appendQuoted and readQuoted mirror each other, as do text and loadText, and a change to one side
 * of a pair needs the matching change in the other.
 */
#include "platform/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The stored form. One value a line, names and strings quoted:
//   "MsgSpeed" = number 30
//   "Title" = string "..."
//   "Window" = binary 0a0b0c
// Quoted text is UTF-8 where the CP932 characters convert both ways; every other byte is
// written as \xHH, so any CP932 byte string survives unchanged.
constexpr char fileHeader[] = "# nvq settings: \"name\" = number <decimal> | string \"<text>\" | binary <hex>\n";

void appendHexByte(std::string& out, uint8_t b) {
  static const char digits[] = "0123456789abcdef";
  out += digits[b >> 4];
  out += digits[b & 15];
}

// Walks the bytes by character: printable ASCII is copied, with quote and backslash escaped, other
// ASCII becomes an escape (0x01 gives \x01), and bytes from 0x80 go through a trial conversion.
void appendQuoted(std::string& out, std::string_view sjis) {
  out += '"';
  for (size_t i = 0; i < sjis.size(); ++i) {
    auto c = static_cast<uint8_t>(sjis[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        out += "\\x";
        appendHexByte(out, c);
      }
      continue;
    }
    size_t length = (isLeadByte(c) && i + 1 < sjis.size() && isTrailByte(static_cast<uint8_t>(sjis[i + 1]))) ? 2 : 1;
    std::string_view chunk = sjis.substr(i, length);
    std::string utf8 = sjisToUtf8(chunk);
    // Readable only when it comes back as the same bytes and is no control or replacement character.
    bool readable = utf8 != "\xEF\xBF\xBD" && utf8.size() >= 2 &&
                    !(static_cast<uint8_t>(utf8[0]) == 0xC2 && static_cast<uint8_t>(utf8[1]) < 0xA0) &&
                    utf8ToSjis(utf8) == chunk;
    // Several CP932 codes share one Unicode character and would come back as a different code;
    // such chunks are escaped byte by byte instead.
    if (readable) {
      out += utf8;
    } else {
      for (char b : chunk) {
        out += "\\x";
        appendHexByte(out, static_cast<uint8_t>(b));
      }
    }
    i += length - 1;
  }
  out += '"';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at `pos` (which must hold the opening quote) and leaves `pos` behind the
// closing quote. False when the text is not closed or an escape is broken.
bool readQuoted(std::string_view line, size_t& pos, std::string& sjis) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  sjis.clear();
  // Literal bytes are gathered and converted together, because a UTF-8 character of several bytes
  // cannot be converted one byte at a time.
  std::string run;  // literal UTF-8 waiting to be converted
  auto flush = [&]() {
    sjis += utf8ToSjis(run);
    run.clear();
  };
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') {
      flush();
      return true;
    }
    if (c != '\\') {
      run += c;
      continue;
    }
    if (pos >= line.size()) return false;
    char e = line[pos++];
    char raw = 0;
    switch (e) {
      case '\\': raw = '\\'; break;
      case '"': raw = '"'; break;
      case 'n': raw = '\n'; break;
      case 'r': raw = '\r'; break;
      case 't': raw = '\t'; break;
      case 'x': {
        if (pos + 2 > line.size()) return false;
        int hi = hexValue(line[pos]), lo = hexValue(line[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        raw = static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default: return false;
    }
    // Text before the escape has to be converted first to keep the order. The escaped byte itself
    // bypasses conversion, since a lone 0x81 is not valid UTF-8: a\x81 yields the bytes 61 81.
    flush();
    sjis += raw;
  }
  return false;
}

void skipSpaces(std::string_view line, size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

bool onlySpacesLeft(std::string_view line, size_t pos) {
  skipSpaces(line, pos);
  return pos == line.size();
}

// Accepts -2147483648 to 4294967295 and stores negatives in two's complement, so -1 becomes
// 4294967295. A sign without digits and trailing text are refused.
bool readNumber(std::string_view line, size_t pos, uint32_t& value) {
  bool negative = pos < line.size() && line[pos] == '-';
  if (negative) ++pos;
  uint64_t n = 0;
  size_t digits = 0;
  for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos, ++digits) {
    n = n * 10 + static_cast<uint64_t>(line[pos] - '0');
    // Testing after each digit keeps n far below the 64-bit limit, however long the digit string
    // is.
    if (n > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
  }
  if (digits == 0 || !onlySpacesLeft(line, pos)) return false;
  value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(n)) : static_cast<uint32_t>(n);
  return true;
}

bool readHex(std::string_view line, size_t pos, std::vector<uint8_t>& bytes) {
  bytes.clear();
  int high = -1;
  for (; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == ' ' || c == '\t') continue;
    int v = hexValue(c);
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  // A leftover half means an odd number of digits. No digits at all is valid and gives an empty
  // blob, the form text writes for one.
  return high < 0;
}

fs::path configRoot() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts; a relative one would make the settings depend on the working
  // directory.
  if (xdg && xdg[0] == '/') return fs::path(xdg) / "nvq";
  const char* home = std::getenv("HOME");
  std::string homeDir = (home && home[0] == '/') ? home : "";
  if (homeDir.empty()) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
      homeDir = found->pw_dir;
  }
  if (homeDir.empty()) homeDir = "/tmp";
  return fs::path(homeDir) / ".config" / "nvq";
}

// The key's components as file names: CP932 converted to UTF-8, "\" (outside two-byte
// characters) separating folders. Names that could leave the root or are not names are altered.
std::vector<std::string> keyComponents(std::string_view key) {
  std::vector<std::string> parts;
  std::string part;
  auto finish = [&]() {
    if (part.empty()) return;
    std::string utf8 = sjisToUtf8(part);
    for (char& c : utf8)
      if (c == '/' || static_cast<uint8_t>(c) < 0x20) c = '_';
    // The folder references . and .. become _. and _.., so joining such a component cannot climb
    // out of the root.
    if (utf8 == "." || utf8 == "..") utf8 = "_" + utf8;
    parts.push_back(utf8);
    part.clear();
  };
  for (size_t i = 0; i < key.size(); ++i) {
    auto c = static_cast<uint8_t>(key[i]);
    // A trail byte may be 0x5C, the code of the backslash (as in 95 5C), so a pair is taken whole
    // before the separator test.
    if (isLeadByte(c) && i + 1 < key.size() && isTrailByte(static_cast<uint8_t>(key[i + 1]))) {
      part += key.substr(i, 2);
      ++i;
    } else if (c == '\\') {
      finish();
    } else {
      part += static_cast<char>(c);
    }
  }
  finish();
  // The constructor calls back() on the list, which needs at least one entry; an empty key thus
  // becomes _.conf.
  if (parts.empty()) parts.push_back("_");
  return parts;
}

}  // namespace

SettingsStore::SettingsStore(std::string key, std::optional<fs::path> root) {
  fs::path folder = root ? *root : configRoot();
  std::vector<std::string> parts = keyComponents(key);
  // Only the last component gets the extension: the key NVQ\MyGame ends in NVQ/MyGame.conf when no
  // entry with other casing is found.
  parts.back() += ".conf";
  // Existing folders and files are found whatever their case, as registry keys are.
  for (const std::string& part : parts) {
    auto found = findEntryNoCase(folder, part);
    folder = found ? *found : folder / part;
  }
  path_ = folder;
  load();
}

// A value of another kind counts as missing; nothing is converted between kinds.
std::optional<uint32_t> SettingsStore::getNumber(const std::string& name) const {
  auto it = values_.find(upperSjis(name));
  if (it == values_.end() || it->second.kind != Value::Number) return std::nullopt;
  return it->second.number;
}

std::optional<std::string> SettingsStore::getString(const std::string& name) const {
  auto it = values_.find(upperSjis(name));
  if (it == values_.end() || it->second.kind != Value::String) return std::nullopt;
  return it->second.text;
}

std::optional<std::vector<uint8_t>> SettingsStore::getBinary(const std::string& name) const {
  auto it = values_.find(upperSjis(name));
  if (it == values_.end() || it->second.kind != Value::Binary) return std::nullopt;
  return it->second.bytes;
}

// Replaces a value of that name whatever its kind was. The map key is upper-cased, so MsgSpeed and
// msgspeed share one entry, while name keeps the latest spelling for the file.
void SettingsStore::setNumber(const std::string& name, uint32_t value) {
  Value v;
  v.kind = Value::Number;
  v.number = value;
  v.name = name;
  values_[upperSjis(name)] = std::move(v);
}

void SettingsStore::setString(const std::string& name, const std::string& value) {
  Value v;
  v.kind = Value::String;
  v.text = value;
  v.name = name;
  values_[upperSjis(name)] = std::move(v);
}

void SettingsStore::setBinary(const std::string& name, const std::vector<uint8_t>& value) {
  Value v;
  v.kind = Value::Binary;
  v.bytes = value;
  v.name = name;
  values_[upperSjis(name)] = std::move(v);
}

void SettingsStore::remove(const std::string& name) { values_.erase(upperSjis(name)); }

// The map iterates in order of its upper-cased names, so the order in which values were set does
// not show in the text.
std::string SettingsStore::text() const {
  std::string out = fileHeader;
  for (const auto& [upper, value] : values_) {
    appendQuoted(out, value.name.empty() ? upper : value.name);
    switch (value.kind) {
      case Value::Number:
        out += " = number ";
        out += std::to_string(value.number);
        break;
      case Value::String:
        out += " = string ";
        appendQuoted(out, value.text);
        break;
      case Value::Binary:
        out += " = binary ";
        for (uint8_t b : value.bytes) appendHexByte(out, b);
        break;
    }
    out += '\n';
  }
  return out;
}

// Entries are added to those already present, and a later line replaces an earlier one with the
// same name.
void SettingsStore::loadText(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Every stored line ends with a line end: a line without one was cut off, and a cut-off
    // number would read as a different number.
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    size_t pos = 0;
    skipSpaces(line, pos);
    if (pos >= line.size() || line[pos] == '#') continue;
    Value value;
    if (!readQuoted(line, pos, value.name)) continue;
    skipSpaces(line, pos);
    if (pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    skipSpaces(line, pos);
    size_t wordEnd = pos;
    while (wordEnd < line.size() && line[wordEnd] != ' ' && line[wordEnd] != '\t') ++wordEnd;
    std::string_view kind = line.substr(pos, wordEnd - pos);
    pos = wordEnd;
    skipSpaces(line, pos);
    bool ok = false;
    if (kind == "number") {
      value.kind = Value::Number;
      ok = readNumber(line, pos, value.number);
    } else if (kind == "string") {
      value.kind = Value::String;
      // The other two readers check the rest of the line themselves; readQuoted stops behind the
      // closing quote, so the tail needs its own test.
      ok = readQuoted(line, pos, value.text) && onlySpacesLeft(line, pos);
    } else if (kind == "binary") {
      value.kind = Value::Binary;
      ok = readHex(line, pos, value.bytes);
    }
    // The key is computed before the assignment moves value, so value.name is still intact. An
    // unknown kind leaves ok false and the line is skipped.
    if (ok) values_[upperSjis(value.name)] = std::move(value);
  }
}

void SettingsStore::load() {
  std::vector<uint8_t> data;
  if (!readWholeFile(path_, data)) return;
  loadText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool SettingsStore::save() const {
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  std::string data = text();
  return writeFileSafely(path_, data.data(), data.size(), path_.filename().string() + ".tmp");
}

std::optional<fs::path> installFolderSetting(const std::string& key, std::optional<fs::path> root) {
  SettingsStore store(key, std::move(root));
  std::optional<std::string> folder = store.getString("InstallFolder");
  // The limit counts CP932 bytes before conversion, so 130 two-byte characters still pass.
  if (!folder || folder->empty() || folder->size() > 260) return std::nullopt;
  return fs::path(sjisToUtf8(*folder));
}

}  // namespace platform
