// The tags that reach past the story: SYSTEM (the window, the menus, the display and the
// interpreter), CHGMODE, FILECHK, the stopwatch (SETTIMER, GETTIMER), TALK and DEBUG. The state
// they keep for the shell and the other subsystems lives in SystemSettings (`engine().system`).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Engine;

struct Stopwatch {
  uint32_t period = 0;  // ms per step, at least 50 once set
  uint32_t scale = 0;   // the count gained per period
  uint32_t start = 0;   // engine clock, ms
};

struct SystemSettings {
  // The scene title (Shift-JIS). The game thread sets it, the UI thread builds the caption.
  void setSceneTitle(const std::string& title);
  std::string sceneTitle() const;
  // The main window's caption: the game title, an ideographic space, the scene title.
  std::string caption(const std::string& gameTitle) const;

  // Set by the game thread, read by the shell's window procedure.
  std::atomic<int32_t> menuMode{1};  // 0 menus off, 1 normal, 2 save and load greyed
  // Requests that the shell serves once it has a menu (SYSMENU): counted, never lost.
  std::atomic<uint32_t> systemMenuRequests{0};
  bool cursorShown = true;
  Stopwatch stopwatch;

 private:
  mutable std::mutex lock_;
  std::string sceneTitle_;
};

// Splits a command line into arguments: spaces separate, double quotes group (a quote inside
// a quoted part is written as two).
std::vector<std::string> splitCommandLine(std::string_view line);

int32_t tagSystem(Engine& engine, char* tagText);
int32_t tagChgMode(Engine& engine, char* tagText);
int32_t tagFileChk(Engine& engine, char* tagText);
int32_t tagSetTimer(Engine& engine, char* tagText);
int32_t tagGetTimer(Engine& engine, char* tagText);
int32_t tagDebug(Engine& engine, char* tagText);
