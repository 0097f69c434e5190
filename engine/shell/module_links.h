// The engine's side of the extension module's link exchange: the link numbers, the plain records
// that travel under them, and the exchange itself. At load the engine hands the module its
// operations and pictures (links 1-45), takes the module's extra screen handlers (47-58) and tags
// (59-88); link 46 follows on every entry to a module screen. Everything here keeps to the C
// calling convention, since the module is a separate library that sees nothing of the engine
// but these pointers.
#pragma once
#include <cstdint>
#include <string>

class Picture;

namespace moduleLink {
// Engine to module.
constexpr uint32_t Trace = 1, SaveGame = 2, LoadMessage = 3, SetCommandCode = 4, SetMode = 5, SetState = 6,
                   GetCommandCode = 7, GetMode = 8, ClearInput = 9, ReadInput = 10, MarkDirty = 11,
                   ReadResource = 12, FindKey = 13, ReadValue = 14, SetStringVariable = 15,
                   SetNumericVariable = 16, GetVariable = 17, RequestRedraw = 18, RedrawRequested = 19,
                   ShadowText = 20, SetMessageSpeed = 21, GetMessageSpeed = 22, SetTransitionSetting = 23,
                   GetTransitionSetting = 24, SetMusicVolume = 25, GetMusicVolume = 26, SetEffectVolume = 27,
                   GetEffectVolume = 28, SetVoiceVolume = 29, GetVoiceVolume = 30, SetMessageSkip = 31,
                   GetMessageSkip = 32, SetMessageFont = 33, GetMessageFont = 34, GiveWindowFont = 35,
                   AskYesNo = 36, GlidePointer = 37, ScreenPicture = 38, BackLayer = 39, ScenePicture = 40,
                   SnapshotPicture = 41, Configuration = 42, MainWindow = 43, VectorBlend = 44,
                   ScenarioName = 45, ScreenTextSurface = 46;
constexpr uint32_t LastSentAtLoad = 45;
// Module to engine: screen handlers for modes 11-20, 21 and 22-31.
constexpr uint32_t MapScreen = 47, SelectionScreen = 48, FirstExtraScreen = 49, LastExtraScreen = 58;
// Module to engine: tags, named in a buffer of at least 64 bytes, codes 4500 + (n - 59).
constexpr uint32_t FirstTag = 59, LastTag = 88;
constexpr size_t TagNameBuffer = 64;
// The module's system report text.
constexpr uint32_t SystemReport = 1001;
// The module's check for running memory editors: 1 when one is found, its name then written into
// the buffer given (ToolNameBuffer bytes); 0 when none is.
constexpr uint32_t MemoryToolCheck = 1002;
constexpr size_t ToolNameBuffer = 64;
// The window message that asks the main window to load the slot in its word parameter.
constexpr uint32_t LoadSlotMessage = 32785;
}  // namespace moduleLink

// The module's only export for the exchange: (link number, value) → a number or a pointer.
using ModuleLinkFunction = intptr_t (*)(uint32_t link, intptr_t value);

// The input snapshot of link 10, fields in this order.
struct ModuleInputRecord {
  int32_t x = 0, y = 0;  // pointer position in client coordinates
  int32_t down = 0, up = 0, left = 0, right = 0;
  int32_t historyForward = 0, historyBack = 0;
  int32_t click = 0;    // click, Space or Return
  int32_t cancel = 0;   // cancel or view cancel
  int32_t advance = 0;  // skip mode, screen click, Space or Return
  int32_t unused1 = 0, unused2 = 0;
  int32_t backspace = 0;
  uint8_t typedChar = 0;
};

// A corner rectangle as link 11 takes it.
struct ModuleRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Link 42: the configuration the module's screens need.
struct ModuleConfigRecord {
  int32_t screenWidth = 640, screenHeight = 480;
  char installFolder[4096] = {};  // with a trailing '/'
};

// Link 43: how the module reaches the main window.
struct ModuleWindowRecord {
  int32_t (*post)(uint32_t message, uintptr_t wparam, intptr_t lparam) = nullptr;
};

// Link 46: where the shadow text of link 20 is drawn (the screen picture).
struct ModuleTextSurface {
  Picture* picture = nullptr;
};
// Link 20's first argument.
struct ModuleTextRecord {
  const ModuleTextSurface* surface = nullptr;
  const char* text = nullptr;  // CP932
  int32_t x = 0, y = 0;
};

// Performs links 1-45, 47-58 and 59-88 in increasing order through `link`: keeps the screen
// handlers in the engine state and adds the module's tags to the tag table.
void performModuleLinks(ModuleLinkFunction link);
// Link 46, sent by the mode switch on each entry to modes 2, 3, 9 and 10; nothing without module.
void sendScreenTextSurface();
// The module's system report (link 1001), empty without module or text.
std::string moduleSystemReport();
// Asks the module, through its link export looked up again, whether a memory editor is running:
// the editor's name, or empty when none is or there is no module.
std::string moduleFoundMemoryTool();
