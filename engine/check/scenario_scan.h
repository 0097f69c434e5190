// One scenario as the checker reads it: its text in Shift-JIS (a UTF-8 file converted), where its
// lines start, and its tags cut as the engine's reader cuts them, with their attributes split.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check/findings.h"

struct ScannedAttribute {
  std::string key;    // upper case, with its "=" for a valued attribute
  std::string value;  // as written, quotes included
  size_t offset = 0;  // of the key in the scenario text
  size_t valueOffset = 0;
};

struct ScannedTag {
  size_t offset = 0;  // of its "<"
  size_t end = 0;     // just after its ">" (after " -->" for a comment)
  std::string text;   // between "<" and ">", as written
  std::string name;   // upper case
  size_t argumentsOffset = 0;  // where the text after the name starts, in the scenario text
  std::vector<ScannedAttribute> attributes;
  bool broken = false;  // an unclosed quote or no ">": nothing more is checked in it
};

// Line and column (both from 1; the column counts characters) of offsets into a text.
class LineIndex {
 public:
  void build(std::string_view text);
  void position(size_t offset, int& line, int& column) const;

 private:
  std::string_view text_;
  std::vector<size_t> starts_;
};

struct ScannedScenario {
  std::string name;     // the resource name (upper case)
  std::string display;  // the name findings give (UTF-8)
  std::string text;     // Shift-JIS
  LineIndex lines;
  std::vector<ScannedTag> tags;

  Finding findingAt(size_t offset, FindingLevel level, std::string text) const;
};

// Reads `bytes` as the scenario `scenario.name`: checks the encoding (converting UTF-8), cuts the
// tags and splits their attributes. Problems of the text itself go to `findings`.
void scanScenario(std::string_view bytes, ScannedScenario& scenario, std::vector<Finding>& findings);

// Splits a tag's text after its name into attributes: keys with their values, and flag words.
std::vector<ScannedAttribute> splitAttributes(std::string_view arguments, size_t argumentsOffset);

// True when the byte starts a two-byte Shift-JIS character.
bool isSjisLead(char byte);
