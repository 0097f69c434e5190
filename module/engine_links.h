// What the engine hands the module at load (links 1-46): its operations, pictures and records,
// kept here under the types the module calls them with. The module reaches the engine only
// through these; it links against nothing of it. Records and signatures follow the engine's
// side of the exchange field for field.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/graphics/picture.h"

namespace lyre {

namespace engineLink {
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
// What the module answers.
constexpr uint32_t MapScreen = 47, SelectionScreen = 48, FirstExtraScreen = 49, LastExtraScreen = 58;
constexpr uint32_t FirstTag = 59, LastTag = 88;
constexpr uint32_t SystemReport = 1001;
// The check for running memory editors: 1 when one is found, its name in the 64-byte buffer given.
constexpr uint32_t MemoryToolCheck = 1002;
constexpr size_t ToolNameBuffer = 64;
}  // namespace engineLink

// Link 10's input snapshot.
struct InputRecord {
  int32_t x, y;
  int32_t down, up, left, right;
  int32_t historyForward, historyBack;
  int32_t click, cancel, advance;
  int32_t unused1, unused2;
  int32_t backspace;
  uint8_t typedChar;
};

struct CornerRectangle {
  int32_t left, top, right, bottom;
};

struct ConfigRecord {
  int32_t screenWidth, screenHeight;
  char installFolder[4096];
};

struct MainWindowRecord {
  int32_t (*post)(uint32_t message, uintptr_t wparam, intptr_t lparam);
};

struct TextSurface {
  Picture* picture;
};
struct TextRecord {
  const TextSurface* surface;
  const char* text;
  int32_t x, y;
};

struct EngineLinks {
  void (*trace)(int32_t level, const char* format, ...) = nullptr;
  int32_t (*saveGame)(int32_t slot) = nullptr;
  uint32_t loadMessage = 0;
  void (*setCommandCode)(int32_t code) = nullptr;
  void (*setMode)(int32_t mode) = nullptr;
  void (*setState)(int32_t code, int32_t mode) = nullptr;
  int32_t (*getCommandCode)() = nullptr;
  int32_t (*getMode)() = nullptr;
  int32_t (*clearInput)(int32_t flag) = nullptr;
  void (*readInput)(InputRecord* out) = nullptr;
  void (*markDirty)(const CornerRectangle* rect) = nullptr;
  uint8_t* (*readResource)(const char* name, int32_t kind, int32_t record, uint32_t* size) = nullptr;
  const char* (*findKey)(const char* text, const char* key) = nullptr;
  int32_t (*readValue)(const char* p, char* out) = nullptr;
  void (*setStringVariable)(const char* name, const char* value) = nullptr;
  void (*setNumericVariable)(const char* name, int32_t value) = nullptr;
  int32_t (*getVariable)(const char* name, char* out) = nullptr;
  void (*requestRedraw)(int32_t flag) = nullptr;
  int32_t (*redrawRequested)() = nullptr;
  void (*shadowText)(const TextRecord* record, uint32_t colour) = nullptr;
  void (*setMessageSpeed)(int32_t) = nullptr;
  int32_t (*getMessageSpeed)() = nullptr;
  void (*setTransitionSetting)(int32_t) = nullptr;
  int32_t (*getTransitionSetting)() = nullptr;
  void (*setMusicVolume)(int32_t) = nullptr;
  int32_t (*getMusicVolume)() = nullptr;
  void (*setEffectVolume)(int32_t) = nullptr;
  int32_t (*getEffectVolume)() = nullptr;
  void (*setVoiceVolume)(int32_t) = nullptr;
  int32_t (*getVoiceVolume)() = nullptr;
  void (*setMessageSkip)(int32_t) = nullptr;
  int32_t (*getMessageSkip)() = nullptr;
  void (*setMessageFont)(const char* face, int32_t height, int32_t weight) = nullptr;
  void (*getMessageFont)(char* face, int32_t* height, int32_t* weight) = nullptr;
  void (*giveWindowFont)(const char* face, int32_t height, int32_t weight) = nullptr;
  int32_t (*askYesNo)(const char* caption, const char* text) = nullptr;
  int32_t (*glidePointer)(int32_t x, int32_t y, int32_t speed, int32_t (*step)(void*), void* data) = nullptr;
  Picture* screenPicture = nullptr;
  Picture* backLayer = nullptr;
  Picture* scenePicture = nullptr;
  Picture* snapshotPicture = nullptr;
  const ConfigRecord* config = nullptr;
  const MainWindowRecord* mainWindow = nullptr;
  int32_t vectorBlend = 0;
  char* scenarioName = nullptr;  // the scenario file the interpreter opens next, 32 bytes
  const TextSurface* screenText = nullptr;
};

// The links as last stored.
EngineLinks& engineLinks();
// Keeps the value of link n (1-46); false for other numbers.
bool storeEngineLink(uint32_t n, intptr_t value);

}  // namespace lyre
