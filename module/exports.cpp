// The module's exports: the link exchange and the screen and tag handlers the engine calls.
// Only these leave the library; everything else in it is hidden.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "module/engine_links.h"
#include "module/game_tags.h"
#include "module/memory_tools.h"
#include "module/module_resources.h"
#include "module/screens.h"
#include "module/system_report.h"
#include "platform/process_watchers.h"

using namespace lyre;

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

MODULE_EXPORT int32_t SystemCall(int32_t) { return settingsScreen(); }
MODULE_EXPORT int32_t SelectScreen(int32_t) { return selectionScreen(); }
MODULE_EXPORT int32_t LoadScreen(int32_t) { return slotScreen(SlotScreenKind::Load); }
MODULE_EXPORT int32_t SaveScreen(int32_t) { return slotScreen(SlotScreenKind::Save); }
// Called with the engine mode (11-20), which the map does not need.
MODULE_EXPORT int32_t SelectMap(int32_t) { return mapScreen(); }
MODULE_EXPORT int32_t CheckCHECKSCORE(char* tagText) { return tagCheckScore(tagText); }
MODULE_EXPORT int32_t CheckSETCHAR(char* tagText) { return tagSetChar(tagText); }
MODULE_EXPORT int32_t CheckSETMAP(char* tagText) { return tagSetMap(tagText); }
// The menu bar (menu 101) and the rename dialog (dialog 107) as records for the engine.
MODULE_EXPORT const void* ModuleResource(uint32_t kind, uint32_t id) { return moduleResourceRecord(kind, id); }

namespace {

struct TagLink {
  const char* name;
  int32_t (*handler)(char*);
};
constexpr TagLink kTags[] = {{"SETCHAR", CheckSETCHAR}, {"SETMAP", CheckSETMAP}, {"CHECKSCORE", CheckCHECKSCORE}};

// The report in a block the engine frees with free().
char* newReportBlock() {
  const std::string text = systemReportText(platform::probeHardware());
  auto* block = static_cast<char*>(std::malloc(text.size() + 1));
  if (block != nullptr) std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

// Link 1002: 1 when a known memory editor traces the game or holds its memory open, its name then
// written into the 64-byte buffer `value` (when not null); else 0.
intptr_t checkMemoryTools(intptr_t value) {
  const std::string tool = foundMemoryTool(platform::processesWatchingUs());
  if (tool.empty()) return 0;
  if (value != 0) {
    char* name = reinterpret_cast<char*>(value);
    const size_t length = std::min<size_t>(tool.size(), engineLink::ToolNameBuffer - 1);
    std::memcpy(name, tool.data(), length);
    name[length] = 0;
  }
  return 1;
}

}  // namespace

MODULE_EXPORT intptr_t ModuleLink(uint32_t n, intptr_t value) {
  if (storeEngineLink(n, value)) return 0;
  if (n == engineLink::MapScreen) return reinterpret_cast<intptr_t>(SelectMap);
  if (n == engineLink::SelectionScreen) return reinterpret_cast<intptr_t>(SelectScreen);
  if (n >= engineLink::FirstTag && n < engineLink::FirstTag + std::size(kTags)) {
    if (value == 0) return 0;
    const TagLink& tag = kTags[n - engineLink::FirstTag];
    std::strcpy(reinterpret_cast<char*>(value), tag.name);
    return reinterpret_cast<intptr_t>(tag.handler);
  }
  if (n == engineLink::SystemReport) return reinterpret_cast<intptr_t>(newReportBlock());
  if (n == engineLink::MemoryToolCheck) return checkMemoryTools(value);
  return 0;
}
