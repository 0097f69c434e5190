#include "engine/script/engine_state.h"

#include <algorithm>

#include "engine/script/debug_reports.h"
#include "engine/script/hooks.h"

InterpreterHooks gHooks;

void UpdateRegion::add(const CornerRect& r) {
  if (r.empty()) return;
  if (box.empty()) {
    box = r;
    return;
  }
  box.left = std::min(box.left, r.left);
  box.top = std::min(box.top, r.top);
  box.right = std::max(box.right, r.right);
  box.bottom = std::max(box.bottom, r.bottom);
}
DebugReceiver gDebugReceiver;
