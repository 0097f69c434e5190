#include "engine/script/system_value.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/engine.h"
#include "engine/script/hooks.h"
#include "engine/script/random.h"
#include "engine/script/variables.h"
#include "engine/core/config.h"
#include "engine/storage/system_values.h"
#include "platform/clock.h"

SoundValueHooks gSoundValues;

namespace {

int32_t callOrZero(int32_t (*f)()) { return f ? f() : 0; }

// Fields of the local time, read in one go.
std::tm localNow() {
  // Process-wide: std::localtime fills the C library's one buffer, whichever engine asks.
  static std::mutex lock;
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::lock_guard guard(lock);
  return *std::localtime(&now);
}

}  // namespace

int32_t systemValue(const char* name) {
  if (!name || std::strncmp(name, "_SYS_", 5) != 0) return 0;
  const char* n = name + 5;
  auto is = [n](const char* s) { return std::strcmp(n, s) == 0; };
  const HardwareRecord& hw = hardwareRecord();

  if (is("BGMTIME")) return callOrZero(gSoundValues.bgmTime);
  if (is("SYSTIME")) return static_cast<int32_t>(platform::nowMs());
  if (is("DISPLAYFULL")) return (gHooks.fullScreen && gHooks.fullScreen()) ? 1 : 0;
  if (is("SCREEN")) return gConfig.screenWidth;
  if (is("RAND")) {
    uint32_t range = engine().variables.randomRange;
    uint32_t r = engine().random.next();
    return range == 0 ? 0 : static_cast<int32_t>(r % range);
  }
  if (is("CDVOLUMEFLAG")) return callOrZero(gSoundValues.cdVolumeFlag);
  if (is("CDTRACKMAX")) return callOrZero(gSoundValues.cdTrackMax);
  if (is("YEAR") || is("MONTH") || is("DAY") || is("WEEKDAY") || is("HOUR") || is("MIN") || is("SEC")) {
    std::tm t = localNow();
    if (is("YEAR")) return t.tm_year + 1900;
    if (is("MONTH")) return t.tm_mon + 1;
    if (is("DAY")) return t.tm_mday;
    if (is("WEEKDAY")) return t.tm_wday;  // 0 is Sunday
    if (is("HOUR")) return t.tm_hour;
    if (is("MIN")) return t.tm_min;
    return t.tm_sec;
  }
  if (is("OSTYPE")) return hw.osType;
  if (is("RAMSIZE")) return static_cast<uint16_t>(hw.memoryMb);
  if (is("CPUMHZ")) return static_cast<int32_t>(hw.cpuMhz);
  if (is("CPUMMX")) return hw.mmx ? 1 : 0;
  if (is("CPUSIMD")) return hw.simd ? 1 : 0;
  if (is("CPUFAMILY")) return hw.family;
  if (is("CPUMODEL")) return hw.model;
  if (is("CPUSTEPPING")) return hw.stepping;
  return 0;
}
