#include "engine/shell/run_log.h"

#include <cstdio>
#include <mutex>

#include "platform/sjis.h"

namespace {
std::mutex logLock;
std::FILE* logFile = nullptr;
}  // namespace

bool openRunLog(const std::string& path) {
  std::lock_guard guard(logLock);
  logFile = std::fopen(path.c_str(), "w");
  return logFile != nullptr;
}

void writeRunLog(const std::string& level, const std::string& sjisText) {
  std::lock_guard guard(logLock);
  if (!logFile) return;
  std::string text = platform::sjisToUtf8(sjisText);
  // One entry per line: line breaks inside a message are written as the two characters \n.
  std::string escaped;
  for (char c : text) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c != '\r') {
      escaped += c;
    }
  }
  std::fprintf(logFile, "%s\t%s\n", level.c_str(), escaped.c_str());
  std::fflush(logFile);
}

void closeRunLog() {
  std::lock_guard guard(logLock);
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
}
