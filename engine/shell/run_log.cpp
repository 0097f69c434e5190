#include "engine/shell/run_log.h"

#include "platform/sjis.h"

bool RunLog::open(const std::string& path) {
  std::lock_guard guard(lock_);
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void RunLog::write(const std::string& level, const std::string& sjisText) {
  std::lock_guard guard(lock_);
  if (!file_) return;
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
  std::fprintf(file_, "%s\t%s\n", level.c_str(), escaped.c_str());
  std::fflush(file_);
}

void RunLog::close() {
  std::lock_guard guard(lock_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}
