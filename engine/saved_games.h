// Saving and loading a game: what each subsystem keeps in a slot file, gathered from the engine
// and put back, and the labels of the slot menu. The slot file's bytes are engine/storage/save_file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/save_file.h"

class Engine;

constexpr uint16_t kQuickSaveSlot = 99;
constexpr int kSlotMenuSlots = 24;
constexpr uint32_t kSaveMenuItemBase = 40192;
constexpr uint32_t kLoadMenuItemBase = 40448;

// The slot file's name for `slot`, "SAVE%02u.DAT".
std::string slotFileName(uint16_t slot);

// What the engine holds now, as a slot file keeps it.
SaveSlot collectSaveSlot(Engine& engine);
// Writes the slot file (through "NVQSAVE.TMP", renamed into place), then the system values.
// 1 on success; 0 after the disk-write message (the previous slot file stays as it was). The
// user settings belong to the shell: its caller writes them when `systemValuesWritten` is set.
int saveGame(Engine& engine, uint16_t slot, bool* systemValuesWritten = nullptr);
// Reads the slot file and, when it belongs to this game, puts its state back. A missing or
// damaged file, or one of another game, shows the broken-save message and changes nothing: the
// game goes on as it was. The caller has stopped the game thread.
void loadGame(Engine& engine, uint16_t slot);
// Puts a read slot back into the engine (the part of loadGame after the checks).
void restoreSaveSlot(Engine& engine, const SaveSlot& slot);

// One item of the slot menu.
struct SlotMenuItem {
  uint32_t id = 0;
  std::string label;  // CP932
  bool enabled = true;
};
// Slots 1 to 24 in order (labelled with the file's local last-write time and scene title, or
// the empty-slot label), then "キャンセル" with id 0 when `withCancel` is set.
std::vector<SlotMenuItem> buildSlotMenu(Engine& engine, bool forLoad, bool withCancel);
