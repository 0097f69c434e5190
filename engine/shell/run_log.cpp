#include "engine/shell/run_log.h"

#include "platform/sjis.h"

bool RunLog::open(const std::string& path) {
  std::lock_guard guard(lock_);
  return file_.open(path);
}

void RunLog::write(const std::string& level, const std::string& sjisText) {
  std::lock_guard guard(lock_);
  if (!file_.isOpen()) return;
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
  file_.write(level + '\t' + escaped + '\n');
}

void RunLog::close() {
  std::lock_guard guard(lock_);
  file_.close();
}
