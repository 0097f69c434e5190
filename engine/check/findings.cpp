/*
 * Turns a list of findings into plain text or a JSON array, and tells whether it holds an error,
 * which decides the exit code. The writers keep the order they are given.
 */
#include "engine/check/findings.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* levelName(FindingLevel level) { return level == FindingLevel::Error ? "error" : "warning"; }

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xE3 would be negative and pass the test for
    // control characters; the unsigned copy lets it through unchanged.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string findingsAsText(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings)
    out += f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + levelName(f.level) + ": " +
           f.text + "\n";
  return out;
}

std::string findingsAsJson(const std::vector<Finding>& findings) {
  std::string out = "[";
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    out += i == 0 ? "\n" : ",\n";
    out += "  {\"file\": " + jsonString(f.file) + ", \"line\": " + std::to_string(f.line) +
           ", \"column\": " + std::to_string(f.column) + ", \"level\": \"" + levelName(f.level) +
           "\", \"text\": " + jsonString(f.text) + "}";
  }
  // An empty list gives "[]" on one line.
  return out + (findings.empty() ? "]\n" : "\n]\n");
}

bool hasErrors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.level == FindingLevel::Error; });
}
