#include "tools/parts_sheet/parts_sheet.h"

#include <cmath>

#include "engine/scene/message_window_layout.h"
#include "tools/image_writers/image_writers.h"

namespace {

using namespace partsLayout;

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kKey{255, 0, 255};
constexpr Rgb kSkinMarkKey{0, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// Line and shade colour of each built-in frame style.
constexpr Rgb kStyleLine[4] = {{232, 232, 244}, {236, 196, 96}, {128, 188, 255}, {150, 226, 150}};
constexpr Rgb kStyleShade[4] = {{88, 88, 112}, {120, 80, 24}, {30, 60, 128}, {30, 92, 36}};
constexpr Rgb kStyleJewel[4] = {{255, 120, 160}, {255, 250, 210}, {240, 250, 255}, {255, 230, 120}};

void put(Picture& p, int32_t x, int32_t y, Rgb c) {
  if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) return;
  uint8_t* d = p.pixelAt(x, y);
  d[0] = c.b;
  d[1] = c.g;
  d[2] = c.r;
}

void box(Picture& p, int32_t x, int32_t y, int32_t w, int32_t h, Rgb c) {
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) put(p, x + i, y + j, c);
}

// A piece drawn once in its top-left orientation and copied mirrored into the other corners.
struct Piece {
  int32_t w, h;
  std::vector<Rgb> px;
  Piece(int32_t width, int32_t height) : w(width), h(height), px(static_cast<size_t>(width * height), kKey) {}
  void set(int32_t x, int32_t y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = c;
  }
  void blitTo(Picture& p, int32_t x, int32_t y, bool flipX, bool flipY) const {
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i)
        put(p, x + i, y + j, px[static_cast<size_t>((flipY ? h - 1 - j : j) * w + (flipX ? w - 1 - i : i))]);
  }
};

// The top-left corner: a two-pixel line two pixels in from the outer edges, rounded, with a
// shade line inside it and a small jewel in the curve.
Piece corner(int style) {
  Piece c(cornerW, cornerH);
  const Rgb line = kStyleLine[style], shade = kStyleShade[style];
  const double cx = 10, cy = 10;
  for (int32_t y = 0; y < cornerH; ++y) {
    for (int32_t x = 0; x < cornerW; ++x) {
      if (x < cx && y < cy) {
        double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (d >= 6.0 && d < 8.0) c.set(x, y, line);
        if (d >= 5.0 && d < 6.0) c.set(x, y, shade);
      } else if (x >= cx && (y == 2 || y == 3)) {
        c.set(x, y, line);
      } else if (x >= cx && y == 4) {
        c.set(x, y, shade);
      } else if (y >= cy && (x == 2 || x == 3)) {
        c.set(x, y, line);
      } else if (y >= cy && x == 4) {
        c.set(x, y, shade);
      }
    }
  }
  for (int32_t j = -2; j <= 2; ++j)
    for (int32_t i = -2; i <= 2; ++i)
      if (std::abs(i) + std::abs(j) <= 2) c.set(10 + i, 10 + j, std::abs(i) + std::abs(j) == 2 ? shade : kStyleJewel[style]);
  return c;
}

void drawFrameStyle(Picture& sheet, int style) {
  const int32_t s = styleStride * style;
  const Rgb line = kStyleLine[style], shade = kStyleShade[style];
  Piece c = corner(style);
  c.blitTo(sheet, topLeftX, s + cornerTopY, false, false);
  c.blitTo(sheet, topRightX, s + cornerTopY, true, false);
  c.blitTo(sheet, topLeftX, s + cornerBottomY, false, true);
  c.blitTo(sheet, topRightX, s + cornerBottomY, true, true);
  // Edges, lined up with the corners: top rows 2-3 (shade 4), bottom rows 4-5 (shade 3), left
  // columns 2-3 (shade 4), right columns 4-5 (shade 3).
  box(sheet, hEdgeX, s + topEdgeY + 2, hEdgeW, 2, line);
  box(sheet, hEdgeX, s + topEdgeY + 4, hEdgeW, 1, shade);
  box(sheet, hEdgeX, s + bottomEdgeY + 4, hEdgeW, 2, line);
  box(sheet, hEdgeX, s + bottomEdgeY + 3, hEdgeW, 1, shade);
  box(sheet, leftEdgeX + 2, s + vEdgeY, 2, vEdgeH, line);
  box(sheet, leftEdgeX + 4, s + vEdgeY, 1, vEdgeH, shade);
  box(sheet, rightEdgeX + 4, s + vEdgeY, 2, vEdgeH, line);
  box(sheet, rightEdgeX + 3, s + vEdgeY, 1, vEdgeH, shade);
}

// Click-mark frame k of `count`: a small downward triangle that bobs and brightens.
void drawMarkFrame(Picture& sheet, int32_t x, int32_t y, int32_t size, int k, int count, Rgb background) {
  box(sheet, x, y, size, size, background);
  const double phase = 2.0 * M_PI * k / count;
  const int32_t dy = static_cast<int32_t>(std::lround(2.0 * std::sin(phase)));
  const uint8_t glow = static_cast<uint8_t>(190 + std::lround(60 * (0.5 + 0.5 * std::cos(phase))));
  const int32_t rows = size / 2;
  for (int32_t j = 0; j < rows; ++j) {
    int32_t from = j * size / (2 * rows) + 1, to = size - 2 - j * size / (2 * rows);
    for (int32_t i = from; i <= to; ++i) {
      bool edge = i == from || i == to || j == 0;
      put(sheet, x + i, y + size / 4 + j + dy, edge ? Rgb{40, 40, 60} : Rgb{glow, glow, 255});
    }
  }
}

// A 32 × 32 arrow pointer with its tip at (1, 1), tinted by `tint`, and its marker block: black
// with the hotspot pixel set, so the hotspot is the last non-black pixel.
void drawCursor(Picture& sheet, int32_t x, int32_t y, int32_t markerY, Rgb tint) {
  box(sheet, x, y, cursorSize, cursorSize, kKey);
  for (int32_t j = 0; j < 24; ++j) {
    int32_t width = j < 17 ? j * 2 / 3 + 1 : 0;
    for (int32_t i = 0; i <= width; ++i) {
      bool edge = i == 0 || i == width || j == 16;
      put(sheet, x + 1 + i, y + 1 + j, edge ? kBlack : tint);
    }
  }
  for (int32_t j = 12; j < 23; ++j)  // the tail
    for (int32_t i = 0; i < 4; ++i) {
      int32_t tx = x + 5 + (j - 12) / 2 + i;
      put(sheet, tx, y + 1 + j, (i == 0 || i == 3 || j == 22) ? kBlack : tint);
    }
  box(sheet, x, markerY, cursorSize, cursorSize, kBlack);
  put(sheet, x + 1, markerY + 1, kWhite);
}

}  // namespace

bool drawPartsSheet(Picture& sheet, SheetLayout layout) {
  if (layout == SheetLayout::Builtin) {
    if (sheet.create(424, 376, 0) == 0) return false;
    box(sheet, 0, 0, sheet.width(), sheet.height(), kKey);
    for (int style = 0; style < 4; ++style) drawFrameStyle(sheet, style);
    for (int k = 0; k < 16; ++k) drawMarkFrame(sheet, markX + markSize * k, markY, markSize, k, 16, kKey);
    drawCursor(sheet, cursorX, cursorY, cursorMarkerY, kWhite);
  } else {
    if (sheet.create(800, 352, 0) == 0) return false;
    box(sheet, 0, 0, sheet.width(), sheet.height(), kKey);
    put(sheet, skinMarkKeyX, skinMarkKeyY, kSkinMarkKey);
    for (int k = 0; k < 16; ++k)
      drawMarkFrame(sheet, skinMarkX + markSize * k, skinMarkY, markSize, k, 16, kSkinMarkKey);
    for (int r = 0; r < skinCursorRows; ++r) {
      for (int f = 0; f < skinCursorFrames; ++f) {
        double phase = 2.0 * M_PI * f / skinCursorFrames + r;
        Rgb tint{static_cast<uint8_t>(200 + 55 * std::sin(phase)), static_cast<uint8_t>(200 + 55 * std::sin(phase + 2)),
                 static_cast<uint8_t>(200 + 55 * std::sin(phase + 4))};
        int32_t x = skinCursorX + skinCursorStepX * f, y = skinCursorY + skinCursorStepY * r;
        drawCursor(sheet, x, y, y + skinCursorMarkerDy, tint);
      }
    }
  }
  // One black pixel early in every row, so the PDT10 writer always finds a black pixel to refer
  // back to (nothing reads column 1).
  for (int32_t y = 0; y < sheet.height(); ++y) put(sheet, 1, y, kBlack);
  return true;
}

// Black copied from the last black pixel keeps every pixel of the sheet exact (see its black
// column); single pixels that are not black go out as literals.
std::vector<uint8_t> encodePdt10(const Picture& picture) {
  return imageWriters::encodePdt10(imageWriters::imageOf(picture),
                                   {imageWriters::Pdt10Search::Rows, imageWriters::Pdt10Black::CopyLast, 2});
}

std::vector<uint8_t> encodeBmp(const Picture& picture) { return imageWriters::encodeBmp(imageWriters::imageOf(picture)); }
