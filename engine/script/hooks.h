// What the interpreter asks of the subsystems above it: the message window, the scene, choices,
// buttons, sound and the main window. Each subsystem fills in its entries when it starts; an
// entry left null means that part is absent and the interpreter goes on without it.
#pragma once
#include <cstdint>

struct InterpreterHooks {
  // Main window and module.
  void (*postToMainWindow)(uint32_t message, uintptr_t wparam, intptr_t lparam) = nullptr;
  intptr_t (*sendToMainWindow)(uint32_t message, uintptr_t wparam, intptr_t lparam) = nullptr;
  void (*moduleScreenEntered)() = nullptr;     // link 46 with the screen picture
  bool (*fullScreen)() = nullptr;
  void (*setMenuItemsEnabled)(bool enabled) = nullptr;
  int (*menuMode)() = nullptr;
};

extern InterpreterHooks gHooks;
