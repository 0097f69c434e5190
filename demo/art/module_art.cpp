#include "demo/art/module_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

struct Colour {
  uint8_t r, g, b;
};

// Paints (x, y) with colour c at coverage 0-1 over what is there, raising the alpha plane.
void cover(Art& art, int x, int y, Colour c, double amount) {
  if (x < 0 || y < 0 || x >= art.w || y >= art.h || amount <= 0) return;
  amount = std::min(amount, 1.0);
  uint8_t* p = art.at(x, y);
  const uint8_t mine[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(p[i] + (mine[i] - p[i]) * amount));
  uint8_t& a = art.alpha[static_cast<size_t>(y) * art.w + x];
  a = static_cast<uint8_t>(std::max<double>(a, std::lround(255 * amount)));
}

// A rounded box (corner radius r) with a rim of another colour.
void plate(Art& art, int x0, int y0, int w, int h, double r, Colour face, Colour rim) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      const double dx = std::max({r - px, 0.0, px - (w - r)}), dy = std::max({r - py, 0.0, py - (h - r)});
      const double d = std::hypot(dx, dy) - r;  // below 0 inside
      if (d > 0.5) continue;
      const double edge = std::clamp(0.5 - d, 0.0, 1.0);
      cover(art, x, y, d > -2.5 ? rim : face, edge);
    }
}

void box(Art& art, int x0, int y0, int w, int h, Colour c) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) cover(art, x, y, c, 1);
}

void disc(Art& art, double cx, double cy, double r, Colour c, double hole = 0) {
  for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
    for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      cover(art, x, y, c, std::min(std::clamp(r - d + 0.5, 0.0, 1.0), std::clamp(d - hole + 0.5, 0.0, 1.0)));
    }
}

// A triangle pointing left, right, up or down (dx, dy one of them ±1), centred on (cx, cy).
void arrow(Art& art, int cx, int cy, int size, int dx, int dy, Colour c) {
  for (int i = 0; i < size; ++i) {
    const int half = i / 2;
    for (int j = -half; j <= half; ++j) {
      const int along = dx != 0 ? cx + dx * (size / 2 - i) : cx + j;
      const int across = dy != 0 ? cy + dy * (size / 2 - i) : cy + j;
      cover(art, along, across, c, 1);
    }
  }
}

const Colour kFace{52, 64, 120}, kRim{190, 200, 240}, kSign{250, 236, 180}, kLit{255, 214, 90};

// A seven-segment digit in a 30 x 32 cell.
void digit(Art& art, int x0, int y0, int d) {
  static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  struct Segment {
    int x, y, w, h;
  } const segments[7] = {{8, 3, 14, 3}, {21, 5, 3, 11}, {21, 17, 3, 11}, {8, 27, 14, 3},
                         {6, 17, 3, 11}, {6, 5, 3, 11}, {8, 15, 14, 3}};
  for (int s = 0; s < 7; ++s)
    if (kSegments[d] & (1 << s)) box(art, x0 + segments[s].x, y0 + segments[s].y, segments[s].w, segments[s].h, kSign);
}

// The month sign 月 in its 18 x 32 cell, drawn in the right part of the cell: the month's units
// digit reaches into its left edge, the day's tens digit starts beyond its right edge.
void monthSign(Art& art, int x0, int y0) {
  const int l = x0 + 8, r = x0 + 18, top = y0 + 5, bottom = y0 + 29;
  box(art, l, top, 2, bottom - top - 4, kSign);                       // the left stroke, bending left at its foot
  for (int i = 0; i < 4; ++i) box(art, l - 1 - i / 2, bottom - 4 + i, 2, 1, kSign);
  box(art, r - 2, top, 2, bottom - top - 1, kSign);                   // the right stroke with its hook
  box(art, r - 5, bottom - 2, 4, 2, kSign);
  box(art, l, top, r - l, 2, kSign);                                  // the top and the two inner bars
  box(art, l, top + 7, r - l, 2, kSign);
  box(art, l, top + 14, r - l, 2, kSign);
}

// The day sign 日 in its 18 x 32 cell: a box with a middle bar.
void daySign(Art& art, int x0, int y0) {
  const int l = x0 + 6, r = x0 + 16, top = y0 + 6, bottom = y0 + 28;
  box(art, l, top, 2, bottom - top, kSign);
  box(art, r - 2, top, 2, bottom - top, kSign);
  box(art, l, top, r - l, 2, kSign);
  box(art, l, (top + bottom) / 2 - 1, r - l, 2, kSign);
  box(art, l, bottom - 2, r - l, 2, kSign);
}

// The calendar plate (150 x 90): a desk calendar with a red band and two rings at its top; the
// date's digits and signs are drawn below the band.
void calendarPlate(Art& art, int x0, int y0) {
  plate(art, x0, y0, 150, 90, 14, Colour{30, 40, 90}, kRim);
  const Colour band{180, 60, 60};
  // The band takes only the face's own pixels, so that the rim and the rounded corners stay.
  for (int y = y0 + 3; y < y0 + 30; ++y)
    for (int x = x0 + 3; x < x0 + 147; ++x)
      if (art.alpha[static_cast<size_t>(y) * art.w + x] == 255 && art.at(x, y)[0] == 30) cover(art, x, y, band, 1);
  box(art, x0 + 3, y0 + 30, 144, 2, kRim);
  for (int ring : {40, 110}) {
    disc(art, x0 + ring, y0 + 12, 6, Colour{20, 24, 50});
    box(art, x0 + ring - 2, y0 + 1, 4, 12, kRim);
  }
}

// The mark of a menu plate: save (an arrow into a tray), load (an arrow out), settings (a
// wheel), back (an arrow to the left).
void plateMark(Art& art, int x0, int y0, int which) {
  const int cx = x0 + 100, cy = y0 + 25;
  switch (which) {
    case 0:
    case 1:
      box(art, cx - 14, cy + 10, 28, 3, kSign);
      box(art, cx - 2, cy - 14, 4, 14, kSign);
      arrow(art, cx, which == 0 ? cy + 4 : cy - 16, 12, 0, which == 0 ? 1 : -1, kSign);
      break;
    case 2:
      disc(art, cx, cy, 15, kSign, 9);
      for (int t = 0; t < 8; ++t)
        disc(art, cx + 16 * std::cos(t * M_PI / 4), cy + 16 * std::sin(t * M_PI / 4), 3, kSign);
      break;
    default:
      arrow(art, cx - 10, cy, 16, -1, 0, kSign);
      box(art, cx - 4, cy - 2, 22, 4, kSign);
      break;
  }
}

}  // namespace

Art menuItemSheet() {
  Art art(800, 366, true);
  for (int i = 0; i < 4; ++i) {
    plate(art, 200 * i + 4, 2, 192, 46, 16, kFace, kRim);
    plateMark(art, 200 * i, 0, i);
  }
  plate(art, 0, 50, 220, 60, 8, Colour{0, 0, 0}, kRim);  // the slot frame: a rim only
  for (int y = 53; y < 107; ++y)
    for (int x = 3; x < 217; ++x) art.alpha[static_cast<size_t>(y) * art.w + x] = 0;
  for (int t = 0; t < 5; ++t)
    for (int row = 0; row < 2; ++row) {
      plate(art, 108 * t + 2, 120 + 60 * row, 104, 36, 10, row == 0 ? kFace : Colour{110, 128, 210}, row == 0 ? kRim : kLit);
      for (int dot = 0; dot <= t; ++dot) disc(art, 108 * t + 54 - 6 * t + 12 * dot, 138 + 60 * row, 3.5, kSign);
    }
  for (int d = 0; d < 10; ++d) digit(art, 30 * d, 240, d);
  monthSign(art, 304, 240);
  daySign(art, 336, 240);
  calendarPlate(art, 0, 276);
  return art;
}

Art settingsPanel(bool selected) {
  Art art(800, 600, true);
  plate(art, 32, 96, 704, 384, 20, Colour{24, 30, 64}, kRim);
  struct Button {
    // bars: 1-4 a level (for the message speed: the fewer milliseconds per character, the
    // more bars), 0 off (a ring), -1 on (a disc)
    int x, y, w, h, bars;
  } const buttons[] = {
      {69, 142, 54, 39, 4},   {142, 142, 54, 39, 3},  {217, 142, 54, 39, 2},  {292, 142, 54, 39, 1},
      {495, 142, 54, 39, 3},  {570, 142, 54, 39, 2},  {645, 142, 54, 39, 1},  {67, 247, 54, 39, -1},
      {142, 247, 54, 39, 0},  {67, 345, 54, 39, -1},  {142, 345, 54, 39, 0},  {67, 442, 54, 39, -1},
      {142, 442, 54, 39, 0},  {495, 247, 173, 39, 0}, {495, 292, 173, 39, -1},
  };
  for (const Button& b : buttons) {
    plate(art, b.x, b.y, b.w, b.h, 10, selected ? Colour{110, 128, 210} : kFace, selected ? kLit : kRim);
    const Colour mark = selected ? kLit : kSign;
    const int cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    if (b.bars > 0)
      for (int i = 0; i < b.bars; ++i) box(art, cx - 4 * b.bars + 8 * i + 1, cy + 8 - 4 * i - 6, 5, 6 + 4 * i, mark);
    else
      disc(art, cx, cy, 9, mark, b.bars == 0 ? 6 : 0);
  }
  return art;
}

Art mapTips() {
  Art art(800, 260, true);
  // One icon per character: a face in its own colour.
  const Colour faces[] = {{220, 90, 90}, {90, 160, 220}, {110, 190, 100}, {230, 180, 70}, {170, 110, 210}, {240, 140, 190}};
  for (int c = 0; c < 6; ++c) {
    disc(art, 32 * c + 16, 16, 15.5, Colour{20, 24, 50});  // a dark ring: the face stands out on any map
    disc(art, 32 * c + 16, 16, 14, kRim);
    disc(art, 32 * c + 16, 16, 12, faces[c]);
    disc(art, 32 * c + 11, 13, 2, kFace);
    disc(art, 32 * c + 21, 13, 2, kFace);
    box(art, 32 * c + 11, 21, 10, 2, kFace);
  }
  // One label per point: a plate with the point's number.
  for (int p = 0; p < 25; ++p) {
    const int x0 = 160 * (p % 5), y0 = 32 + 48 * (p / 5);
    plate(art, x0 + 2, y0 + 1, 156, 34, 10, kFace, kRim);
    digit(art, x0 + 50, y0 + 2, p / 10);
    digit(art, x0 + 80, y0 + 2, p % 10);
  }
  return art;
}

Art townMap() {
  Art art(800, 600, true);
  const Colour sea{40, 90, 150}, land{120, 170, 90}, hill{90, 140, 70}, road{210, 190, 140}, sand{232, 214, 160};
  box(art, 0, 0, 800, 600, sea);
  // The land: a coast that bends, with a beach, two hills and the roads between the points.
  for (int y = 0; y < 600; ++y) {
    const int coast = 700 - static_cast<int>(60 * std::sin(y / 70.0)) - y / 8;
    box(art, 0, y, coast, 1, sand);
    box(art, 0, y, coast - 16, 1, land);
  }
  disc(art, 240, 150, 90, hill);
  disc(art, 470, 330, 70, hill);
  const int stops[][2] = {{40, 175}, {230, 115}, {365, 125}, {400, 275}, {215, 315}, {255, 450}, {90, 515}};
  for (size_t i = 0; i + 1 < std::size(stops); ++i)
    for (int t = 0; t <= 100; ++t) {
      const double x = stops[i][0] + (stops[i + 1][0] - stops[i][0]) * t / 100.0;
      const double y = stops[i][1] + (stops[i + 1][1] - stops[i][1]) * t / 100.0;
      disc(art, x, y, 4, road);
    }
  // The town: houses beside the roads, away from the points that carry icons.
  const Colour wall{236, 226, 200}, roof{170, 70, 60};
  const int houses[][2] = {{110, 150}, {140, 140}, {300, 140}, {410, 160}, {430, 230}, {330, 270},
                           {250, 290}, {160, 330}, {230, 380}, {290, 420}, {170, 470}, {120, 540}};
  for (const auto& h : houses) {
    box(art, h[0], h[1], 18, 12, wall);
    for (int i = 0; i < 8; ++i) box(art, h[0] + 9 - i - 2, h[1] - 8 + i, 2 * i + 4, 1, roof);
  }
  return art;
}
