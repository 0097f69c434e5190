/*
 * Holds the process-wide engine pointer, null until an engine is registered.
 */
#include "engine/core/current_engine.h"

namespace current_engine {
Engine* running = nullptr;
}  // namespace current_engine
