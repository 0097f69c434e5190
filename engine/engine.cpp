#include "engine/engine.h"

#include <cstdlib>

Engine::Registration::Registration(Engine* engine) {
  if (current_engine::running) std::abort();  // two engines at once would share nothing safely
  current_engine::running = engine;
}

Engine::Registration::~Registration() { current_engine::running = nullptr; }
