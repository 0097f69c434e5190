// The engine: the one owner of every subsystem's state. The start-up makes one, the game thread and
// the UI thread work on it by reference, and a test makes its own and throws it away. What must stay
// process-wide (the audio device, the font library, the main window) belongs to platform objects.
#pragma once

#include <memory>

#include "engine/audio/cd_player.h"
#include "engine/audio/level_fade.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/core/config.h"
#include "engine/core/current_engine.h"
#include "engine/core/interface_slot.h"
#include "engine/core/report.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/buttons.h"
#include "engine/scene/effects.h"
#include "engine/scene/history_view.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/sprites.h"
#include "engine/scene/transitions.h"
#include "engine/script/choice.h"
#include "engine/script/control_flow.h"
#include "engine/script/engine_observer.h"
#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "engine/script/random.h"
#include "engine/script/scene_control.h"
#include "engine/script/sound_control.h"
#include "engine/script/system_tags.h"
#include "engine/script/tag_table.h"
#include "engine/script/text_input.h"
#include "engine/script/text_window.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"
#include "engine/script/window_host.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/module_loader.h"
#include "engine/shell/run_log.h"
#include "engine/shell/page_reader.h"
#include "engine/shell/text_stream.h"
#include "engine/shell/startup.h"
#include "engine/shell/user_settings.h"
#include "engine/storage/message_history.h"
#include "engine/storage/read_text_registry.h"
#include "engine/storage/resources.h"
#include "engine/storage/history_listener.h"
#include "engine/storage/system_values.h"
#include "engine/storage/system_variable_access.h"
#include "platform/message_queue.h"

class Engine {
  // The first member, so that the engine is the running one while the subsystems are made and
  // until the last of them is gone.
  struct Registration {
    explicit Registration(Engine* engine);
    ~Registration();
  } registration_{this};

 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- core (engine/core): made before and gone after every subsystem, which all read the
  // configuration and report through these, from their destructors too ---
  Config config;
  Reports reports;

  // --- the ways between the layers (see interface_slot.h): each answers with the engine's null
  // implementation until start-up or a test installs the real one. Made before and gone after
  // every subsystem, which call through them from their destructors too ---
  InterfaceSlot<EngineObserver, NullEngineObserver> observer;  // the debug tools, the automation
  InterfaceSlot<TextWindow, NullTextWindow> textWindow;        // the scene's message window
  InterfaceSlot<SceneControl, NullSceneControl> sceneControl;  // the scene library
  InterfaceSlot<SoundControl, NullSoundControl> soundControl;  // the audio library
  InterfaceSlot<WindowHost, NullWindowHost> windowHost;        // the shell's main window
  InterfaceSlot<SystemVariableAccess, NullSystemVariableAccess> systemVariables;  // the variable stores
  InterfaceSlot<HistoryListener, NullHistoryListener> historyListener;            // the history view

  // --- script engine (engine/script) ---
  EngineState state;
  TagTable tags;  // holds the built-in tag rows from the start
  VariableStores variables;
  Random random;
  InputRecord input;
  Waits waits;
  Choice choice;
  TextInput textInput;
  ControlFlowState controlFlow;
  SystemSettings system;  // the scene title, the menu mode, the pointer switch, the stopwatch
  // Threads that click for the player; ~Engine stops them before any member goes, since a click
  // reaches the input record, the interpreter and the message window.
  AutoClicks autoClicks;

  // --- storage (engine/storage) ---
  Resources resources;
  ReadTextRegistry readTexts;
  MessageHistory history;
  SystemValuesSettings systemValues;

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
  ButtonTable buttons;
  HistoryView historyView;

  // --- audio (engine/audio) ---
  // In this order: the sound threads use the fades and the sound manager's values until the
  // sound threads' destructor has joined them.
  SoundManager sound;
  LevelFades levelFades;
  SoundThreads soundThreads;
  CdPlayer cd;
  MidiPlayer midi;
  VideoPlayer video;

  // --- shell (engine/shell, engine/core) ---
  ExtensionSettings extension;
  UserSettings userSettings;
  RunLog runLog;
  TextStream textStream;  // the shown text for reading tools (--text-socket, --text-log)
  PageReader pageReader;  // pages read aloud (--read-aloud)
  // The main window's queue: what the game thread, the sound threads and the module post or send
  // to the window procedure waits here for the UI thread.
  platform::MessageQueue mainWindowQueue;
  RunSession run;
  // The extension module; the first to go, so that nothing calls into it once it is freed.
  ExtensionModule module;
};

// The running engine (see current_engine.h).
inline Engine& engine() { return *current_engine::running; }
