// The read-text registry: for each scenario file, the offsets of the text runs whose wait the
// player has passed at least once, so that skip mode can pass them in later games. Kept in the
// system-values file. Game thread; the UI thread only while the game thread is paused (a lock
// guards it all the same).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ReadTextRegistry {
 public:
  // File names are kept as the file stores them (at most 27 bytes), so that a position marked
  // before a restart is found after it.
  static constexpr size_t kNameLimit = 27;

  void markRead(std::string_view file, uint32_t offset);
  bool wasRead(std::string_view file, uint32_t offset) const;
  void clear();

  // Serial form: uint32 file count; per file its name (28 bytes, NUL-padded), uint32 k and k
  // ascending uint32 offsets; little-endian.
  std::vector<uint8_t> serialize() const;
  // Adds the entries of a serial form. False (nothing added) when it does not hold together.
  bool restore(const uint8_t* data, size_t size);

  std::map<std::string, std::set<uint32_t>> entries() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::set<uint32_t>> files_;
};

// The files at the start of a serial form whose records are whole, as a serial form of their own;
// `whole` is false when the form breaks off or lies about its counts (shorter than its count
// field: an empty registry).
std::vector<uint8_t> wholeReadTextEntries(const uint8_t* data, size_t size, bool& whole);
