#include "platform/process_watchers.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool isNumber(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string processName(const fs::path& procRoot, const std::string& pid) {
  std::ifstream in(procRoot / pid / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The tracer's process number from the "TracerPid:" line of the status file; empty for none.
std::string tracerOf(const fs::path& folder) {
  std::ifstream in(folder / "status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TracerPid:", 0) != 0) continue;
    size_t start = line.find_first_not_of(" \t", 10);
    std::string pid = start == std::string::npos ? "" : line.substr(start);
    return isNumber(pid) && pid != "0" ? pid : "";
  }
  return {};
}

// Whether process `pid` has a file open that is the memory of process `self`.
bool holdsMemoryOf(const fs::path& procRoot, const std::string& pid, const std::string& self) {
  const std::string memory = "/proc/" + self + "/mem";
  std::error_code error;
  fs::directory_iterator fds(procRoot / pid / "fd", error);
  if (error) return false;  // another user's process, or gone
  // Stepped with an error code: a process's files change while they are read.
  for (; fds != fs::directory_iterator(); fds.increment(error)) {
    if (error) return false;
    std::error_code linkError;
    if (fs::read_symlink(fds->path(), linkError) == memory && !linkError) return true;
  }
  return false;
}

void addOnce(std::vector<std::string>& names, std::string name) {
  if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> processesWatchingUs(const fs::path& procRoot) {
  std::vector<std::string> names;
  std::error_code error;
  const std::string self = fs::read_symlink(procRoot / "self", error).filename().string();
  if (error || !isNumber(self)) return names;
  if (std::string tracer = tracerOf(procRoot / self); !tracer.empty()) addOnce(names, processName(procRoot, tracer));
  fs::directory_iterator processes(procRoot, error);
  if (error) return names;
  for (; processes != fs::directory_iterator(); processes.increment(error)) {
    if (error) break;
    const std::string pid = processes->path().filename().string();
    if (!isNumber(pid) || pid == self) continue;
    if (holdsMemoryOf(procRoot, pid, self)) addOnce(names, processName(procRoot, pid));
  }
  return names;
}

}  // namespace platform
