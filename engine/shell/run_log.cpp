#include "engine/shell/run_log.h"

#include <mutex>

#include "platform/files.h"
#include "platform/sjis.h"

namespace {
std::mutex logLock;
platform::OutputFile logFile;
}  // namespace

bool openRunLog(const std::string& path) {
  std::lock_guard guard(logLock);
  return logFile.open(path);
}

void writeRunLog(const std::string& level, const std::string& sjisText) {
  std::lock_guard guard(logLock);
  if (!logFile.isOpen()) return;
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
  logFile.write(level + '\t' + escaped + '\n');
}

void closeRunLog() {
  std::lock_guard guard(logLock);
  logFile.close();
}
