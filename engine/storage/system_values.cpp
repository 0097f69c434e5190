/*
 * Gathers the state that outlives a single game, packs it into one compressed file, and puts it
 * back at start-up. Saving collects variables, seen names and registry bytes into a
 * SystemValuesContent, lays them out as a flat payload, compresses that behind an 80-byte header
 * and writes the result. Loading runs the same path backwards, and the parser walks the sections
 * in the order the builder wrote them, so the two must change together. Content that parsed before
 * a break is still restored. The engine's settings object decides whether MMX is reported, whether
 * write failures are silent and whether damage was already announced.
 */
#include "engine/storage/system_values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/engine.h"
#include "engine/core/report.h"
#include "engine/storage/little_endian.h"
#include "engine/storage/read_text_registry.h"
#include "engine/storage/resources.h"
#include "engine/storage/zlib_blocks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/hardware.h"
#include "platform/sjis.h"

// "このファイルはセーブデータです。書き換えると正しく動作しなくなります。"
const char kSaveNoticeText[] =
    "\x82\xb1\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xcd\x83Z\x81[\x83u\x83" "f\x81[\x83^\x82\xc5\x82\xb7\x81"
    "B\x8f\x91\x82\xab\x8a\xb7\x82\xa6\x82\xe9\x82\xc6\x90\xb3\x82\xb5\x82\xad\x93\xae\x8d\xec\x82\xb5\x82"
    "\xc8\x82\xad\x82\xc8\x82\xe8\x82\xdc\x82\xb7\x81" "B";
// "ディスクの書き込みに失敗しました。\n書き込み禁止ディスクで実行していないか\nまたは、ディスクに空き容量が
// あるか確認してください。"
const char kDiskWriteFailedText[] =
    "\x83" "f\x83" "B\x83X\x83N\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc"
    "\x82\xb5\x82\xbd\x81" "B\n\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x8b\xd6\x8e~\x83" "f\x83" "B\x83X\x83N\x82\xc5"
    "\x8e\xc0\x8ds\x82\xb5\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x82\xa9\n\x82\xdc\x82\xbd\x82\xcd\x81" "A\x83" "f\x83"
    "B\x83X\x83N\x82\xc9\x8b\xf3\x82\xab\x97" "e\x97\xca\x82\xaa\x82\xa0\x82\xe9\x82\xa9\x8am\x94" "F\x82\xb5\x82"
    "\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81" "B";

namespace {

// "申し訳ありません。プログラム内部のエラーです\nコード(%s)"
const char kInternalErrorFormat[] =
    "\x90\\\x82\xb5\x96\xf3\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B\x83v\x83\x8d\x83O\x83\x89\x83\x80\x93\xe0"
    "\x95\x94\x82\xcc\x83G\x83\x89\x81[\x82\xc5\x82\xb7\n\x83R\x81[\x83h(%s)";

constexpr const char* kFileName = "SAVE00.DAT";
constexpr const char* kTempName = "NVQSAVE.TMP";
constexpr size_t kHeaderSize = 80;
// The head holds three section counts at offsets 0, 4 and 8, then the hardware values from 12 to
// 23. Records start right after it, at offset 256.
constexpr size_t kHeadSize = 256;
// One variable takes two 256-byte halves: the name, then either a text value or a 4-byte number
// followed by 252 zero bytes.
constexpr size_t kRecordSize = 512;
constexpr size_t kFieldSize = 256;
constexpr size_t kSeenNameSize = 28;
// A payload larger than this is a damaged size field, not a real file.
constexpr uint32_t kPayloadLimit = 64u << 20;

// Copies at most `field - 1` bytes of `text` (never half a two-byte character) and leaves the
// rest of the field zero.
void putText(uint8_t* field, size_t fieldSize, const std::string& text) {
  // `n` grows by whole characters, so the cut falls between them. In a 28-byte field, 26
  // single-byte characters followed by a two-byte one stop at 26, since 26 + 2 exceeds 27. The
  // terminating zero is not written here: the field must already be zero, as the fresh payload is.
  size_t n = 0;
  while (n < text.size()) {
    size_t step = (platform::isLeadByte(static_cast<uint8_t>(text[n])) && n + 1 < text.size()) ? 2 : 1;
    if (n + step > fieldSize - 1) break;
    n += step;
  }
  std::memcpy(field, text.data(), n);
}

std::string getText(const uint8_t* field, size_t fieldSize) {
  // The search stays inside the field, so a field without a zero byte yields all `fieldSize` bytes
  // instead of running into the next one.
  const void* nul = std::memchr(field, 0, fieldSize);
  size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : fieldSize;
  return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

uint8_t cpuVendorCode(const std::string& vendor) {
  // The position in this list is the stored code less one, so "AuthenticAMD" at index 2 gives 3.
  // Reordering would change the meaning of the numbers in the file. The match is exact, including
  // the trailing space of the UMC entry.
  constexpr std::string_view kVendors[] = {"GenuineIntel", "UMC UMC UMC ", "AuthenticAMD", "CyrixInstead",
                                           "NexGenDriven", "CentaurHauls", "RiseRiseRise"};
  for (uint8_t i = 0; i < 7; ++i)
    if (vendor == kVendors[i]) return static_cast<uint8_t>(i + 1);
  return 0;
}

namespace {

// Facts about the machine, made from the probe on first use and never changed: process-wide, as
// the machine is the same for every engine.
const HardwareRecord& machineRecord() {
  static const HardwareRecord made = [] {
    const platform::HardwareInfo& info = platform::probeHardware();
    HardwareRecord r;
    r.vendorCode = cpuVendorCode(info.vendor);
    r.family = static_cast<uint8_t>(info.family);
    r.model = static_cast<uint8_t>(info.model);
    r.stepping = static_cast<uint8_t>(info.stepping);
    // The measured tick rate wins when there is one: 2,400,000,000 ticks per second gives 2400. A
    // zero rate means no measurement, and the probe's own figure is used.
    r.cpuMhz = info.ticksPerSecond ? static_cast<uint32_t>(info.ticksPerSecond / 1000000) : info.cpuMhz;
    r.memoryMb = info.memoryMb;
    r.osType = 0;
    r.mmx = info.mmx;
    r.simd = info.sse;
    return r;
  }();
  return made;
}

}  // namespace

HardwareRecord hardwareRecord() {
  // Works on a copy, because the machine's record is shared by every engine while the setting
  // belongs to one. The setting can only take the MMX flag away; allowing it does not give the
  // flag to a processor that lacks it.
  HardwareRecord record = machineRecord();
  record.mmx = record.mmx && engine().systemValues.mmxAllowed;
  return record;
}

void setMmxAllowed(bool allowed) { engine().systemValues.mmxAllowed = allowed; }

std::vector<uint8_t> buildSystemValuesPayload(const SystemValuesContent& content, const HardwareRecord& hardware) {
  const auto& numbers = content.variables.numbers;
  const auto& strings = content.variables.strings;
  // Numbers and strings share one record size, so their counts can be added. With 2 numbers, 1
  // string, 3 seen names and 10 registry bytes the payload is 256 + 1 + 1536 + 84 + 10 = 1887
  // bytes. The zero fill supplies the text terminators, the padding and the closing byte, none of
  // which is written explicitly.
  size_t records = numbers.size() + strings.size();
  // The size the format states: the head, the records, the registry and one closing zero byte.
  std::vector<uint8_t> payload(kHeadSize + 1 + kRecordSize * records + kSeenNameSize * content.seenNames.size() +
                                   content.registry.size(),
                               0);
  uint8_t* p = payload.data();
  putU32(p + 0, static_cast<uint32_t>(numbers.size()));
  putU32(p + 4, static_cast<uint32_t>(strings.size()));
  putU32(p + 8, static_cast<uint32_t>(content.seenNames.size()));
  p[12] = hardware.vendorCode;
  p[13] = hardware.family;
  p[14] = hardware.model;
  p[15] = hardware.stepping;
  putU32(p + 16, hardware.cpuMhz);
  putU16(p + 20, static_cast<uint16_t>(hardware.memoryMb));
  putU16(p + 22, hardware.osType);
  p[255] = 0xFF;
  size_t at = kHeadSize;
  for (const auto& [name, value] : numbers) {
    putText(p + at, kFieldSize, name);
    // The cast keeps the bit pattern, so -1 is stored as FF FF FF FF and the parser's cast back to
    // a signed value restores it.
    putU32(p + at + kFieldSize, static_cast<uint32_t>(value));
    at += kRecordSize;
  }
  for (const auto& [name, value] : strings) {
    putText(p + at, kFieldSize, name);
    putText(p + at + kFieldSize, kFieldSize, value);
    at += kRecordSize;
  }
  for (const std::string& name : content.seenNames) {
    putText(p + at, kSeenNameSize, name);
    at += kSeenNameSize;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!content.registry.empty()) std::memcpy(p + at, content.registry.data(), content.registry.size());
  return payload;
}

bool buildSystemValuesFile(const std::vector<uint8_t>& payload, std::vector<uint8_t>& file) {
  std::vector<uint8_t> packed;
  // `file` is touched only after compression succeeds, so on failure the caller's buffer keeps its
  // contents.
  if (!compressBlock(payload.data(), payload.size(), 9, packed)) return false;
  file.assign(kHeaderSize, 0);
  std::memcpy(file.data(), kSaveNoticeText, kSaveNoticeLength);
  // This pair directly follows the 70 notice bytes, which contain no FF, so the parser's search
  // stops here. The payload size comes next, at 72 to 75, and 76 to 79 stay zero.
  file[70] = 0xFF;
  file[71] = 0xFF;
  putU32(file.data() + 72, static_cast<uint32_t>(payload.size()));
  file.insert(file.end(), packed.begin(), packed.end());
  return true;
}

bool parseSystemValuesFile(const uint8_t* data, size_t size, SystemValuesContent& out) {
  out = {};
  if (size < kHeaderSize) return false;
  // The payload size follows the first FF FF pair (after the notice text).
  size_t pair = 0;
  while (pair + 1 < size && !(data[pair] == 0xFF && data[pair + 1] == 0xFF)) ++pair;
  // When no pair was found, `pair` ends at size - 1 and this test fails the file as well.
  // Otherwise it ensures that the two marker bytes and the four size bytes all lie inside the
  // data.
  if (pair + 6 > size) return false;
  uint32_t expected = getU32(data + pair + 2);
  // zlib packs at most about 1032 to 1, so a larger size is a damaged field.
  uint64_t packed = size - kHeaderSize;
  // Checked before the buffer is allocated, so a damaged size cannot demand a huge one. For 100
  // packed bytes the ratio allows at most 100 * 1032 + 1024 = 104224.
  if (expected < kHeadSize || expected > kPayloadLimit || expected > packed * 1032 + 1024) return false;
  std::vector<uint8_t> payload(expected);
  // A stream that breaks off still gives the sections before the break.
  bool complete = false;
  size_t length = inflatePrefix(data + kHeaderSize, size - kHeaderSize, payload.data(), payload.size(), complete);
  // Without a full head the section counts cannot be relied on. From here `length`, the bytes
  // really produced, bounds the reads, not the stated size.
  if (length < kHeadSize) return false;
  const uint8_t* p = payload.data();

  uint32_t a = getU32(p), b = getU32(p + 4), r = getU32(p + 8);
  size_t at = kHeadSize;
  // Dividing the room left avoids a product of an unchecked count that could overflow. `at` stays
  // within `length`, so the subtraction cannot wrap. In the 1887-byte example, 1631 / 512 = 3
  // admits the 2 numbers, 607 / 512 = 1 admits the string, and 95 / 28 = 3 admits the 3 names.
  if ((length - at) / kRecordSize < a) return false;
  for (uint32_t i = 0; i < a; ++i, at += kRecordSize)
    out.variables.numbers.emplace_back(getText(p + at, kFieldSize), static_cast<int32_t>(getU32(p + at + kFieldSize)));
  // Returning here leaves the numbers already read in `out`, which the loader still restores.
  if ((length - at) / kRecordSize < b) return false;
  for (uint32_t i = 0; i < b; ++i, at += kRecordSize)
    out.variables.strings.emplace_back(getText(p + at, kFieldSize), getText(p + at + kFieldSize, kFieldSize));
  if ((length - at) / kSeenNameSize < r) return false;
  for (uint32_t i = 0; i < r; ++i, at += kSeenNameSize) out.seenNames.push_back(getText(p + at, kSeenNameSize));
  bool registryWhole = false;
  // The registry has no count in the head; it is whatever remains, closing zero byte included. In
  // the example that is 1887 - 1876 = 11 bytes for a 10-byte registry.
  out.registry = wholeReadTextEntries(p + at, length - at, registryWhole);
  return complete && registryWhole;
}

int saveSystemValues() {
  SystemValuesContent content;
  engine().systemVariables->collect(content.variables);
  content.seenNames = seenResources();
  content.registry = engine().readTexts.serialize();
  std::vector<uint8_t> payload = buildSystemValuesPayload(content, hardwareRecord());

  std::vector<uint8_t> file;
  if (!buildSystemValuesFile(payload, file)) {
    char text[256];
    std::snprintf(text, sizeof text, kInternalErrorFormat, "SaveSystemVal");
    reportError(errorCode::InternalError, text);
    return 0;
  }
  auto target = platform::resolveGamePathForWrite(engine().config.installFolder, kFileName);
  if (!target || !platform::writeFileSafely(*target, file.data(), file.size(), kTempName)) {
    // Running from a CD silences only the message; the result is still 0.
    if (!engine().systemValues.runFromCd) reportError(errorCode::DiskWriteFailed, kDiskWriteFailedText);
    return 0;
  }
  return 1;
}

namespace {

// "システムデータ(SAVE00.DAT)が壊れていました。\n読み取れた部分だけを復元しました。\n壊れたファイルは「%s」として残してあります。"
const char kDamagedKeptFormat[] =
    "\x83V\x83X\x83" "e\x83\x80\x83" "f\x81[\x83^(SAVE00.DAT)\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82"
    "\xb5\x82\xbd\x81" "B\n\x93\xc7\x82\xdd\x8e\xe6\x82\xea\x82\xbd\x95\x94\x95\xaa\x82\xbe\x82\xaf\x82\xf0\x95\x9c"
    "\x8c\xb3\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81" "B\n\x89\xf3\x82\xea\x82\xbd\x83t\x83@\x83" "C\x83\x8b\x82\xcd"
    "\x81u%s\x81v\x82\xc6\x82\xb5\x82\xc4\x8e" "c\x82\xb5\x82\xc4\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81" "B";
// "システムデータ(SAVE00.DAT)が壊れていました。\n読み取れた部分だけを復元しました。"
const char kDamagedText[] =
    "\x83V\x83X\x83" "e\x83\x80\x83" "f\x81[\x83^(SAVE00.DAT)\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82"
    "\xb5\x82\xbd\x81" "B\n\x93\xc7\x82\xdd\x8e\xe6\x82\xea\x82\xbd\x95\x94\x95\xaa\x82\xbe\x82\xaf\x82\xf0\x95\x9c"
    "\x8c\xb3\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81" "B";

// The damaged file is kept beside the new one, so the next write loses nothing for good.
std::string keepDamagedFile(const std::vector<uint8_t>& bytes) {
  platform::LocalTime now = platform::localNow();
  char name[64];
  // The zero-padded fields make the names sort by time, and the second is the finest unit. The
  // name takes 34 characters with a four-digit year, well within the buffer.
  std::snprintf(name, sizeof name, "%s.damaged-%04d%02d%02d-%02d%02d%02d", kFileName, now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  auto target = platform::resolveGamePathForWrite(engine().config.installFolder, name);
  if (!target || !platform::writeFileSafely(*target, bytes.data(), bytes.size(), kTempName)) {
    trace(TraceLevel::Error, "the damaged %s could not be kept as %s", kFileName, name);
    // The empty string tells reportDamagedFile to use the message that names no kept file.
    return {};
  }
  return name;
}

void reportDamagedFile(const std::vector<uint8_t>& bytes) {
  SystemValuesSettings& settings = engine().systemValues;
  trace(TraceLevel::Error, "%s is damaged: only its whole sections were restored", kFileName);
  if (settings.damageReported) return;  // once per run, even when the file stays as it is
  // Set before the copy is attempted, so a failed copy is not retried on a later load. The trace
  // above still runs each time.
  settings.damageReported = true;
  std::string kept = keepDamagedFile(bytes);
  char text[256];
  if (kept.empty())
    std::snprintf(text, sizeof text, "%s", kDamagedText);
  else
    std::snprintf(text, sizeof text, kDamagedKeptFormat, kept.c_str());
  reportError(errorCode::Notice, text);
}

}  // namespace

void loadSystemValues() {
  std::vector<uint8_t> bytes;
  if (!platform::readGameFile(engine().config.installFolder, kFileName, bytes)) return;
  SystemValuesContent content;
  bool whole = parseSystemValuesFile(bytes.data(), bytes.size(), content);
  // Restoring does not wait for `whole`: after damage, `content` holds the sections that passed
  // their checks, possibly none.
  engine().systemVariables->restore(content.variables);
  for (const std::string& name : content.seenNames) markResourceRead(name);
  // An empty section skips the call, leaving the registry as it stands.
  if (!content.registry.empty()) engine().readTexts.restore(content.registry.data(), content.registry.size());
  // Gets the bytes as they were read, so the kept copy is the damaged file itself and not a
  // rebuilt one.
  if (!whole) reportDamagedFile(bytes);
}
