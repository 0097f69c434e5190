// The system report of link 1001: processor, operating system and memory, one line each.
#pragma once
#include <string>

#include "platform/hardware.h"

namespace lyre {

std::string systemReportText(const platform::HardwareInfo& info);

}  // namespace lyre
