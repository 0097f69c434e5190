// The programs that watch this process: the one tracing it and any that hold its memory open.
// Read from the system's process folder; what cannot be read (other users' processes) is passed
// over. For the extension module's check for memory editors.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The names of the watching programs (as the system shows them, at most 15 bytes), the tracer
// first, each once. `procRoot` is the process folder ("/proc"; another in tests, laid out the
// same way, with "self" a link to this process's folder). Empty when nothing watches or the
// folder cannot be read. Any thread; it reads every process's open files, so it is not for a
// loop that runs every frame.
std::vector<std::string> processesWatchingUs(const std::filesystem::path& procRoot = "/proc");

}  // namespace platform
