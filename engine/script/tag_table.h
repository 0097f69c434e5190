// The tag table: each built-in tag is one row (its name, its command code, whether its step ends,
// the subsystem that answers it and its handler); the engine holds the rows (engine/tag_rows.cpp)
// and the table built from them. The extension module adds named tags of its own.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>

class Engine;

// A built-in tag's handler: the engine and the command buffer (the tag text).
using TagHandler = int32_t (*)(Engine& engine, char* commandBuffer);
// A module tag's handler: the module's calling convention, which carries no engine.
using ModuleTagHandler = int32_t (*)(char* commandBuffer);

// The subsystem that answers a tag: its start-up registration installs the handlers of its rows,
// so that a test chooses which groups exist by the registrations it runs.
enum class TagGroup : uint8_t { Script, Scene, Message, Audio };

struct TagRow {
  const char* name;  // null for a code that only handlers set (a choice or an input in progress)
  uint16_t code;
  bool endsStep;     // the loop presents the screen and honours pauses, or goes on at once
  TagGroup group;
  TagHandler handler;  // null: the dispatcher does the work, or the tag goes on with the next piece
};

struct TagTable {
  std::span<const TagRow> rows;  // in insertion order: the first insertion of a name wins
  std::map<std::string, uint16_t> names;  // byte strings, compared byte-wise
  std::array<TagHandler, 50> builtInHandlers{};  // installed ones, by code - 4100; DEBUG has its own
  TagHandler debugHandler = nullptr;
  std::array<ModuleTagHandler, 30> moduleHandlers{};  // module tags 4500-4529
};

// Puts every row's name into the table, in row order; also takes the message font as the default
// font and clears the command buffer.
void buildTagTable();
// Installs the handlers of the group's rows.
void installTagHandlers(TagGroup group);
// Installs the handler of a built-in tag code (4101-4145, 4997). A code without a handler behaves
// as one that sets code 1.
void setTagHandler(uint16_t code, TagHandler handler);
TagHandler tagHandler(uint16_t code);
// Whether a built-in tag's step ends; true for a code without a row.
bool tagEndsStep(uint16_t code);

// Registers a module tag name under code 4500 + slot with its handler; false when the name exists.
bool registerModuleTag(const char* name, int slot, ModuleTagHandler handler);
ModuleTagHandler moduleTagHandler(uint16_t code);  // null outside 4500-4529
