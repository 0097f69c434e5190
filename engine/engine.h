// The engine: the one owner of every subsystem's state. The start-up makes one, the game thread and
// the UI thread work on it by reference, and a test makes its own and throws it away. What must stay
// process-wide (the audio device, the font library, the main window) belongs to platform objects.
#pragma once

#include <memory>

#include "engine/core/current_engine.h"
// scene
#include "engine/scene/backgrounds.h"
#include "engine/scene/effects.h"
#include "engine/scene/history_view.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/scene/transitions.h"

class Engine {
  // The first member, so that the engine is the running one while the subsystems are made and
  // until the last of them is gone.
  struct Registration {
    explicit Registration(Engine* engine);
    ~Registration();
  } registration_{this};

 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- script engine (engine/script) ---

  // --- storage (engine/storage) ---

  // --- scene (engine/scene, engine/graphics) ---
  // The graphics library keeps its own process-wide state (see engine/graphics/library_state.h).
  ScreenPictures pictures;
  Backgrounds backgrounds;
  Sprites sprites;
  Effects effects;
  Transitions transitions;
  MessageSettings messageSettings;
  std::unique_ptr<MessageWindow> messageWindow;  // null until start-up makes it
  PageWait pageWait;
  HistoryView historyView;

  // --- audio (engine/audio) ---

  // --- shell (engine/shell, engine/core) ---
};

// The running engine (see current_engine.h).
inline Engine& engine() { return *current_engine::running; }
