/*
 * Cuts the mouse cursors out of the parts sheet and finds each hotspot in a separate marker block.
 * buildCursors takes the positions from the layout and has holds confirm that both image and
 * marker lie on the sheet before it calls cutCursor, which checks no bounds itself. The result is
 * all or nothing: one skinned block outside the sheet gives an empty list, even when others were
 * already cut.
 */
#include "engine/shell/cursors.h"

#include "engine/graphics/picture.h"
#include "engine/scene/message_window_layout.h"

namespace {

bool holds(const Picture& sheet, int32_t x, int32_t y) {
  // The whole block must fit: on a sheet 640 pixels wide, x may be at most 608.
  return x >= 0 && y >= 0 && x + CursorImage::kSize <= sheet.width() && y + CursorImage::kSize <= sheet.height();
}

CursorImage cutCursor(const Picture& sheet, int32_t x, int32_t y, int32_t markerX, int32_t markerY) {
  const uint8_t* key = sheet.pixelAt(0, 0);
  CursorImage cursor;
  cursor.bgra.resize(static_cast<size_t>(CursorImage::kSize) * CursorImage::kSize * 4);
  uint8_t* out = cursor.bgra.data();
  for (int row = 0; row < CursorImage::kSize; ++row) {
    for (int col = 0; col < CursorImage::kSize; ++col, out += 4) {
      const uint8_t* p = sheet.pixelAt(x + col, y + row);
      bool clear = p[0] == key[0] && p[1] == key[1] && p[2] == key[2];
      out[0] = clear ? 0 : p[0];
      out[1] = clear ? 0 : p[1];
      out[2] = clear ? 0 : p[2];
      out[3] = clear ? 0 : 255;
      const uint8_t* m = sheet.pixelAt(markerX + col, markerY + row);
      // A marker block that is all black leaves the hotspot at 0, 0.
      if (m[0] | m[1] | m[2]) {
        cursor.hotX = col;
        cursor.hotY = row;
      }
    }
  }
  return cursor;
}

}  // namespace

std::vector<CursorImage> buildCursors(const Picture& sheet, bool skinned) {
  namespace layout = partsLayout;
  std::vector<CursorImage> cursors;
  if (!sheet.valid()) return cursors;
  if (!skinned) {
    if (!holds(sheet, layout::cursorX, layout::cursorY) || !holds(sheet, layout::cursorX, layout::cursorMarkerY)) return cursors;
    cursors.push_back(cutCursor(sheet, layout::cursorX, layout::cursorY, layout::cursorX, layout::cursorMarkerY));
    return cursors;
  }
  for (int32_t r = 0; r < layout::skinCursorRows; ++r) {
    for (int32_t f = 0; f < layout::skinCursorFrames; ++f) {
      int32_t x = layout::skinCursorX + layout::skinCursorStepX * f;
      int32_t y = layout::skinCursorY + layout::skinCursorStepY * r;
      if (!holds(sheet, x, y) || !holds(sheet, x, y + layout::skinCursorMarkerDy)) return {};
      cursors.push_back(cutCursor(sheet, x, y, x, y + layout::skinCursorMarkerDy));
    }
  }
  return cursors;
}
