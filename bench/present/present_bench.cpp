// What showing a frame costs through the main window: the whole 800 x 600 frame, and a change of
// the click mark's size (16 x 16), on SDL's dummy and offscreen video drivers, in an unscaled
// window and in a 1920 x 1080 one (sharp scaling); with a display (DISPLAY set) also on X11, the
// figures that count. Each time covers handing the frame over (present) and the refresh that
// shows it (pumpEvents once the display's next refresh is due); "x_memcpy" is that time over a
// memcpy of the whole frame measured in the same run, in the same cold state after a pause.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_window.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> noise(unsigned seed) {
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3);
  std::mt19937 random(seed);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
  return frame;
}

// Microseconds of one memcpy of the frame, between other work as the presents are.
double memcpyMicros(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
  auto start = Clock::now();
  std::memcpy(to.data(), from.data(), from.size());
  benchmark::DoNotOptimize(to.data());
  benchmark::ClobberMemory();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void presentThroughWindow(benchmark::State& state, const char* driver, int boxSize, int windowW, int windowH) {
  if (std::string(driver) == "x11" && !std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  setenv("SDL_VIDEODRIVER", driver, 1);
  platform::WindowOptions options;
  options.titleUtf8 = "present bench";
  options.width = kWidth;
  options.height = kHeight;
  if (windowW > 0) options.placement = {0, 0, windowW, windowH};
  platform::MainWindow window;
  std::string error;
  if (!window.open(options, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<uint8_t> frames[] = {noise(1), noise(2)};
  const int x = boxSize >= kWidth ? 0 : 392, y = boxSize >= kWidth ? 0 : 560;
  const int w = std::min(boxSize, kWidth), h = std::min(boxSize, kHeight);
  auto ignore = [](const platform::WindowEvent&) {};
  // The window settles (placement, first refresh) before timing starts.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    window.pumpEvents(0, ignore);
  }
  double total = 0, copies = 0;
  int64_t n = 0;
  std::vector<uint8_t> copyFrom = noise(3), copyTo(copyFrom.size());
  for (auto _ : state) {
    // A refresh is due at most once per display refresh: wait for the next one untimed.
    std::this_thread::sleep_for(std::chrono::milliseconds(21));
    copies += memcpyMicros(copyFrom, copyTo);
    const std::vector<uint8_t>& frame = frames[n % 2];
    auto start = Clock::now();
    window.present(frame.data(), kWidth * 3, kWidth, kHeight, x, y, w, h);
    window.pumpEvents(0, ignore);
    double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    state.SetIterationTime(micros / 1e6);
    total += micros;
    ++n;
  }
  window.close();
  if (n > 0) state.counters["x_memcpy"] = total / copies;
}

void registerAll() {
  struct Window {
    const char* name;
    int w, h;
  };
  const Window windows[] = {{"unscaled", 0, 0}, {"1920x1080", 1920, 1080}};
  for (const char* driver : {"dummy", "offscreen", "x11"})
    for (const Window& win : windows)
      for (int box : {kWidth, 16}) {
        std::string name = std::string("Present/") + driver + "/" + win.name + (box == kWidth ? "/full" : "/clickmark");
        benchmark::RegisterBenchmark(name.c_str(), presentThroughWindow, driver, box, win.w, win.h)
            ->UseManualTime()
            ->Iterations(100)
            ->Unit(benchmark::kMicrosecond);
      }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
