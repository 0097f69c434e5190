// The system-values file SAVE00.DAT: the system variables (names beginning with "_"), the
// seen-resource set and the read-text registry, kept across games. Read once at start-up and
// rewritten whole (through "NVQSAVE.TMP") after saves, at loads and at exit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The 70-byte notice at the start of every save file (CP932, no terminator).
extern const char kSaveNoticeText[];
constexpr size_t kSaveNoticeLength = 70;
// The disk-write message of error 13 (CP932).
extern const char kDiskWriteFailedText[];

struct SystemVariables {
  std::vector<std::pair<std::string, int32_t>> numbers;
  std::vector<std::pair<std::string, std::string>> strings;
};

// The configuration record's hardware values as the engine reports them.
struct HardwareRecord {
  uint8_t vendorCode = 0;  // 1 GenuineIntel ... 7 RiseRiseRise, 0 any other
  uint8_t family = 0, model = 0, stepping = 0;
  uint32_t cpuMhz = 0;
  uint32_t memoryMb = 0;
  uint16_t osType = 0;  // the Windows version codes; 0 ("any other") here
  bool mmx = false, simd = false;
};
// The machine's record as the running engine reports it (its MMX flag follows the setting).
HardwareRecord hardwareRecord();
// The "MMXCPU" setting: 0 clears the record's MMX flag (start-up, before the game thread).
void setMmxAllowed(bool allowed);
uint8_t cpuVendorCode(const std::string& vendor);

// What the start-up settings decide about the system values; one per engine.
struct SystemValuesSettings {
  // Set when the game runs from a CD (the settings' "CANRUNFROMCD=1"): write failures are silent.
  bool runFromCd = false;
  // The "MMXCPU" setting.
  bool mmxAllowed = true;
  // The player has been told that SAVE00.DAT was damaged (once per run).
  bool damageReported = false;
};

// 1 on success. Errors: 13 (the disk-write message) unless running from a CD; 15 when the
// payload cannot be compressed.
int saveSystemValues();
// Restores what SAVE00.DAT holds; nothing when it is missing. A damaged file gives its whole
// sections, is kept beside as "SAVE00.DAT.damaged-<date>-<time>", and the player is told once
// (error 7).
void loadSystemValues();

// What the file holds, section by section.
struct SystemValuesContent {
  SystemVariables variables;
  std::vector<std::string> seenNames;
  std::vector<uint8_t> registry;  // the read-text registry's serial form
};
// The uncompressed payload: 256-byte head, records, registry and one closing zero byte.
std::vector<uint8_t> buildSystemValuesPayload(const SystemValuesContent& content, const HardwareRecord& hardware);
// The whole file: the 80-byte header and the zlib stream. False when compression fails.
bool buildSystemValuesFile(const std::vector<uint8_t>& payload, std::vector<uint8_t>& file);
// Reads a file's bytes. Sections that are whole are filled in order (variables, seen names,
// the registry's whole files); returns false when anything was damaged or missing.
bool parseSystemValuesFile(const uint8_t* data, size_t size, SystemValuesContent& out);
