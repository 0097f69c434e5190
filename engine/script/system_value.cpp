/*
 * Turns a "_SYS_" name into a number by comparing the rest of the name with a fixed list and
 * asking the matching source: sound side, clock, window host, configuration, random generator or
 * hardware record. Nothing is cached here, so each lookup asks its source again. Names are matched
 * whole and case-sensitively, and an unknown name yields 0, which a script cannot tell from a real
 * 0.
 */
#include "engine/script/system_value.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/script/random.h"
#include "engine/script/variables.h"
#include "engine/storage/system_values.h"
#include "platform/clock.h"

int32_t systemValue(const char* name) {
  if (!name || std::strncmp(name, "_SYS_", 5) != 0) return 0;
  const char* n = name + 5;
  auto is = [n](const char* s) { return std::strcmp(n, s) == 0; };
  const HardwareRecord& hw = hardwareRecord();

  if (is("BGMTIME")) return engine().soundControl->bgmTime();
  if (is("SYSTIME")) return static_cast<int32_t>(platform::nowMs());
  if (is("DISPLAYFULL")) return engine().windowHost->fullScreen() ? 1 : 0;
  if (is("SCREEN")) return engine().config.screenWidth;
  if (is("RAND")) {
    uint32_t range = engine().variables.randomRange;
    // The generator advances even when the range is 0, so the range does not affect how far the
    // sequence has moved. With range 10 a draw of 37 gives 7, and results run from 0 to 9.
    uint32_t r = engine().random.next();
    return range == 0 ? 0 : static_cast<int32_t>(r % range);
  }
  if (is("CDVOLUMEFLAG")) return engine().soundControl->cdVolumeFlag();
  if (is("CDTRACKMAX")) return engine().soundControl->cdTrackMax();
  if (is("YEAR") || is("MONTH") || is("DAY") || is("WEEKDAY") || is("HOUR") || is("MIN") || is("SEC")) {
    // Only one field is returned per call, so a script that reads HOUR and then MIN uses two
    // separate readings.
    platform::LocalTime t = platform::localNow();  // all fields from one reading
    if (is("YEAR")) return t.year;
    if (is("MONTH")) return t.month;
    if (is("DAY")) return t.day;
    if (is("WEEKDAY")) return t.weekday;  // 0 is Sunday
    if (is("HOUR")) return t.hour;
    if (is("MIN")) return t.minute;
    return t.second;
  }
  if (is("OSTYPE")) return hw.osType;
  // Only the low 16 bits survive, so the result lies between 0 and 65535.
  if (is("RAMSIZE")) return static_cast<uint16_t>(hw.memoryMb);
  if (is("CPUMHZ")) return static_cast<int32_t>(hw.cpuMhz);
  if (is("CPUMMX")) return hw.mmx ? 1 : 0;
  if (is("CPUSIMD")) return hw.simd ? 1 : 0;
  if (is("CPUFAMILY")) return hw.family;
  if (is("CPUMODEL")) return hw.model;
  if (is("CPUSTEPPING")) return hw.stepping;
  return 0;
}
