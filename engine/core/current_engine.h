// The engine that is running in this process. The engine object registers itself here when it is
// made, so that operations that cannot be handed a reference (the extension module's links, whose
// calling convention is fixed, and code not yet given one) reach it; everything else is handed the
// engine by reference.
#pragma once

class Engine;

namespace current_engine {
// Set before any engine thread starts and cleared after they have all ended, so reading it needs
// no lock. Process-wide because the module's links carry no context argument.
extern Engine* running;
}  // namespace current_engine
