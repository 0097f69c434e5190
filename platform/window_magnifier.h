// The readable window's presentation: one rectangle of the game frame (the message window) shown
// again, magnified by a whole factor with nearest-neighbour pixels, along the bottom of the
// picture. The game frame itself is not touched; only the window's pixels are drawn over. A
// panel wider than the window is folded when the area says where its text lines are: each line
// is cut at a character boundary into pieces that fit, and the pieces are stacked in reading
// order. Without that, a wide panel is panned by the pointer. No window-system calls: tests run
// it on plain memory.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/frame_scaler.h"
#include "platform/update_region.h"

namespace platform {

// The rectangle of the game frame to magnify, in game pixels, and the factor; factor 0 (or an
// empty rectangle): nothing is magnified. Where the text lies, for folding: the first line's top
// left corner, the width and height the lines may take from there, the line height and the width
// at which characters may end; `lineHeight` 0 when unknown. Glyphs and their shadows reach
// `inkAbove` rows above their line and `inkBelow` rows below it; `lineInk` (w × h bytes, may be
// null) tells for each pixel of the rectangle which line inked it: 1 the first, 0 none.
struct MagnifiedArea {
  int x = 0, y = 0, w = 0, h = 0;
  int factor = 0;
  int textX = 0, textY = 0, lineHeight = 0, cellWidth = 0, textW = 0, textH = 0;
  int inkAbove = 0, inkBelow = 0;
  std::shared_ptr<const std::vector<uint8_t>> lineInk = nullptr;
  bool operator==(const MagnifiedArea& o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h && factor == o.factor && textX == o.textX && textY == o.textY &&
           lineHeight == o.lineHeight && cellWidth == o.cellWidth && textW == o.textW && textH == o.textH &&
           inkAbove == o.inkAbove && inkBelow == o.inkBelow && lineInk == o.lineInk;
  }
  bool operator!=(const MagnifiedArea& o) const { return !(*this == o); }
};

class WindowMagnifier {
 public:
  // Lays the panel out for `area` of a gameW × gameH frame shown in `view` of an output
  // `outW` pixels wide; `pointerX` (output pixels) pans a panel wider than the output that
  // cannot be folded.
  void configure(const MagnifiedArea& area, const FrameBox& view, int outW, int gameW, int gameH, int pointerX);
  bool active() const { return !shown_.empty(); }
  // The output pixels the panel covers (empty when inactive).
  const PixelRect& shownRect() const { return shown_; }
  // Where the panel's first column starts in the output (left of 0 when it is panned).
  int panelLeft() const { return panelLeft_; }
  bool pans() const { return pans_; }
  bool folds() const { return pieces_.size() > 1; }
  // The game pixel shown at output pixel (ox, oy); false outside the panel.
  bool toGame(int ox, int oy, int& gx, int& gy) const;
  // The output pixel at the centre of game pixel (gx, gy) in the panel; false when the panel does
  // not show it. A panned panel is panned by a pointer put there so that it shows the pixel
  // under it.
  bool toOutput(int gx, int gy, int& ox, int& oy) const;
  // Draws the panel from `frame` (BGR rows, `frameStride` bytes apart) as 32-bit XRGB into `out`,
  // whose first byte is output pixel (outLeft, outTop) and whose rows are `outPitch` bytes apart.
  void draw(const uint8_t* frame, int frameStride, uint8_t* out, int outPitch, int outLeft = 0, int outTop = 0) const;

 private:
  // A piece of the area and where its magnified copy starts in the output. The columns of a
  // folded piece's row past its end show the row's `fillX` pixel (the window's margin). A piece
  // of text line `line` (1 the first, 0 not folded) holds the rows its glyphs reach above and
  // below the line's own `lineY`..; there the pixels other lines inked show the margin too.
  struct Piece {
    int x = 0, y = 0, w = 0, h = 0;
    int outX = 0, outY = 0;
    int fillX = -1;
    int line = 0, lineY = 0;
  };
  MagnifiedArea area_;
  std::vector<Piece> pieces_;
  std::shared_ptr<const std::vector<uint8_t>> ink_;  // the area's lineInk when it fits the area
  int inkX_ = 0, inkY_ = 0, inkW_ = 0;
  int pixel_ = 0;  // output pixels per game pixel in the panel
  int panelLeft_ = 0, panelTop_ = 0;
  long long panelW_ = 0;
  int outW_ = 0;
  bool pans_ = false;
  PixelRect shown_;

  bool foldLines(const MagnifiedArea& a, const FrameBox& view, int outW);
  const Piece* pieceAt(int ox, int oy) const;
  // The game pixel a piece shows at its column and game row.
  const uint8_t* sourcePixel(const uint8_t* frame, int frameStride, const Piece& piece, int column, int gy) const;
};

// Output pixels per game pixel in the panel: `factor` times the picture's own scale, rounded,
// and never less than `factor`.
int magnifiedPixelSize(const FrameBox& view, int gameW, int factor);

}  // namespace platform
