#include "engine/shell/readable_window.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/text_layout.h"
#include "engine/script/interpreter.h"
#include "platform/font.h"

platform::MagnifiedArea readableWindowArea() {
  const int32_t factor = engine().messageSettings.readableWindow.load();
  const MessageWindow* window = engine().messageWindow.get();
  if (factor < 2 || !window || !window->isOpen() || getMode() != mode::Script) return {};
  const BlitRect r = window->coveredArea();
  // Where the text lines lie, so that a panel wider than the window folds them between
  // characters: the place the first character is drawn, one font size per line, and the width of
  // a full-width character (a fold between two half-width ones could cut a full-width one after
  // an odd number of them; Japanese text is mostly full-width).
  const BlitRect text = window->textRect();
  const int32_t size = std::max(2, window->fontSize()), margin = window->margin();
  platform::MagnifiedArea area{r.x, r.y, r.w, r.h, factor};
  area.textX = text.x + 2 * margin;
  area.textY = text.y + margin;
  area.lineHeight = size;
  area.cellWidth = std::max(1, runWidth(2, size));
  area.textW = rightLimit(true, text.w, 0, margin);  // where the layout wraps a line
  area.textH = text.h - margin;
  // How far the glyphs (and, one row lower, their shadows) reach past their line, and which line
  // inked each pixel: a piece shows its own line's glyphs whole and none of its neighbours'.
  if (const platform::Font* font = window->font()) {
    area.inkAbove = font->inkAbove();
    area.inkBelow = font->inkBelow() + 1;
  }
  area.lineInk = window->lineInk(r);
  return area;
}
