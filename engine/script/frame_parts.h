// The parts of the message window's frame that a redraw asks for (MessageWindow::drawFrame and
// TextWindow::redrawFrame).
#pragma once

namespace framePart {
constexpr int ClickMark = 0;            // the click-mark square, over the window's background
constexpr int ClickMarkOverScreen = 1;  // the square tinting the screen as it is (an overlay is in it)
constexpr int Window = 2;               // the whole window
constexpr int WindowOverScreen = 3;     // the whole window tinting the screen as it is
constexpr int HistoryArea = 4;          // the history view's area
}  // namespace framePart
