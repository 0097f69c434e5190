#include "engine/shell/readable_window.h"

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/script/interpreter.h"

platform::MagnifiedArea readableWindowArea() {
  const int32_t factor = engine().messageSettings.readableWindow.load();
  const MessageWindow* window = engine().messageWindow.get();
  if (factor < 2 || !window || !window->isOpen() || getMode() != mode::Script) return {};
  const BlitRect r = window->coveredArea();
  return {r.x, r.y, r.w, r.h, factor};
}
