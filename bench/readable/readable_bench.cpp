// What the readable window's enlarged view costs per refresh: drawing the message window's area
// (591 x 111 game pixels) enlarged twice along the bottom of an unscaled 640 x 480 picture, and
// of one shown at twice its size in a 1280 x 960 window (4 x 4 output pixels per game pixel,
// panned), and of its four lines of text folded into pieces that tell the lines' glyphs apart.
// The panel is drawn whole on each refresh while the game changes the frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/support/ratio_report.h"
#include "platform/window_magnifier.h"

namespace {

constexpr int kGameW = 640, kGameH = 480;

// Draws the panel of `area` from a frame of noise into an output `scale` times the game's size.
void drawArea(benchmark::State& state, const platform::MagnifiedArea& area, int scale, int pointerX) {
  const int outW = kGameW * scale, outH = kGameH * scale;
  std::vector<uint8_t> frame(static_cast<size_t>(kGameW) * kGameH * 3);
  std::mt19937 random(1);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
  std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
  platform::WindowMagnifier magnifier;
  magnifier.configure(area, {0, 0, outW, outH}, outW, kGameW, kGameH, pointerX);
  for (auto _ : state) {
    magnifier.draw(frame.data(), kGameW * 3, reinterpret_cast<uint8_t*>(out.data()), outW * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const platform::PixelRect& r = magnifier.shownRect();
  state.counters["panel_pixels"] = static_cast<double>(r.area());
  state.SetItemsProcessed(state.iterations() * r.area());
}

void drawPanel(benchmark::State& state, int scale) { drawArea(state, {22, 350, 591, 111, 2}, scale, kGameW * scale / 2); }

// The window's text from (46, 364), lines 26 high, glyphs reaching two rows below them, every
// pixel inked by one line or another.
void drawFolded(benchmark::State& state) {
  platform::MagnifiedArea area{22, 350, 591, 111, 2, 46, 364, 26, 24, 543, 97};
  area.inkBelow = 2;
  auto ink = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(area.w) * area.h);
  std::mt19937 random(2);
  for (uint8_t& owner : *ink) owner = static_cast<uint8_t>(random() % 4);
  area.lineInk = ink;
  drawArea(state, area, 1, 0);
}

BENCHMARK_CAPTURE(drawPanel, unscaled_640x480, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawFolded)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawPanel, twice_1280x960, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
int main(int argc, char** argv) { return bench::runWithRatios(argc, argv); }
