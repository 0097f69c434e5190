/*
 * Writes log entries as tab-separated UTF-8 lines, holding one mutex across each open, write and
 * close so that entries from several threads do not mix.
 */
#include "engine/shell/run_log.h"

#include "platform/sjis.h"

bool RunLog::open(const std::string& path) {
  std::lock_guard guard(lock_);
  return file_.open(path);
}

namespace {

// One entry per line: line breaks inside a message are written as the two characters \n.
std::string escapedUtf8(const std::string& sjis) {
  std::string escaped;
  for (char c : platform::sjisToUtf8(sjis)) {
    // The \r of a Windows line end is dropped, so \r\n also becomes just the two characters \n.
    if (c == '\n') {
      escaped += "\\n";
    } else if (c != '\r') {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

void RunLog::write(const std::string& level, const std::string& sjisText) {
  std::lock_guard guard(lock_);
  if (file_.isOpen()) file_.write(level + '\t' + escapedUtf8(sjisText) + '\n');
}

void RunLog::write(const std::string& level, const std::string& sjisText, const std::string& sjisPlace) {
  std::lock_guard guard(lock_);
  if (file_.isOpen()) file_.write(level + '\t' + escapedUtf8(sjisText) + '\t' + escapedUtf8(sjisPlace) + '\n');
}

void RunLog::close() {
  std::lock_guard guard(lock_);
  file_.close();
}
