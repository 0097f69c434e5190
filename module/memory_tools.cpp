#include "module/memory_tools.h"

#include <algorithm>
#include <cctype>
#include <string>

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
  // A script runs under its file's name: an editor written in Python may show as "name.py".
  return std::any_of(std::begin(kMemoryEditors), std::end(kMemoryEditors), [&](std::string_view editor) {
    const std::string script = std::string(editor) + ".py";
    return sameNoCase(processName, editor.substr(0, kNameBytes)) ||
           sameNoCase(processName, std::string_view(script).substr(0, kNameBytes));
  });
}

std::string foundMemoryTool(const std::vector<std::string>& watchers) {
  for (const std::string& name : watchers)
    if (isMemoryEditingTool(name)) return name;
  return {};
}

}  // namespace lyre
