// The engine: the one owner of every subsystem's state. The start-up makes one, the game thread and
// the UI thread work on it by reference, and a test makes its own and throws it away. What must stay
// process-wide (the audio device, the font library, the main window) belongs to platform objects.
#pragma once

#include "engine/core/config.h"
#include "engine/core/current_engine.h"

#include "engine/audio/cd_player.h"
#include "engine/audio/level_fade.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/storage/message_history.h"
#include "engine/storage/read_text_registry.h"
#include "engine/storage/resources.h"
#include "engine/storage/system_values.h"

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
  Resources resources;
  ReadTextRegistry readTexts;
  MessageHistory history;
  SystemValuesSettings systemValues;

  // --- scene (engine/scene, engine/graphics) ---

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
};

// The running engine (see current_engine.h).
inline Engine& engine() { return *current_engine::running; }
