/*
 * Keeps the text offsets already passed in each file and turns them into bytes and back. Marks,
 * lookups and restored names go through storedName, so they meet on the same key. The registry's
 * methods hold lock_ while they touch files_, and restore parses into a local map before taking
 * it. wholeReadTextEntries needs no registry: it works on raw bytes and salvages the leading
 * records of a form that restore would refuse.
 */
#include "engine/storage/read_text_registry.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/little_endian.h"

namespace {

// One byte more than kNameLimit, so a written name of 27 bytes still has a NUL after it.
constexpr size_t kNameField = 28;

// Cuts to 27 bytes and then at the first NUL: a 30-byte name and its first 27 bytes share one key.
std::string storedName(std::string_view file) {
  std::string name(file.substr(0, ReadTextRegistry::kNameLimit));
  if (size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  return name;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

void ReadTextRegistry::markRead(std::string_view file, uint32_t offset) {
  std::lock_guard guard(lock_);
  files_[storedName(file)].insert(offset);
}

bool ReadTextRegistry::wasRead(std::string_view file, uint32_t offset) const {
  std::lock_guard guard(lock_);
  auto found = files_.find(storedName(file));
  return found != files_.end() && found->second.count(offset) != 0;
}

void ReadTextRegistry::clear() {
  std::lock_guard guard(lock_);
  files_.clear();
}

std::vector<uint8_t> ReadTextRegistry::serialize() const {
  std::lock_guard guard(lock_);
  std::vector<uint8_t> out;
  putU32(out, static_cast<uint32_t>(files_.size()));
  for (const auto& [name, offsets] : files_) {
    size_t at = out.size();
    out.resize(at + kNameField, 0);
    std::memcpy(out.data() + at, name.data(), std::min(name.size(), kNameLimit));
    putU32(out, static_cast<uint32_t>(offsets.size()));
    for (uint32_t offset : offsets) putU32(out, offset);
  }
  return out;
}

bool ReadTextRegistry::restore(const uint8_t* data, size_t size) {
  // Check the whole form first, so that a damaged one adds nothing.
  std::map<std::string, std::set<uint32_t>> read;
  if (size < 4) return false;
  uint32_t count = getU32(data);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < kNameField + 4) return false;
    const char* name = reinterpret_cast<const char*>(data + at);
    const void* nul = std::memchr(name, 0, kNameField);
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - name) : kNameField;
    std::string key = storedName(std::string_view(name, length));
    uint32_t k = getU32(data + at + kNameField);
    at += kNameField + 4;
    // Dividing avoids an overflow: k = 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
    if ((size - at) / 4 < k) return false;
    std::set<uint32_t>& offsets = read[key];
    for (uint32_t j = 0; j < k; ++j, at += 4) offsets.insert(getU32(data + at));
  }
  std::lock_guard guard(lock_);
  for (auto& [name, offsets] : read) files_[name].insert(offsets.begin(), offsets.end());
  return true;
}

std::map<std::string, std::set<uint32_t>> ReadTextRegistry::entries() const {
  std::lock_guard guard(lock_);
  return files_;
}

std::vector<uint8_t> wholeReadTextEntries(const uint8_t* data, size_t size, bool& whole) {
  std::vector<uint8_t> out(4, 0);
  whole = size < 4;  // a file that never had one: nothing to restore
  if (size < 4) return out;
  uint32_t count = getU32(data);
  size_t at = 4;
  uint32_t kept = 0;
  for (; kept < count; ++kept) {
    if (size - at < kNameField + 4) break;
    uint32_t k = getU32(data + at + kNameField);
    // `at` still points at the record's name here, so the 32 bytes before the offsets are
    // subtracted first.
    if ((size - at - kNameField - 4) / 4 < k) break;
    size_t length = kNameField + 4 + static_cast<size_t>(k) * 4;
    out.insert(out.end(), data + at, data + at + length);
    at += length;
  }
  // Fills the four bytes reserved at the start with the number of records copied.
  putU32(out.data(), kept);
  whole = kept == count;
  return out;
}
