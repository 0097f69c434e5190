// The tag table: names from the engine's rows, installed handlers, and the module's tags.
#include "engine/script/tag_table.h"

#include "engine/engine.h"

namespace {

constexpr uint16_t kFirstBuiltInSlot = 4100;

// If two rows share a code, the first one decides; null means that no row has it.
const TagRow* findRow(uint16_t tagCode) {
  for (const TagRow& row : engine().tags.rows)
    if (row.code == tagCode) return &row;
  return nullptr;
}

// The index is the code minus 4100, and 4100 itself is refused, so slot 0 stays unused. With 50
// slots, codes 4101 to 4149 pass.
bool hasBuiltInSlot(const TagTable& tags, uint16_t tagCode) {
  return tagCode > kFirstBuiltInSlot && tagCode - kFirstBuiltInSlot < static_cast<int>(tags.builtInHandlers.size());
}

}  // namespace

void buildTagTable() {
  TagTable& tags = engine().tags;
  for (const TagRow& row : tags.rows)
    if (row.name) tags.names.emplace(row.name, row.code);
  engine().state.defaultFont = engine().state.messageFont;
  engine().state.commandBuffer.fill(0);
}

void installTagHandlers(TagGroup group) {
  // Rows without a handler are skipped, so installing a group does not overwrite a slot with null.
  for (const TagRow& row : engine().tags.rows)
    if (row.group == group && row.handler) setTagHandler(row.code, row.handler);
}

void setTagHandler(uint16_t tagCode, TagHandler handler) {
  TagTable& tags = engine().tags;
  // The DEBUG code lies far beyond the array, hence its own field. Any other code without a slot
  // is ignored silently.
  if (tagCode == code::Debug) {
    tags.debugHandler = handler;
  } else if (hasBuiltInSlot(tags, tagCode)) {
    tags.builtInHandlers[tagCode - kFirstBuiltInSlot] = handler;
  }
}

TagHandler tagHandler(uint16_t tagCode) {
  const TagTable& tags = engine().tags;
  if (tagCode == code::Debug) return tags.debugHandler;
  if (hasBuiltInSlot(tags, tagCode)) return tags.builtInHandlers[tagCode - kFirstBuiltInSlot];
  return nullptr;
}

// A scan of the few dozen rows, once per tag step.
bool tagEndsStep(uint16_t tagCode) {
  const TagRow* row = findRow(tagCode);
  // A code without a row ends its step, so the loop still gets to present the screen and honour
  // pauses.
  return row ? row->endsStep : true;
}

bool registerModuleTag(const char* name, int slot, ModuleTagHandler handler) {
  TagTable& tags = engine().tags;
  // All checks come before the handler is stored, so a refused registration leaves the table
  // unchanged.
  if (slot < 0 || slot >= static_cast<int>(tags.moduleHandlers.size()) || !name || !*name) return false;
  // emplace does not replace an existing name, so a module cannot take over a name already in the
  // table. Slot 3 gets code 4503.
  if (!tags.names.emplace(name, static_cast<uint16_t>(code::ModuleTagFirst + slot)).second) return false;
  tags.moduleHandlers[slot] = handler;
  return true;
}

ModuleTagHandler moduleTagHandler(uint16_t tagCode) {
  // The range check protects the array index below. A code in range whose slot was never
  // registered also gives null.
  if (tagCode < code::ModuleTagFirst || tagCode > code::ModuleTagLast) return nullptr;
  return engine().tags.moduleHandlers[tagCode - code::ModuleTagFirst];
}
