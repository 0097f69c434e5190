// The engine: the one owner of every subsystem's state. The start-up makes one, the game thread and
// the UI thread work on it by reference, and a test makes its own and throws it away. What must stay
// process-wide (the audio device, the font library, the main window) belongs to platform objects.
#pragma once

#include "engine/core/current_engine.h"
#include "engine/script/choice.h"
#include "engine/script/control_flow.h"
#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "engine/script/random.h"
#include "engine/script/text_input.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"

class Engine {
  // The first member, so that the engine is the running one while the subsystems are made and
  // until the last of them is gone.
  struct Registration {
    explicit Registration(Engine* engine);
    ~Registration();
  } registration_{this};

 public:
  Engine() = default;
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- script engine (engine/script) ---
  EngineState state;
  TagTable tags;
  VariableStores variables;
  Random random;
  InputRecord input;
  Waits waits;
  Choice choice;
  TextInput textInput;
  ControlFlowState controlFlow;
  // Threads that click for the player; ~Engine stops them before any member goes, since a click
  // reaches the input record, the interpreter and the message window.
  AutoClicks autoClicks;

  // --- storage (engine/storage) ---

  // --- scene (engine/scene, engine/graphics) ---

  // --- audio (engine/audio) ---

  // --- shell (engine/shell, engine/core) ---
};

// The running engine (see current_engine.h).
inline Engine& engine() { return *current_engine::running; }
