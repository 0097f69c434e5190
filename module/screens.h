// The module's screens, one step per call of the engine's loop (the step is the command code).
// Each returns 1 when the engine should show the screen picture, else 0.
#pragma once
#include <cstdint>

namespace lyre {

enum class SlotScreenKind { Save, Load };

int32_t slotScreen(SlotScreenKind kind);  // save (mode 10) and load (mode 9)
int32_t selectionScreen();                // modes 2 and 21
int32_t mapScreen();                      // modes 11-20
int32_t settingsScreen();                 // mode 3

}  // namespace lyre
