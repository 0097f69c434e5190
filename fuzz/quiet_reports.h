// Shared by the fuzz targets that run tags: traces and errors go nowhere (a run makes many).
#pragma once
#include <string>

#include "engine/core/report.h"

inline void silenceReports() {
  ReportSinks quiet;
  quiet.traceLine = [](TraceLevel, const std::string&) {};
  quiet.error = [](int, const std::string&) {};
  setReportSinks(quiet);
}
