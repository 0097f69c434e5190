// The automation log (--log): every trace line of every level and every reported error, one per
// line as LEVEL<TAB>TEXT in UTF-8; warnings, errors and reported errors add <TAB>PLACE, the
// scenario place (FILE:LINE:COL) they came from, empty where none. The engine's `runLog`;
// written from any thread.
#pragma once
#include <mutex>
#include <string>

#include "platform/files.h"

class RunLog {
 public:
  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  bool open(const std::string& path);
  // Nothing is written while no log is open.
  void write(const std::string& level, const std::string& sjisText);
  void write(const std::string& level, const std::string& sjisText, const std::string& sjisPlace);
  void close();

 private:
  std::mutex lock_;
  platform::OutputFile file_;
};
