// The module's exports: the link exchange and the screen and tag handlers the engine calls.
// Only these leave the library; everything else in it is hidden.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "module/engine_links.h"
#include "module/game_tags.h"
#include "module/screens.h"
#include "module/system_report.h"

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
  return 0;
}
