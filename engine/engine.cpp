#include "engine/engine.h"

#include <cstdlib>

Engine::Engine() {
  if (current_engine::running) std::abort();  // two engines at once would share nothing safely
  current_engine::running = this;
}

Engine::~Engine() { current_engine::running = nullptr; }
