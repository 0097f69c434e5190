// Draws the demo game's pictures procedurally and writes them into a folder (the game's GRD\):
// backgrounds in every format the engine reads, two characters with alpha (GRD and PDT10, one of
// them in two expressions), the particle sheet "EFFECT.GRD", the button page with its looks, and
// the extension module's screen art.
// The output depends on nothing but this program, so every build writes the same files.
// Usage: make_demo_art <folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "demo/art/image_files.h"
#include "demo/art/module_art.h"

namespace {

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint8_t byteOf(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void put(Art& art, int x, int y, Rgb c) {
  uint8_t* p = art.at(x, y);
  p[0] = byteOf(c.r);
  p[1] = byteOf(c.g);
  p[2] = byteOf(c.b);
}

Rgb get(const Art& art, int x, int y) {
  const uint8_t* p = art.at(x, y);
  return {double(p[0]), double(p[1]), double(p[2])};
}

// Paints every pixel with the colour the function gives for it.
void paint(Art& art, const std::function<Rgb(int, int)>& colourAt) {
  for (int y = 0; y < art.h; ++y)
    for (int x = 0; x < art.w; ++x) put(art, x, y, colourAt(x, y));
}

// Blends colour c over a soft-edged disc (edge width `soft` pixels) with strength `opacity`.
void disc(Art& art, double cx, double cy, double r, double soft, Rgb c, double opacity = 1.0) {
  int x0 = std::max(0, int(cx - r - soft)), x1 = std::min(art.w - 1, int(cx + r + soft));
  int y0 = std::max(0, int(cy - r - soft)), y1 = std::min(art.h - 1, int(cy + r + soft));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      double cover = std::clamp((r + soft - d) / (2 * soft), 0.0, 1.0) * opacity;
      if (cover > 0) put(art, x, y, mix(get(art, x, y), c, cover));
    }
}

// A small linear congruential generator, so that stars and sparkles land on the same places on
// every build.
struct Dice {
  uint32_t state;
  explicit Dice(uint32_t seed) : state(seed) {}
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  double unit() { return (next() >> 8) / double(1 << 24); }
};

// Height of a ridge of hills at column x.
double ridge(double x, double base, double a1, double f1, double a2, double f2, double phase) {
  return base + a1 * std::sin(x / f1 + phase) + a2 * std::sin(x / f2 + 2 * phase);
}

constexpr int kW = 800, kH = 600;

Art titleScreen() {
  Art art(kW, kH, false);
  const Rgb inner{70, 60, 150}, outer{12, 14, 48};
  paint(art, [&](int x, int y) {
    double d = std::hypot(x - 400.0, y - 250.0) / 500.0;
    Rgb c = mix(inner, outer, d);
    // Soft rays turning around the centre.
    double angle = std::atan2(y - 250.0, x - 400.0);
    double ray = 0.5 + 0.5 * std::sin(angle * 12);
    return mix(c, Rgb{120, 110, 200}, 0.12 * ray * (1 - d));
  });
  for (int i = 0; i < 12; ++i) {
    double a = i * 2 * M_PI / 12;
    disc(art, 400 + 210 * std::cos(a), 250 + 150 * std::sin(a), 18, 6, Rgb{220, 210, 255}, 0.55);
  }
  disc(art, 400, 250, 90, 30, Rgb{255, 240, 200}, 0.35);
  Dice dice(7);
  for (int i = 0; i < 160; ++i) {
    double x = dice.unit() * kW, y = dice.unit() * kH;
    disc(art, x, y, 0.8 + dice.unit() * 1.2, 0.8, Rgb{255, 255, 255}, 0.5 + 0.5 * dice.unit());
  }
  return art;
}

Art hillsByDay() {
  Art art(kW, kH, false);
  const Rgb skyTop{70, 140, 230}, skyLow{200, 228, 250};
  const Rgb farHill{110, 160, 150}, nearTop{110, 190, 90}, nearLow{40, 110, 40}, path{220, 200, 150};
  paint(art, [&](int x, int y) {
    Rgb c = mix(skyTop, skyLow, y / 400.0);
    double far = ridge(x, 350, 28, 90, 14, 37, 0.3);
    double nearY = ridge(x, 430, 36, 130, 12, 51, 1.1);
    if (y > far) c = mix(farHill, skyLow, 0.25 - (y - far) / 400.0);
    if (y > nearY) {
      c = mix(nearTop, nearLow, (y - nearY) / 200.0);
      // A path that widens towards the viewer.
      double centre = 400 + 60 * std::sin(y / 40.0), half = (y - 430) * 0.45;
      if (y > 440 && std::abs(x - centre) < half) c = mix(path, c, 0.2);
    }
    return c;
  });
  disc(art, 620, 120, 110, 60, Rgb{255, 250, 220}, 0.35);
  disc(art, 620, 120, 46, 2, Rgb{255, 250, 225});
  for (auto [cx, cy, s] : {std::tuple{150.0, 90.0, 1.0}, {330.0, 150.0, 0.7}, {520.0, 60.0, 0.8}}) {
    for (int k = 0; k < 5; ++k)
      disc(art, cx + (k - 2) * 26 * s, cy + (k % 2) * -8 * s, (22 + 6 * (k % 3)) * s, 8, Rgb{255, 255, 255}, 0.85);
  }
  return art;
}

Art roomInside() {
  Art art(kW, kH, false);
  const Rgb paper1{240, 226, 196}, paper2{228, 208, 172}, wood1{150, 100, 60}, wood2{128, 84, 50};
  paint(art, [&](int x, int y) {
    if (y < 420) {
      Rgb c = (x / 20) % 2 ? paper1 : paper2;
      // Small diamonds on the wallpaper.
      int dx = std::abs((x % 40) - 20), dy = std::abs((y % 40) - 20);
      if (dx + dy < 5) c = Rgb{200, 120, 110};
      return mix(c, Rgb{90, 70, 50}, (420 - y) / 2000.0);
    }
    if (y < 436) return Rgb{90, 60, 40};  // skirting board
    int plank = (y - 436) / 41;
    Rgb c = plank % 2 ? wood1 : wood2;
    if ((y - 436) % 41 == 0 || (x + plank * 137) % 260 == 0) c = Rgb{80, 50, 30};
    return mix(c, Rgb{60, 40, 25}, (y - 436) / 400.0);
  });
  // The window with the sky behind it and its cross frame.
  for (int y = 80; y < 310; ++y)
    for (int x = 460; x < 710; ++x) {
      bool frame = x < 470 || x >= 700 || y < 90 || y >= 300 || std::abs(x - 585) < 5 || std::abs(y - 195) < 5;
      put(art, x, y, frame ? Rgb{250, 250, 245} : mix(Rgb{110, 170, 240}, Rgb{210, 235, 255}, (y - 90) / 210.0));
    }
  disc(art, 650, 140, 16, 1, Rgb{255, 255, 255}, 0.9);
  // A shelf with three books.
  for (int y = 250; y < 262; ++y)
    for (int x = 80; x < 300; ++x) put(art, x, y, Rgb{110, 70, 40});
  const Rgb books[3] = {{180, 50, 50}, {50, 90, 170}, {60, 140, 80}};
  for (int b = 0; b < 3; ++b)
    for (int y = 180 + b * 8; y < 250; ++y)
      for (int x = 100 + b * 34; x < 128 + b * 34; ++x) put(art, x, y, books[b]);
  return art;
}

Art townAtNight() {
  Art art(kW, kH, false);
  const Rgb top{8, 12, 36}, low{44, 40, 96}, hill{16, 20, 34};
  paint(art, [&](int x, int y) {
    // Bands of one colour per 4 rows keep the picture easy on the PDT10 coder.
    Rgb c = mix(top, low, (y / 4 * 4) / 470.0);
    if (y > ridge(x, 470, 30, 120, 10, 45, 2.0)) c = hill;
    return c;
  });
  Dice dice(1234);
  for (int i = 0; i < 220; ++i) {
    int x = int(dice.unit() * kW), y = int(dice.unit() * 420);
    double b = 120 + 135 * dice.unit();
    put(art, x, y, Rgb{b, b, std::min(255.0, b + 30)});
  }
  disc(art, 170, 120, 42, 1.5, Rgb{250, 245, 200});
  disc(art, 190, 108, 38, 1.5, mix(top, low, 108 / 470.0));  // the crescent's shadow
  disc(art, 170, 120, 70, 40, Rgb{120, 120, 170}, 0.3);       // the glow over both
  for (int i = 0; i < 40; ++i) {
    int x = 20 + int(dice.unit() * 760);
    int y = int(ridge(x, 470, 30, 120, 10, 45, 2.0)) + 14 + int(dice.unit() * 90);
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 4; ++k)
        if (y + j < kH) put(art, x + k, y + j, Rgb{255, 210, 110});
  }
  return art;
}

Art seaAtSunset() {
  Art art(kW, kH, true);
  const Rgb skyTop{70, 40, 110}, skyLow{250, 150, 80}, seaTop{200, 110, 90}, seaLow{30, 30, 80};
  paint(art, [&](int x, int y) {
    if (y < 330) return mix(skyTop, skyLow, y / 330.0);
    Rgb c = mix(seaTop, seaLow, (y - 330) / 270.0);
    double wave = std::sin(y * 0.9 + std::sin(x / 60.0) * 2);
    double glitter = std::max(0.0, 1 - std::abs(x - 400) / (40.0 + (y - 330) * 0.8));
    return mix(c, Rgb{255, 210, 140}, glitter * (0.5 + 0.5 * wave));
  });
  for (int y = 0; y < 330; ++y)
    for (int x = 0; x < kW; ++x) {
      double d = std::hypot(x - 400.0, y - 330.0);
      if (d < 70) put(art, x, y, mix(Rgb{255, 230, 150}, get(art, x, y), (d - 68) / 2));
    }
  std::fill(art.alpha.begin(), art.alpha.end(), 255);
  return art;
}

Art checkerTiles() {
  Art art(kW, kH, false);
  paint(art, [](int x, int y) {
    bool odd = ((x / 50) + (y / 50)) % 2;
    Rgb c = odd ? Rgb{240, 200, 90} : Rgb{60, 140, 160};
    int cx = x % 50 - 25, cy = y % 50 - 25;
    if (cx * cx + cy * cy < 100) c = odd ? Rgb{200, 90, 60} : Rgb{230, 240, 250};
    return c;
  });
  return art;
}

// One character: hair, face, expression, dress. Shapes are tested on a 4 x 4 grid per pixel, so
// the edges of the alpha plane are smooth.
struct Look {
  Rgb hair, dress, trim;
  bool smiling;
};

bool ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

// The colour at a point of the figure, or false outside it (front-most shapes first).
bool figureAt(const Look& look, double x, double y, Rgb& c) {
  const Rgb skin{255, 226, 204}, eye{40, 30, 60}, white{255, 255, 255}, mouth{200, 70, 80};
  // Eyes, eye lights and mouth on the face.
  for (double ex : {104.0, 156.0}) {
    if (ellipse(x, y, ex + 3, 130, 3, 3.5)) return c = white, true;
    if (ellipse(x, y, ex, 134, 8, 11)) return c = eye, true;
  }
  if (look.smiling) {
    double d = std::hypot(x - 130, y - 150);
    if (d > 11 && d < 15 && y > 153) return c = mouth, true;
  } else if (ellipse(x, y, 130, 162, 6, 7)) {
    return c = mouth, true;
  }
  for (double ex : {96.0, 164.0})
    if (ellipse(x, y, ex, 156, 12, 6)) return c = mix(skin, Rgb{255, 150, 160}, 0.5), true;
  // Fringe over the forehead, then the face.
  if (ellipse(x, y, 130, 78, 74, 46) && y < 108 - 10 * std::abs(std::sin((x - 56) / 12))) return c = look.hair, true;
  if (ellipse(x, y, 130, 124, 60, 66)) return c = skin, true;
  // Collar, neck, dress with its sleeves.
  if (y > 196 && y < 236 && std::abs(x - 130) < (236 - y) * 0.9 && std::abs(x - 130) > 4) return c = look.trim, true;
  if (x > 116 && x < 144 && y > 170 && y < 210) return c = skin, true;
  double half = 45 + (y - 200) * 0.3;
  if (y >= 200 && std::abs(x - 130) < half) {
    bool band = y > 400 && y < 412;
    return c = band ? look.trim : mix(look.dress, Rgb{0, 0, 0}, (y - 200) / 800.0), true;
  }
  for (double side : {-1.0, 1.0}) {
    double sx = 130 + side * 62;
    if (ellipse(x, y, sx + side * 8, 290, 20, 90)) return c = mix(look.dress, white, 0.15), true;
    if (ellipse(x, y, sx + side * 14, 386, 13, 14)) return c = skin, true;
  }
  // Long hair behind everything.
  if (ellipse(x, y, 130, 110, 82, 88) || (y > 110 && y < 260 && std::abs(x - 130) < 80 - (y - 110) * 0.12))
    return c = look.hair, true;
  return false;
}

Art character(const Look& look) {
  Art art(260, 440, true);
  for (int y = 0; y < art.h; ++y)
    for (int x = 0; x < art.w; ++x) {
      double r = 0, g = 0, b = 0;
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          Rgb c;
          if (!figureAt(look, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, c)) continue;
          r += c.r, g += c.g, b += c.b;
          ++inside;
        }
      art.alpha[static_cast<size_t>(y) * art.w + x] = static_cast<uint8_t>(inside * 255 / 16);
      put(art, x, y, inside ? Rgb{r / inside, g / inside, b / inside} : Rgb{255, 255, 255});
    }
  return art;
}

// A red balloon on its string, with soft edges: the PDT10 picture with an alpha plane.
Art balloon() {
  Art art(120, 220, true);
  for (int y = 0; y < art.h; ++y)
    for (int x = 0; x < art.w; ++x) {
      double cover = 0;
      Rgb c{255, 255, 255};
      for (int s = 0; s < 16; ++s) {
        double px = x + (s % 4 + 0.5) / 4, py = y + (s / 4 + 0.5) / 4;
        if (ellipse(px, py, 60, 64, 52, 62)) {
          cover += 1;
        } else if (py > 124 && py < 134 && std::abs(px - 60) < 8 - (py - 124) * 0.3) {
          cover += 1;  // the knot
        } else if (py >= 134 && std::abs(px - (60 + 6 * std::sin(py / 14))) < 0.9) {
          cover += 1;  // the string
        }
      }
      if (y < 134) {
        double light = std::max(0.0, 1 - std::hypot(x - 40.0, y - 38.0) / 26);
        c = mix(mix(Rgb{230, 40, 60}, Rgb{140, 10, 30}, std::hypot(x - 50.0, y - 50.0) / 90), Rgb{255, 230, 230}, light);
      } else {
        c = Rgb{90, 90, 90};
      }
      put(art, x, y, c);
      art.alpha[static_cast<size_t>(y) * art.w + x] = byteOf(cover * 255 / 16);
    }
  return art;
}

// The skin of the skinned message window, 800 x 160 twice over: the upper half is the frame with
// its alpha plane (the body stays clear), the lower half the mask: white where the window colour
// goes, and in its alpha plane the values that mark the history and skip buttons (kHistoryButton,
// kSkipButton, which the skin file names). `state` 0, 1, 2: normal, pointer over, pressed.
constexpr int kSkinW = 800, kSkinH = 160, kHistoryButton = 200, kSkipButton = 210;

double roundedBoxDistance(double x, double y, double left, double top, double right, double bottom, double r) {
  double dx = std::max({left + r - x, 0.0, x - (right - r)}), dy = std::max({top + r - y, 0.0, y - (bottom - r)});
  return std::hypot(dx, dy) - r;  // below 0 inside
}

Art windowSkin(int state) {
  Art art(kSkinW, kSkinH * 2, true);
  const Rgb line{210, 220, 255}, shade{60, 70, 120};
  const Rgb button = state == 0 ? Rgb{120, 140, 210} : state == 1 ? Rgb{170, 190, 255} : Rgb{90, 100, 160};
  struct Button {
    double cx, cy;
    int value;
  } buttons[2] = {{766, 44, kHistoryButton}, {766, 84, kSkipButton}};
  for (int y = 0; y < kSkinH; ++y)
    for (int x = 0; x < kSkinW; ++x) {
      double d = roundedBoxDistance(x + 0.5, y + 0.5, 8, 8, 792, 152, 20);
      double cover = std::clamp(0.5 - std::abs(d + 3) + 2.5, 0.0, 1.0);  // a 5-pixel line along the edge
      Rgb c = mix(shade, line, std::clamp(-(d + 1) / 4, 0.0, 1.0));
      for (const Button& b : buttons) {
        double r = std::hypot(x + 0.5 - b.cx, y + 0.5 - b.cy);
        if (r < 14) cover = 1, c = r > 11 ? line : mix(button, Rgb{255, 255, 255}, (14 - r) / 40);
      }
      // The history button shows two bars, the skip button an arrow.
      if (std::abs(y - 40.5) < 1.5 || std::abs(y - 47.5) < 1.5)
        if (std::abs(x - 766) < 7) c = Rgb{255, 255, 255};
      if (y > 76 && y < 92 && x > 760 && x < 776 && std::abs(y - 84) < (776 - x) / 2.0) c = Rgb{255, 255, 255};
      put(art, x, y, c);
      art.alpha[static_cast<size_t>(y) * kSkinW + x] = byteOf(cover * 255);
      // The mask half: the window colour goes inside the frame but not over the buttons.
      int mark = 0;
      for (const Button& b : buttons)
        if (std::hypot(x + 0.5 - b.cx, y + 0.5 - b.cy) < 15) mark = b.value;
      bool body = d < -5 && mark == 0;
      put(art, x, y + kSkinH, body ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
      art.alpha[static_cast<size_t>(y + kSkinH) * kSkinW + x] = static_cast<uint8_t>(mark);
    }
  return art;
}

// The particle sheet: a round snow flake at (0, 0), a six-pointed one at (0, 16) and a rain streak
// in column 31.
Art particleSheet() {
  Art art(32, 64, true);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t& a = art.alpha[static_cast<size_t>(y) * 32 + x];
      put(art, x, y, Rgb{255, 255, 255});
      if (x < 16 && y < 16) {
        double d = std::hypot(x - 7.5, y - 7.5);
        a = byteOf(255 * std::clamp((6.5 - d) / 3, 0.0, 1.0));
      } else if (x < 16 && y < 32) {
        // A six-pointed flake: three crossing bars with a soft centre.
        double u = x - 7.5, v = y - 23.5, d = std::hypot(u, v);
        double bar = 9;
        for (double angle : {0.0, M_PI / 3, 2 * M_PI / 3})
          bar = std::min(bar, std::abs(u * std::sin(angle) - v * std::cos(angle)));
        double cover = std::clamp(1.6 - bar, 0.0, 1.0) * std::clamp(7.5 - d, 0.0, 1.0);
        a = byteOf(255 * std::max(cover, std::clamp((3 - d) / 2, 0.0, 1.0)));
        put(art, x, y, Rgb{230, 240, 255});
      } else if (x == 31) {
        put(art, x, y, mix(Rgb{120, 150, 210}, Rgb{230, 240, 255}, y / 63.0));
        a = 255;
      }
    }
  return art;
}

// The button page. Two plates, 240 x 100, one with a sun and one with a moon, stand on an evening
// wall at (120, 200) and (440, 200): that is their normal look, drawn into the page itself.
// The looks sheet holds, at the same size, the lit look of each plate in its top row and the
// pressed look in its bottom row; around the rounded plates it is the key colour (its top-left
// pixel), so that the page shows through the corners.
constexpr int kPlateW = 240, kPlateH = 100;
const Rgb kLooksKey{255, 0, 255};

enum class PlateLook { Normal, Lit, Pressed };

// The colour of plate pixel (x, y), or false outside the rounded plate.
bool platePixel(double x, double y, bool moon, PlateLook look, Rgb& c) {
  double d = roundedBoxDistance(x, y, 2, 2, kPlateW - 2, kPlateH - 2, 22);
  if (d > 0) return false;
  const double sink = look == PlateLook::Pressed ? 3 : 0;  // a pressed plate's face sits lower
  const Rgb face = look == PlateLook::Normal ? Rgb{58, 66, 118} : look == PlateLook::Lit ? Rgb{96, 110, 196} : Rgb{44, 50, 96};
  const Rgb rim = look == PlateLook::Lit ? Rgb{255, 236, 170} : Rgb{170, 180, 230};
  c = mix(face, mix(face, Rgb{255, 255, 255}, 0.25), 1 - (y - sink) / kPlateH);  // light from above
  if (d > -4) c = mix(c, rim, (d + 4) / 4);
  // The sign: a sun with its rays, or a crescent moon with a star.
  const double cx = kPlateW / 2.0, cy = kPlateH / 2.0 + sink;
  const Rgb sign = look == PlateLook::Normal ? Rgb{190, 170, 110} : moon ? Rgb{240, 244, 255} : Rgb{255, 214, 80};
  double r = std::hypot(x - cx, y - cy);
  double cover = 0;
  if (!moon) {
    cover = std::clamp(19 - r, 0.0, 1.0);
    double angle = std::atan2(y - cy, x - cx);
    if (r > 24 && r < 34) cover = std::max(cover, std::clamp(3.5 * std::cos(angle * 8) - 2.2, 0.0, 1.0));
  } else {
    double inner = std::hypot(x - cx - 10, y - cy + 6);
    cover = std::clamp(22 - r, 0.0, 1.0) * std::clamp(inner - 18, 0.0, 1.0);
    cover = std::max(cover, std::clamp(3.5 - std::hypot(x - cx - 30, y - cy + 18), 0.0, 1.0));
  }
  if (look == PlateLook::Lit) c = mix(c, Rgb{255, 250, 220}, std::clamp(0.35 - r / 200, 0.0, 1.0));  // a glow
  c = mix(c, sign, cover);
  return true;
}

Art buttonPage() {
  Art art(kW, kH, false);
  paint(art, [&](int x, int y) {
    Rgb c = mix(Rgb{48, 40, 92}, Rgb{150, 96, 120}, y / double(kH));
    if ((x / 40 + y / 40) % 2 == 0) c = mix(c, Rgb{255, 255, 255}, 0.025);  // a faint tiled wall
    return c;
  });
  for (int plate = 0; plate < 2; ++plate) {
    const int ox = plate == 0 ? 120 : 440, oy = 200;
    for (int y = 0; y < kPlateH; ++y)
      for (int x = 0; x < kPlateW; ++x) {
        // A soft shadow below each plate, then the plate.
        double d = roundedBoxDistance(x + 0.5, y - 3.5, 2, 2, kPlateW - 2, kPlateH - 2, 22);
        if (d < 6) put(art, ox + x, oy + y, mix(get(art, ox + x, oy + y), Rgb{20, 16, 40}, std::clamp((6 - d) / 10, 0.0, 0.5)));
        Rgb c;
        if (platePixel(x + 0.5, y + 0.5, plate == 1, PlateLook::Normal, c)) put(art, ox + x, oy + y, c);
      }
  }
  return art;
}

Art buttonLooks() {
  Art art(2 * kPlateW, 2 * kPlateH, false);
  for (int row = 0; row < 2; ++row)
    for (int plate = 0; plate < 2; ++plate)
      for (int y = 0; y < kPlateH; ++y)
        for (int x = 0; x < kPlateW; ++x) {
          Rgb c = kLooksKey;
          platePixel(x + 0.5, y + 0.5, plate == 1, row == 0 ? PlateLook::Lit : PlateLook::Pressed, c);
          put(art, plate * kPlateW + x, row * kPlateH + y, c);
        }
  return art;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_art <folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const Look aoi{{40, 52, 120}, {70, 120, 210}, {250, 250, 255}, true};
  const Look aoiSurprised{{40, 52, 120}, {70, 120, 210}, {250, 250, 255}, false};
  const Look midori{{110, 70, 40}, {70, 160, 90}, {255, 240, 200}, true};
  struct Output {
    const char* name;
    std::vector<uint8_t> bytes;
  } outputs[] = {
      {"BG_TITLE.JPG", encodeJpeg(titleScreen(), 90)},
      {"BG_HILL.JPG", encodeJpeg(hillsByDay(), 90)},
      {"BG_ROOM.BMP", encodeBmp24(roomInside())},
      {"BG_NIGHT.PDT", encodePdt(townAtNight())},
      {"BG_SEA.GRD", encodeGrd(seaAtSunset(), 90)},
      {"BG_CHECK.PDT", encodePdt(checkerTiles())},
      {"CH_AOI.GRD", encodeGrd(character(aoi), 92)},
      {"CH_AOI2.GRD", encodeGrd(character(aoiSurprised), 92)},
      {"CH_MIDORI.GRD", encodeGrd(character(midori), 92)},
      {"ST_BALLOON.PDT", encodePdt(balloon())},
      {"EFFECT.GRD", encodeGrd(particleSheet(), 95)},
      {"WINSKIN.GRD", encodeGrd(windowSkin(0), 95)},
      {"WINSKIN_O.GRD", encodeGrd(windowSkin(1), 95)},
      {"WINSKIN_C.GRD", encodeGrd(windowSkin(2), 95)},
      {"BT_PAGE.PDT", encodePdt(buttonPage())},
      {"BT_LOOKS.PDT", encodePdt(buttonLooks())},
      {"MENUITEM.GRD", encodeGrd(menuItemSheet(), 95)},
      {"ENVITEMF.GRD", encodeGrd(settingsPanel(false), 95)},
      {"ENVITEMT.GRD", encodeGrd(settingsPanel(true), 95)},
      {"maptip.GRD", encodeGrd(mapTips(), 95)},
      {"MAP_TOWN.GRD", encodeGrd(townMap(), 90)},
  };
  for (const Output& o : outputs) {
    if (!writeBytes(dir + o.name, o.bytes)) {
      std::fprintf(stderr, "make_demo_art: could not write %s%s\n", dir.c_str(), o.name);
      return 1;
    }
  }
  return 0;
}
