// What the scenario checker found: one finding names a file, a line and a column (both from 1,
// the column in characters) and says what is wrong, as an error or a warning.
#pragma once
#include <string>
#include <vector>

enum class FindingLevel { Warning, Error };

struct Finding {
  std::string file;  // as the writer finds it: "MES/START.TXT", a packed entry's name (UTF-8)
  int line = 1;
  int column = 1;
  FindingLevel level = FindingLevel::Error;
  std::string text;  // UTF-8
};

// "FILE:LINE:COL: level: text", one line each.
std::string findingsAsText(const std::vector<Finding>& findings);
// A JSON array of {"file", "line", "column", "level", "text"} objects.
std::string findingsAsJson(const std::vector<Finding>& findings);
bool hasErrors(const std::vector<Finding>& findings);
