// Reports from the interpreter to the debug tools' trace view. Without the debug tools they are
// dropped; the debug tools install a receiver.
#pragma once
#include <cstdint>

struct DebugReceiver {
  void (*openedScenario)(const char* fileName, const char* text) = nullptr;
  void (*span)(uint32_t offset, uint32_t length) = nullptr;
  void (*jump)(const char* target) = nullptr;  // the link list of the debug tools
  void (*typedRun)(const char* run) = nullptr;  // a text run once it is typed (automation log)
};
extern DebugReceiver gDebugReceiver;

inline void reportOpenedScenario(const char* fileName, const char* text) {
  if (gDebugReceiver.openedScenario) gDebugReceiver.openedScenario(fileName, text);
}
inline void reportSpan(uint32_t offset, uint32_t length) {
  if (gDebugReceiver.span) gDebugReceiver.span(offset, length);
}
inline void reportJump(const char* target) {
  if (gDebugReceiver.jump) gDebugReceiver.jump(target);
}
inline void reportTypedRun(const char* run) {
  if (gDebugReceiver.typedRun) gDebugReceiver.typedRun(run);
}
