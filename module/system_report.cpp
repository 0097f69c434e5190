/*
 * Formats the hardware facts gathered by the platform layer as text of three CR LF lines; the
 * processor line keeps its place even when it has no content.
 */
#include "module/system_report.h"

#include <cstdio>

namespace lyre {

std::string systemReportText(const platform::HardwareInfo& info) {
  std::string text;
  char line[160];
  // Without a time-stamp counter the processor line is empty.
  if (info.hasCpuid && info.hasTsc && info.ticksPerSecond > 0) {
    // Integer kHz give three decimals without floating point: 3392145678 ticks make 3392145 kHz,
    // shown as 3392.145MHz.
    const uint64_t kHz = info.ticksPerSecond / 1000;
    const std::string name = info.brandName.empty() ? info.vendor : info.brandName;
    std::snprintf(line, sizeof line, "CPU:%s(%u.%03uMHz)\r\n", name.c_str(), static_cast<unsigned>(kHz / 1000),
                  static_cast<unsigned>(kHz % 1000));
    text += line;
  } else {
    text += "\r\n";
  }
  std::snprintf(line, sizeof line, "OS:Linux %d.%d.%d\r\n", info.osMajor, info.osMinor, info.osBuild);
  text += line;
  std::snprintf(line, sizeof line, "MEMORY:%uMB\r\n", info.memoryMb + 1);
  text += line;
  return text;
}

}  // namespace lyre
