// The module's check for programs that edit a game's memory while it runs. Conservative: only a
// program known to edit memory counts; debuggers and anything unknown never do.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lyre {

// True for the process name (as the system shows it, cut to 15 bytes) of a known memory editor;
// letter case does not count.
bool isMemoryEditingTool(std::string_view processName);
// The first of `watchers` (the programs tracing the game or holding its memory open) that is a
// known memory editor; empty when none is.
std::string foundMemoryTool(const std::vector<std::string>& watchers);

}  // namespace lyre
