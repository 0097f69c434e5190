#include "platform/window_magnifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

int magnifiedPixelSize(const FrameBox& view, int gameW, int factor) {
  if (gameW <= 0 || factor <= 0) return 0;
  long size = std::lround(static_cast<double>(factor) * view.w / gameW);
  return static_cast<int>(std::clamp<long>(size, factor, 64L * factor));
}

void WindowMagnifier::configure(const MagnifiedArea& area, const FrameBox& view, int outW, int gameW, int gameH,
                                int pointerX) {
  shown_ = {};
  pans_ = false;
  pieces_.clear();
  ink_ = area.lineInk && area.w > 0 && area.h > 0 && area.lineInk->size() == static_cast<size_t>(area.w) * area.h
             ? area.lineInk
             : nullptr;
  inkX_ = area.x;
  inkY_ = area.y;
  inkW_ = area.w;
  // Only the part of the rectangle inside the frame counts.
  MagnifiedArea a = area;
  int right = std::min(a.x + a.w, gameW), bottom = std::min(a.y + a.h, gameH);
  a.x = std::max(a.x, 0);
  a.y = std::max(a.y, 0);
  a.w = right - a.x;
  a.h = bottom - a.y;
  area_ = a;
  pixel_ = magnifiedPixelSize(view, gameW, a.factor);
  if (a.w <= 0 || a.h <= 0 || pixel_ <= 0 || view.w <= 0 || view.h <= 0 || outW <= 0) return;
  const long long panelW = static_cast<long long>(a.w) * pixel_, panelH = static_cast<long long>(a.h) * pixel_;
  panelW_ = panelW;
  outW_ = outW;
  if (panelW > outW && foldLines(a, view, outW)) return;
  // Along the bottom of the picture; a panel taller than the picture loses its top rows.
  const int bottomEdge = view.y + view.h;
  panelTop_ = static_cast<int>(bottomEdge - panelH);
  if (panelW <= outW) {
    // Centred under the rectangle's own place, moved in where it would leave the output.
    long long centre = view.x + (static_cast<long long>(a.x) * 2 + a.w) * view.w / (2LL * gameW);
    panelLeft_ = static_cast<int>(std::clamp<long long>(centre - panelW / 2, 0, outW - panelW));
  } else {
    pans_ = true;
    long long excess = panelW - outW;
    long long at = std::clamp(pointerX, 0, outW - 1);  // output column of the pointer
    panelLeft_ = static_cast<int>(-(outW > 1 ? excess * at / (outW - 1) : 0));
  }
  pieces_.push_back({a.x, a.y, a.w, a.h, panelLeft_, panelTop_, -1});
  shown_ = {std::max(panelLeft_, 0), std::max(panelTop_, view.y),
            static_cast<int>(std::min<long long>(panelLeft_ + panelW, outW)), bottomEdge};
  if (shown_.empty()) shown_ = {};
}

bool WindowMagnifier::foldLines(const MagnifiedArea& a, const FrameBox& view, int outW) {
  const int line = a.lineHeight, cell = a.cellWidth;
  const int fits = outW / pixel_;  // game columns one piece may have
  if (line <= 0 || cell <= 0 || fits < cell || a.textX < a.x || a.textX >= a.x + a.w || a.textY < a.y) return false;
  const int lines = std::min(a.textH, a.y + a.h - a.textY) / line;
  if (lines <= 0 || a.textW <= 0) return false;
  // Only the text's columns are shown (the window's frame and buttons would stand between the
  // pieces), with a little margin each side; each line is cut where a character may end: the
  // text's start plus whole cells.
  const int margin = std::min(a.textX - a.x, cell / 2);
  const int end = std::min(a.textX + a.textW + margin, a.x + a.w);
  std::vector<int> cuts{a.textX - margin};
  while (cuts.back() + fits < end) {
    int cut = a.textX + (cuts.back() + fits - a.textX) / cell * cell;
    if (cut <= cuts.back()) return false;
    cuts.push_back(cut);
  }
  cuts.push_back(end);
  const int pieces = static_cast<int>(cuts.size()) - 1;
  int widest = 0;
  for (int j = 0; j < pieces; ++j) widest = std::max(widest, cuts[j + 1] - cuts[j]);
  const int panelW = widest * pixel_;
  const int bottomEdge = view.y + view.h;
  // Each piece holds its line's band and the rows its glyphs reach beyond it, so that they show
  // whole.
  const int above = std::clamp(a.inkAbove, 0, line), below = std::clamp(a.inkBelow, 0, line);
  const int step = line + above + below;
  const long long panelH = static_cast<long long>(lines) * pieces * step * pixel_;
  panelW_ = panelW;
  panelLeft_ = std::clamp(view.x + (view.w - panelW) / 2, 0, outW - panelW);
  panelTop_ = static_cast<int>(std::max<long long>(bottomEdge - panelH, -(1LL << 30)));
  // The columns a shorter piece leaves show the margin left of the text, the window's ground.
  const int fillX = a.textX > a.x ? a.textX - 1 : a.x;
  for (int i = 0; i < lines; ++i)
    for (int j = 0; j < pieces; ++j)
      pieces_.push_back({cuts[j], a.textY + i * line - above, cuts[j + 1] - cuts[j], step, panelLeft_,
                         panelTop_ + (i * pieces + j) * step * pixel_, fillX, i + 1, a.textY + i * line});
  shown_ = {panelLeft_, std::max(panelTop_, view.y), panelLeft_ + panelW, bottomEdge};
  if (shown_.empty()) {
    shown_ = {};
    pieces_.clear();
  }
  return true;
}

const WindowMagnifier::Piece* WindowMagnifier::pieceAt(int ox, int oy) const {
  if (!active() || ox < shown_.left || ox >= shown_.right || oy < shown_.top || oy >= shown_.bottom) return nullptr;
  for (const Piece& p : pieces_) {
    long long spanW = p.fillX >= 0 ? panelW_ : static_cast<long long>(p.w) * pixel_;
    if (oy >= p.outY && oy < p.outY + static_cast<long long>(p.h) * pixel_ && ox >= p.outX && ox < p.outX + spanW)
      return &p;
  }
  return nullptr;
}

bool WindowMagnifier::toGame(int ox, int oy, int& gx, int& gy) const {
  const Piece* p = pieceAt(ox, oy);
  if (!p) return false;
  int column = (ox - p->outX) / pixel_;
  gx = column < p->w ? p->x + column : p->fillX;
  gy = std::clamp(p->y + (oy - p->outY) / pixel_, area_.y, area_.y + area_.h - 1);
  return true;
}

bool WindowMagnifier::toOutput(int gx, int gy, int& ox, int& oy) const {
  if (!active() || gx < area_.x || gy < area_.y || gx >= area_.x + area_.w || gy >= area_.y + area_.h) return false;
  for (const Piece& p : pieces_) {
    // A row that two pieces hold is pointed at in the piece of its own line.
    const int rowTop = p.line > 0 ? p.lineY : p.y, rows = p.line > 0 ? area_.lineHeight : p.h;
    if (gx < p.x || gx >= p.x + p.w || gy < rowTop || gy >= rowTop + rows) continue;
    long long along = static_cast<long long>(gx - p.x) * pixel_ + pixel_ / 2;  // in the piece
    // Panned, the pointer at x shows the panel's column x + excess × x / (outW − 1).
    int x = pans_ ? static_cast<int>(along * (outW_ - 1) / (outW_ - 1 + panelW_ - outW_))
                  : static_cast<int>(p.outX + along);
    int y = p.outY + (gy - p.y) * pixel_ + pixel_ / 2;
    if (x < shown_.left || x >= shown_.right || y < shown_.top || y >= shown_.bottom) return false;
    ox = x;
    oy = y;
    return true;
  }
  return false;
}

void WindowMagnifier::draw(const uint8_t* frame, int frameStride, uint8_t* out, int outPitch, int outLeft,
                           int outTop) const {
  if (!active() || !frame || !out) return;
  for (const Piece& piece : pieces_) {
    const long long spanW = piece.fillX >= 0 ? panelW_ : static_cast<long long>(piece.w) * pixel_;
    const int left = static_cast<int>(std::max<long long>(piece.outX, shown_.left));
    const int right = static_cast<int>(std::min<long long>(piece.outX + spanW, shown_.right));
    const int top = std::max(piece.outY, shown_.top);
    const int bottom = static_cast<int>(std::min<long long>(piece.outY + static_cast<long long>(piece.h) * pixel_, shown_.bottom));
    if (left >= right || top >= bottom) continue;
    const size_t rowBytes = static_cast<size_t>(right - left) * 4;
    for (int oy = top; oy < bottom; ++oy) {
      uint32_t* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(oy - outTop) * outPitch) - outLeft;
      // The rows of one game row are alike: all but its first are copies.
      if (oy > top && (oy - piece.outY) % pixel_ != 0) {
        std::memcpy(row + left, reinterpret_cast<const uint8_t*>(row + left) - outPitch, rowBytes);
        continue;
      }
      const int gy = piece.y + (oy - piece.outY) / pixel_;
      // One game pixel fills a run of `pixel_` output pixels (fewer at the clipped ends).
      for (int column = (left - piece.outX) / pixel_, ox = left; ox < right; ++column) {
        const uint8_t* p = sourcePixel(frame, frameStride, piece, column, gy);
        const uint32_t xrgb = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
        for (int runEnd = std::min(right, piece.outX + (column + 1) * pixel_); ox < runEnd; ++ox) row[ox] = xrgb;
      }
    }
  }
}

const uint8_t* WindowMagnifier::sourcePixel(const uint8_t* frame, int frameStride, const Piece& piece, int column,
                                            int gy) const {
  // Rows a piece holds outside the area show the margin of the area's nearest row.
  const int row = std::clamp(gy, area_.y, area_.y + area_.h - 1);
  int gx = column < piece.w ? piece.x + column : piece.fillX;
  if (piece.line > 0 && column < piece.w) {
    if (row != gy) {
      gx = piece.fillX;
    } else if (ink_) {
      const uint8_t owner = (*ink_)[static_cast<size_t>(row - inkY_) * inkW_ + (gx - inkX_)];
      if (owner != 0 && owner != std::min(piece.line, 255)) gx = piece.fillX;  // another line's glyph
    }
  }
  return frame + static_cast<size_t>(row) * frameStride + static_cast<size_t>(gx) * 3;
}

}  // namespace platform
