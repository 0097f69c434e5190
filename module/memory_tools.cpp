#include "module/memory_tools.h"

#include <algorithm>
#include <cctype>

namespace lyre {

namespace {

// Memory scanners and editors, by the names their processes run under. The system keeps 15 bytes
// of a name, so the longer ones are listed as it cuts them.
constexpr std::string_view kMemoryEditors[] = {
    "scanmem", "gameconqueror", "pince", "cheatengine", "cheatengine-x86", "cheatengine-x86_64", "ugtrain",
    "artmoney", "tsearch"};

bool sameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool isMemoryEditingTool(std::string_view processName) {
  constexpr size_t kNameBytes = 15;
  return std::any_of(std::begin(kMemoryEditors), std::end(kMemoryEditors),
                     [&](std::string_view editor) { return sameNoCase(processName, editor.substr(0, kNameBytes)); });
}

std::string foundMemoryTool(const std::vector<std::string>& watchers) {
  for (const std::string& name : watchers)
    if (isMemoryEditingTool(name)) return name;
  return {};
}

}  // namespace lyre
