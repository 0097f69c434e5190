/*
 * Packs a save slot into one file and reads it back: a notice, a title between two 0xFF 0xFF
 * separators, the unpacked size and a zlib stream. The unpacked payload is a head of fields at set
 * positions, followed by sections whose counts stand in that head. Builder and parser must
 * therefore walk the sections in the same order with the same record sizes. slotPayloadSize
 * measures the zeroed buffer that buildSlotPayload fills, and both use the same history helpers so
 * that their lengths agree.
 */
#include "engine/storage/save_file.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/little_endian.h"
#include "engine/storage/system_values.h"
#include "engine/storage/zlib_blocks.h"

namespace {

constexpr size_t kNameField = 256;
// Scenario, voice and image names may fill this field completely and then have no NUL; getText
// stops at the field's end instead.
constexpr size_t kShortNameField = 28;
constexpr size_t kIdentityField = 80;
constexpr size_t kBackgroundField = 29;
constexpr size_t kAliasField = 261;
// zlib packs at most about 1032 to 1; a larger stated size is a damaged field.
constexpr uint64_t kInflateRatioLimit = 1032;
// 256 MiB, the largest unpacked size that readSlot accepts from a file.
constexpr uint64_t kPayloadLimit = 256u << 20;

// Copies at most `limit` bytes of `text` into a zeroed field.
void putText(uint8_t* p, size_t limit, const std::string& text) {
  // Writes no NUL itself. Where a terminator must remain, the caller passes one byte less than the
  // field's width.
  std::memcpy(p, text.data(), std::min(limit, text.size()));
}
// The text up to the first NUL or the field's end.
std::string getText(const uint8_t* p, size_t field) {
  const void* end = std::memchr(p, 0, field);
  size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : field;
  return std::string(reinterpret_cast<const char*>(p), length);
}

// Leaves out the oldest entries beyond the limit, as the count has a single byte in the head. With
// five entries too many, writing starts at index 5.
size_t writtenHistoryStart(const SaveSlot& slot) {
  return slot.history.size() > kSlotCountLimit ? slot.history.size() - kSlotCountLimit : 0;
}
// The parser finds the voice field by the text's NUL, so a NUL kept inside the text would shift
// everything after it.
size_t historyTextLength(const SavedHistoryEntry& entry) {
  // The text ends at its first NUL, and the page holds at most 4095 bytes.
  return std::min({entry.text.size(), std::strlen(entry.text.c_str()), kSlotPageTextSize - 1});
}

// Returns `size` when there is no pair. In a run of three 0xFF bytes the first two match, which is
// why writeSlot refuses a title that ends in 0xFF.
size_t findSeparator(const uint8_t* data, size_t size, size_t from) {
  for (size_t at = from; at + 1 < size; ++at)
    if (data[at] == 0xFF && data[at + 1] == 0xFF) return at;
  return size;
}

}  // namespace

// Must add up to exactly what buildSlotPayload writes, so a change to one needs the same change in
// the other. The fixed part of a history entry has to cover five 32-bit values, the text's NUL and
// the voice field: 20 + 1 + 28 = 49 bytes.
size_t slotPayloadSize(const SaveSlot& slot) {
  size_t size = (slot.numbers.size() + slot.strings.size()) * kSlotVariableRecordSize + kSlotHeadSize +
                kSlotPageTextSize + slot.scenarioText.size() + slot.characters.size() * kSlotCharacterRecordSize +
                slot.sounds.size() * kSlotSoundRecordSize;
  for (size_t i = writtenHistoryStart(slot); i < slot.history.size(); ++i)
    size += kSlotHistoryFixedSize + historyTextLength(slot.history[i]);
  return size;
}

bool buildSlotPayload(const SaveSlot& slot, std::vector<uint8_t>& payload) {
  payload.clear();
  // These counts are stored in one byte each. Too many characters or sounds make the save fail,
  // whereas a long history is shortened.
  if (slot.characters.size() > kSlotCountLimit || slot.sounds.size() > kSlotCountLimit) return false;
  if (slot.numbers.size() > UINT32_MAX || slot.strings.size() > UINT32_MAX || slot.scenarioText.size() > UINT32_MAX)
    return false;
  size_t historyStart = writtenHistoryStart(slot);
  // The zeros supply the terminators and the padding. Head bytes 141 to 175 and 184 to 187 belong
  // to no field and stay 0.
  payload.assign(slotPayloadSize(slot), 0);
  uint8_t* p = payload.data();

  putText(p, kIdentityField - 1, slot.identity);
  putText(p + 80, kShortNameField, slot.scenarioName);
  putU32(p + 108, static_cast<uint32_t>(slot.formatMark));
  putText(p + 112, kBackgroundField - 1, slot.backgroundName);
  putU32(p + 176, slot.resumeOffset);
  p[180] = slot.blockState;
  p[181] = slot.cdState;
  putU16(p + 182, slot.commandCode);
  putU32(p + 188, static_cast<uint32_t>(slot.numbers.size()));
  putU32(p + 192, static_cast<uint32_t>(slot.strings.size()));
  putU32(p + 196, static_cast<uint32_t>(slot.scenarioText.size()));
  p[200] = slot.windowOpen ? 1 : 0;
  p[201] = static_cast<uint8_t>(slot.characters.size());
  p[202] = static_cast<uint8_t>(slot.history.size() - historyStart);
  p[203] = static_cast<uint8_t>(slot.sounds.size());
  p[204] = slot.effectType;
  p[205] = slot.effectPower;
  putU16(p + 206, slot.effectSpeed);

  // From here the sections follow without gaps: numbers, strings, page text, scenario text,
  // history, characters, sounds. None has a marker, so only the head's counts and this order tell
  // the parser where each one starts.
  size_t at = kSlotHeadSize;
  for (const auto& [name, value] : slot.numbers) {
    putText(p + at, kNameField - 1, name);
    putU32(p + at + kNameField, static_cast<uint32_t>(value));
    at += kSlotVariableRecordSize;
  }
  for (const auto& [name, value] : slot.strings) {
    putText(p + at, kNameField - 1, name);
    putText(p + at + kNameField, kNameField - 1, value);
    at += kSlotVariableRecordSize;
  }
  putText(p + at, kSlotPageTextSize - 1, slot.pageText);
  at += kSlotPageTextSize;
  // memcpy must not be given a null pointer even for a length of zero, so an empty text is
  // skipped.
  if (!slot.scenarioText.empty()) std::memcpy(p + at, slot.scenarioText.data(), slot.scenarioText.size());
  at += slot.scenarioText.size();
  for (size_t i = historyStart; i < slot.history.size(); ++i) {
    const SavedHistoryEntry& entry = slot.history[i];
    putU32(p + at, static_cast<uint32_t>(entry.windowOpen));
    putU32(p + at + 4, static_cast<uint32_t>(entry.left));
    putU32(p + at + 8, static_cast<uint32_t>(entry.top));
    putU32(p + at + 12, static_cast<uint32_t>(entry.right));
    putU32(p + at + 16, static_cast<uint32_t>(entry.bottom));
    at += 20;
    size_t length = historyTextLength(entry);
    std::memcpy(p + at, entry.text.data(), length);
    // The extra byte is the text's NUL, already there from the zero fill.
    at += length + 1;
    putText(p + at, kShortNameField, entry.voice);
    at += kShortNameField;
  }
  for (const SavedCharacter& character : slot.characters) {
    putText(p + at, kAliasField - 1, character.alias);
    putU32(p + at + 261, static_cast<uint32_t>(character.x));
    putU32(p + at + 265, static_cast<uint32_t>(character.width));
    putText(p + at + 269, kShortNameField, character.image);
    at += kSlotCharacterRecordSize;
  }
  for (const SavedSound& sound : slot.sounds) {
    putText(p + at, kShortNameField - 1, sound.name);
    putText(p + at + 28, kAliasField - 1, sound.channel);
    // The name and channel fields take 28 + 261 = 289 bytes, which puts the level at 289 and the
    // flags at 291, as unpackSoundRecord expects.
    putU16(p + at + 289, sound.level);
    p[at + 291] = sound.flags;
    at += kSlotSoundRecordSize;
  }
  // Cross-checks the walk against slotPayloadSize; if the two disagree, the build is reported as
  // failed.
  return at == payload.size();
}

// When this returns false, `out` may already hold the sections read up to that point.
bool parseSlotPayload(const uint8_t* data, size_t size, SaveSlot& out) {
  out = {};
  // Makes the fixed head positions below readable and keeps size - at from wrapping in the first
  // check.
  if (size < kSlotHeadSize + kSlotPageTextSize) return false;
  const uint8_t* p = data;
  out.identity = getText(p, kIdentityField);
  out.scenarioName = getText(p + 80, kShortNameField);
  out.formatMark = static_cast<int32_t>(getU32(p + 108));
  out.backgroundName = getText(p + 112, kBackgroundField);
  out.resumeOffset = getU32(p + 176);
  out.blockState = p[180];
  out.cdState = p[181];
  out.commandCode = getU16(p + 182);
  uint32_t numberCount = getU32(p + 188), stringCount = getU32(p + 192), textLength = getU32(p + 196);
  out.windowOpen = p[200];
  uint8_t characterCount = p[201], historyCount = p[202], soundCount = p[203];
  out.effectType = p[204];
  out.effectPower = p[205];
  out.effectSpeed = getU16(p + 206);

  size_t at = kSlotHeadSize;
  // Divides instead of multiplying, so a huge count cannot overflow. With 1000 bytes left and
  // records of 300, a count of 3 fits and 4 does not. It relies on `at` never passing `size`.
  auto fits = [&](uint64_t count, uint64_t each) { return (size - at) / each >= count; };
  if (!fits(numberCount, kSlotVariableRecordSize)) return false;
  for (uint32_t i = 0; i < numberCount; ++i, at += kSlotVariableRecordSize)
    out.numbers.emplace_back(getText(p + at, kNameField), static_cast<int32_t>(getU32(p + at + kNameField)));
  if (!fits(stringCount, kSlotVariableRecordSize)) return false;
  for (uint32_t i = 0; i < stringCount; ++i, at += kSlotVariableRecordSize)
    out.strings.emplace_back(getText(p + at, kNameField), getText(p + at + kNameField, kNameField));
  if (!fits(1, kSlotPageTextSize)) return false;
  out.pageText = getText(p + at, kSlotPageTextSize);
  at += kSlotPageTextSize;
  if (!fits(textLength, 1)) return false;
  out.scenarioText.assign(p + at, p + at + textLength);
  at += textLength;
  // History entries vary in length, so each is checked on its own; the other record sections are
  // checked once for their whole count.
  for (unsigned i = 0; i < historyCount; ++i) {
    if (!fits(1, kSlotHistoryFixedSize)) return false;
    SavedHistoryEntry entry;
    entry.windowOpen = static_cast<int32_t>(getU32(p + at));
    entry.left = static_cast<int32_t>(getU32(p + at + 4));
    entry.top = static_cast<int32_t>(getU32(p + at + 8));
    entry.right = static_cast<int32_t>(getU32(p + at + 12));
    entry.bottom = static_cast<int32_t>(getU32(p + at + 16));
    at += 20;
    // The search is bounded by the payload's end, and a text without a NUL makes the slot invalid.
    const void* end = std::memchr(p + at, 0, size - at);
    if (!end) return false;
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (p + at));
    entry.text.assign(reinterpret_cast<const char*>(p + at), length);
    at += length + 1;
    // Checked again because the text may have used up the bytes that the fixed-size check counted
    // for the voice field.
    if (!fits(1, kShortNameField)) return false;
    entry.voice = getText(p + at, kShortNameField);
    at += kShortNameField;
    out.history.push_back(std::move(entry));
  }
  if (!fits(characterCount, kSlotCharacterRecordSize)) return false;
  for (unsigned i = 0; i < characterCount; ++i, at += kSlotCharacterRecordSize)
    out.characters.push_back({getText(p + at, kAliasField), static_cast<int32_t>(getU32(p + at + 261)),
                              static_cast<int32_t>(getU32(p + at + 265)), getText(p + at + 269, kShortNameField)});
  if (!fits(soundCount, kSlotSoundRecordSize)) return false;
  for (unsigned i = 0; i < soundCount; ++i, at += kSlotSoundRecordSize) out.sounds.push_back(unpackSoundRecord(p + at));
  // Bytes left over mean that the counts do not describe this payload, so it is refused.
  return at == size;
}

// Reads up to byte 291 without a length check, so the caller must supply at least 292 bytes.
SavedSound unpackSoundRecord(const uint8_t* record) {
  return {getText(record, kShortNameField), getText(record + 28, kAliasField), getU16(record + 289), record[291]};
}

bool writeSlot(const SaveSlot& slot, std::vector<uint8_t>& file) {
  file.clear();
  // Cut before the checks, since cutting can itself leave a 0xFF at the end. Such a byte would
  // pair with the separator's first byte, and the reader would end the title one byte early and
  // misread the size.
  std::string title = slot.title.substr(0, kSlotTitleLimit);
  if (title.find("\xFF\xFF") != std::string::npos || (!title.empty() && static_cast<uint8_t>(title.back()) == 0xFF))
    return false;
  std::vector<uint8_t> payload, packed;
  if (!buildSlotPayload(slot, payload) || payload.size() > UINT32_MAX) return false;
  if (!compressBlock(payload.data(), payload.size(), 9, packed)) return false;
  file.assign(kSaveNoticeText, kSaveNoticeText + kSaveNoticeLength);
  file.push_back(0xFF);
  file.push_back(0xFF);
  file.insert(file.end(), title.begin(), title.end());
  file.push_back(0xFF);
  file.push_back(0xFF);
  uint8_t size[4];
  putU32(size, static_cast<uint32_t>(payload.size()));
  file.insert(file.end(), size, size + 4);
  file.insert(file.end(), packed.begin(), packed.end());
  return true;
}

bool readSlot(const uint8_t* data, size_t size, SaveSlot& out) {
  out = {};
  // Any text may stand before the first separator here; only readSlotLabelTitle compares the
  // notice itself.
  size_t first = findSeparator(data, size, 0);
  if (first >= size) return false;
  size_t second = findSeparator(data, size, first + 2);
  // Six bytes are the separator and the size field: with the separator at 100, the size is at 102
  // and the stream starts at 106.
  if (second >= size || size - second < 6) return false;
  size_t streamAt = second + 6;
  uint64_t expected = getU32(data + second + 2);
  uint64_t packed = size - streamAt;
  // Tested before the payload is allocated, so a damaged size field cannot ask for a huge buffer.
  // A stream of 100 bytes may state at most 100 * 1032 + 1024 = 104224.
  if (expected < kSlotHeadSize + kSlotPageTextSize || expected > kPayloadLimit ||
      expected > packed * kInflateRatioLimit + 1024)
    return false;
  // One byte of room more than stated shows a stream that inflates to more.
  std::vector<uint8_t> payload(expected + 1);
  long got = inflateBlock(data + streamAt, packed, payload.data(), payload.size());
  if (got < 0 || static_cast<uint64_t>(got) != expected) return false;
  if (!parseSlotPayload(payload.data(), expected, out)) return false;
  // Set last because parseSlotPayload begins by clearing `out`. With separators at 10 and 20 the
  // title is the 8 bytes from 12.
  out.title.assign(reinterpret_cast<const char*>(data + first + 2), second - first - 2);
  return true;
}

// Gets the title without inflating anything, so a true result says nothing about the payload.
bool readSlotLabelTitle(const uint8_t* data, size_t size, std::string& title) {
  title.clear();
  if (size < kSaveNoticeLength + 2 || std::memcmp(data, kSaveNoticeText, kSaveNoticeLength) != 0 ||
      data[kSaveNoticeLength] != 0xFF || data[kSaveNoticeLength + 1] != 0xFF)
    return false;
  size_t from = kSaveNoticeLength + 2;
  // Without a second separator this is `size`: the title then runs to the end of the given bytes
  // and the result is still true.
  size_t end = findSeparator(data, size, from);
  title.assign(reinterpret_cast<const char*>(data + from), end - from);
  return true;
}
