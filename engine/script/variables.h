// The script's variables: the numeric store (name to signed 32-bit) and the string store (name to
// Shift-JIS text), the constant names, and the variable operations offered to the extension module.
// A name may live in both stores; readers then take the string. The engine owns the stores
// (`engine().variables`). Game thread (the UI thread only while the game thread is paused).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

class Engine;

struct VariableStores {
  std::map<std::string, int32_t> numbers;
  std::map<std::string, std::string> strings;
  std::set<std::string> constants;  // names last assigned by CONST (shown by the variable view)
  uint32_t randomRange = 10;        // divisor of _SYS_RAND, set through _SYS_RANDMAX
};

// System variables (kept across games in the system-values file) are the names beginning with "_".
inline bool isSystemVariableName(std::string_view name) { return !name.empty() && name[0] == '_'; }

bool isNumericVariable(std::string_view name);
bool isStringVariable(std::string_view name);
inline bool isVariable(std::string_view name) { return isStringVariable(name) || isNumericVariable(name); }

// Module operations: replace the entry of one store; the debug tools are not told.
void setStringVariable(const char* name, const char* value);
void setNumericVariable(const char* name, int32_t value);
// The numeric value; for a string variable 0 with the text in `out` (256 bytes, may be null);
// 0 and the empty string for a name that is neither.
int32_t getVariable(const char* name, char* out);

// Removes the name from both stores (the constant names keep it).
void eraseVariable(std::string_view name);
// Empties both stores and the constant names (a loaded game brings its own).
void eraseAllVariables();
// Every variable (the automation's dump): each name once per store, the string first, as readers
// take the string when both exist. `text` is empty for a number, `number` 0 for a string.
using VariableVisitor = std::function<void(const std::string& name, bool isString, int32_t number, const std::string& text)>;
void forEachVariable(const VariableVisitor& visit);

// Copies `text` into a 256-byte value buffer: at most 255 bytes, never half a two-byte character.
void copyValueText(char* out, std::string_view text);

// Tag handlers: SET, CONST, ERASE and "?".
int32_t tagSet(Engine& engine, char* tagText);
int32_t tagConst(Engine& engine, char* tagText);
int32_t tagErase(Engine& engine, char* tagText);
int32_t tagShowValue(Engine& engine, char* tagText);
