// The colour notation of scenarios: "#RRGGBB", exactly seven characters, held as the integer
// R × 65536 + G × 256 + B (whose bytes in memory are B, G, R, as in a pixel); and the readers of
// the other attribute values the scene's tags take.
#pragma once
#include <cstdint>
#include <string>

// Parses `text`; false for any other length or a non-hexadecimal digit, after tracing the colour
// message (with the current scenario file) at level 1.
bool parseColour(const std::string& text, uint32_t& colour);

// The text of an attribute's value as a scenario wrote it: from `value` (just after "KEY=") to the
// next space, ">", line end or NUL. Colours are read this way because the value reader turns
// "#RRGGBB" into a number and loses its length.
std::string rawToken(const char* value);

// The value of an attribute that names an image, a colour or a buffer (SRC=, COLOR=).
struct SourceValue {
  enum Kind { Missing, Number, Text, Empty } kind = Missing;
  int32_t number = 0;
  std::string text;  // a file name, or a colour when it starts with '#'
  bool isColour() const { return kind == Text && !text.empty() && text[0] == '#'; }
};
// Reads `key` of `tagText`. "#RRGGBB" written as it stands is taken as text; a quoted or string
// variable value is text; a number or numeric expression is a number; an empty string (or an
// unknown name, which the value reader traces) is Empty.
SourceValue readSourceValue(const char* tagText, const char* key);

// The number after `key`, or `fallback` when the tag has no such attribute.
int32_t readNumberOr(const char* tagText, const char* key, int32_t fallback);

// Reads up to `max` comma-separated numbers starting at `p` (null: none); returns how many it read.
int readNumberList(const char* p, int32_t* out, int max);
