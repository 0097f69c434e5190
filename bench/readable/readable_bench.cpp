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

void drawPanel(benchmark::State& state, int scale) {
  const int gameW = 640, gameH = 480, outW = gameW * scale, outH = gameH * scale;
  std::vector<uint8_t> frame(static_cast<size_t>(gameW) * gameH * 3);
  std::mt19937 random(1);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
  std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
  platform::WindowMagnifier magnifier;
  magnifier.configure({22, 350, 591, 111, 2}, {0, 0, outW, outH}, outW, gameW, gameH, outW / 2);
  for (auto _ : state) {
    magnifier.draw(frame.data(), gameW * 3, reinterpret_cast<uint8_t*>(out.data()), outW * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const platform::PixelRect& r = magnifier.shownRect();
  state.counters["panel_pixels"] = static_cast<double>(r.area());
  state.SetItemsProcessed(state.iterations() * r.area());
}

// The window's text from (46, 364), lines 26 high, glyphs reaching two rows below them, every
// pixel inked by one line or another.
void drawFolded(benchmark::State& state) {
  const int gameW = 640, gameH = 480;
  std::vector<uint8_t> frame(static_cast<size_t>(gameW) * gameH * 3);
  std::mt19937 random(1);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
  std::vector<uint32_t> out(static_cast<size_t>(gameW) * gameH);
  platform::MagnifiedArea area{22, 350, 591, 111, 2, 46, 364, 26, 24, 543, 97};
  area.inkBelow = 2;
  auto ink = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(area.w) * area.h);
  for (uint8_t& owner : *ink) owner = static_cast<uint8_t>(random() % 4);
  area.lineInk = ink;
  platform::WindowMagnifier magnifier;
  magnifier.configure(area, {0, 0, gameW, gameH}, gameW, gameW, gameH, 0);
  for (auto _ : state) {
    magnifier.draw(frame.data(), gameW * 3, reinterpret_cast<uint8_t*>(out.data()), gameW * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const platform::PixelRect& r = magnifier.shownRect();
  state.counters["panel_pixels"] = static_cast<double>(r.area());
  state.SetItemsProcessed(state.iterations() * r.area());
}

BENCHMARK_CAPTURE(drawPanel, unscaled_640x480, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawFolded)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawPanel, twice_1280x960, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
int main(int argc, char** argv) { return bench::runWithRatios(argc, argv); }
