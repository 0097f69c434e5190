// The expression language of attribute values, assignments and conditions: numbers, "#"
// hexadecimal numbers, double-quoted strings, variables and "_SYS_" system values joined by
// + - * / % and parentheses, with an optional "NAME=" assignment in front. Game thread.
#pragma once
#include <cstdint>

// Tokenizes and evaluates the expression at the start of `text`. A numeric expression returns its
// value; a string expression writes its value to `out` (256 bytes; only when there is no
// assignment and `out` is given) and returns 0. `constant` marks an assignment as a CONST.
// Division and remainder by zero give 0. An unclosed "(" stops the script (command code 6001)
// and gives 2147483647.
int32_t evaluate(const char* text, char* out, bool constant);
