// What the interpreter asks of the subsystems above it: the message window, the scene, choices,
// buttons, sound and the main window. Each subsystem fills in its entries when it starts; an
// entry left null means that part is absent and the interpreter goes on without it.
#pragma once
#include <cstdint>

struct InterpreterHooks {
  // Message window.
  bool (*windowIsOpen)() = nullptr;
  uint32_t (*charDelay)() = nullptr;  // ms between typed characters
  // Types one character (1 or 2 bytes) at the text position: breaks the line first when the
  // window says so (`rest` is the text after the character), appends it to the page text and
  // draws it. Returns true when the page is full.
  bool (*typeCharacter)(const char* ch, int length, const char* rest) = nullptr;
  void (*storeTextPosition)() = nullptr;
  void (*resetPageText)() = nullptr;      // back to the default font markup
  void (*appendPageText)(const char* text) = nullptr;
  void (*redrawWindowFrame)(int part) = nullptr;
  void (*redrawWindowText)() = nullptr;
  void (*advanceClickMark)() = nullptr;
  void (*setWindowOpen)(bool open) = nullptr;  // hide or show without a transition
  void (*resetTextPosition)() = nullptr;

  // Main window and module.
  void (*postToMainWindow)(uint32_t message, uintptr_t wparam, intptr_t lparam) = nullptr;
  intptr_t (*sendToMainWindow)(uint32_t message, uintptr_t wparam, intptr_t lparam) = nullptr;
  void (*moduleScreenEntered)() = nullptr;     // link 46 with the screen picture
  bool (*fullScreen)() = nullptr;
  void (*setMenuItemsEnabled)(bool enabled) = nullptr;
  int (*menuMode)() = nullptr;
  void (*historyTick)() = nullptr;  // one turn of the history view (modes 0, 1, 6)
};

extern InterpreterHooks gHooks;
