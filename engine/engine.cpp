#include "engine/engine.h"

#include <cstdlib>

#include "engine/tag_rows.h"

Engine::Registration::Registration(Engine* engine) {
  if (current_engine::running) std::abort();  // two engines at once would share nothing safely
  current_engine::running = engine;
}

Engine::Registration::~Registration() { current_engine::running = nullptr; }

Engine::Engine() { tags.rows = builtInTagRows(); }

Engine::~Engine() {
  // Threads go before the state they read: the members are destroyed only after this body.
  autoClicks.stopAll();
}
