// The screen this module does not have yet: it says so in the trace and hands the player back to
// the script, so that a game that opens one goes on instead of waiting on an empty screen.
#include "module/engine_links.h"
#include "module/screens.h"

namespace lyre {

namespace {

int32_t backToScript(const char* screen) {
  engineLinks().trace(1, "the module's %s screen is not available; back to the script", screen);
  engineLinks().setMode(4);
  return 0;
}

}  // namespace

int32_t mapScreen() { return backToScript("map"); }

}  // namespace lyre
