// The numbered slot files SAVEnn.DAT that hold one saved game each: the plain header (notice,
// scene title, payload size) and the zlib-packed payload with its 512-byte head and records.
// Writer and reader only; collecting and restoring the engine's state lives with the engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SavedHistoryEntry {
  int32_t windowOpen = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
  std::string voice;  // at most 28 bytes
};

struct SavedCharacter {
  std::string alias;  // at most 260 bytes
  int32_t x = 0;
  int32_t width = 0;
  std::string image;  // at most 28 bytes
};

struct SavedSound {
  std::string name;     // at most 27 bytes
  std::string channel;  // a channel alias, "CD" or "sequencer"; at most 260 bytes
  uint16_t level = 0;
  uint8_t flags = 0;  // bit 0 loop; bit 1 the channel's state was 1
};

namespace savedSoundFlag {
constexpr uint8_t Loop = 1;
constexpr uint8_t StateOne = 2;
}  // namespace savedSoundFlag

// One saved game as the file holds it. Longer texts than a field holds are cut when written.
struct SaveSlot {
  std::string title;           // the scene title, at most 255 bytes, never FF FF
  std::string identity;        // at most 79 bytes
  std::string scenarioName;    // at most 28 bytes
  int32_t formatMark = 2;
  std::string backgroundName;  // at most 28 bytes
  uint32_t resumeOffset = 0;
  uint8_t blockState = 0;
  uint8_t cdState = 0;  // bits 0-6 the track, bit 7 loop
  uint16_t commandCode = 0;
  uint8_t windowOpen = 0;
  uint8_t effectType = 0, effectPower = 0;
  uint16_t effectSpeed = 0;
  std::vector<std::pair<std::string, int32_t>> numbers;
  std::vector<std::pair<std::string, std::string>> strings;
  std::string pageText;  // at most 4095 bytes
  std::vector<uint8_t> scenarioText;
  std::vector<SavedHistoryEntry> history;  // oldest first; at most 255 are written (the newest)
  std::vector<SavedCharacter> characters;  // in file order: the engine's list from last to first
  std::vector<SavedSound> sounds;
};

constexpr size_t kSlotHeadSize = 512;
constexpr size_t kSlotPageTextSize = 4096;
constexpr size_t kSlotVariableRecordSize = 512;
constexpr size_t kSlotCharacterRecordSize = 297;
constexpr size_t kSlotSoundRecordSize = 292;
constexpr size_t kSlotHistoryFixedSize = 49;
constexpr size_t kSlotTitleLimit = 255;
constexpr size_t kSlotCountLimit = 255;  // the one-byte counts of characters and sounds

// Bytes of the payload that `slot` gives (history capped to the newest 255 entries).
size_t slotPayloadSize(const SaveSlot& slot);
// The uncompressed payload. False when the characters or sounds do not fit their one-byte counts.
bool buildSlotPayload(const SaveSlot& slot, std::vector<uint8_t>& payload);
// Reads a payload of exactly `size` bytes; false when any record runs past it or bytes are left.
bool parseSlotPayload(const uint8_t* data, size_t size, SaveSlot& out);

// The whole file. False when the payload cannot be built or compressed, or the title holds FF FF.
bool writeSlot(const SaveSlot& slot, std::vector<uint8_t>& file);
// Reads a whole file: the title between the first two FF FF pairs, the payload size after them,
// the zlib stream after that, which must inflate to exactly that size. The notice is not checked.
bool readSlot(const uint8_t* data, size_t size, SaveSlot& out);

// One 292-byte sound record (as the media part lists them) read back.
SavedSound unpackSoundRecord(const uint8_t* record);

// The slot menu's look at a file's start: true when it begins with the notice and FF FF; `title`
// is the text up to the next FF FF (or to the end of what is given).
bool readSlotLabelTitle(const uint8_t* data, size_t size, std::string& title);
