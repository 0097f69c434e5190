// What an idle wait for the player costs: the page wait with its animated click mark and the
// choice step, each left alone for two seconds of real time on the calling thread. The
// "cpu_share_%" counter is the processor time the wait used as a share of one core; the wait is
// meant to stay far below 0.5 %. A 1 ms polling loop is measured beside them for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/choice.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/engine.h"
#include "engine/storage/message_history.h"
#include "platform/clock.h"
#include "tools/parts_sheet/parts_sheet.h"
#include "engine/engine.h"

namespace {

constexpr auto kIdle = std::chrono::milliseconds(2000);

void setUpWindow() {
  static bool done = false;
  if (done) return;
  done = true;
  engine().config.screenWidth = 640;
  engine().config.screenHeight = 480;
  initLibrary(false, 640, 480);
  createEnginePictures();
  drawPartsSheet(engine().pictures.PartsSheet, SheetLayout::Builtin);
  buildTagTable();
  registerMessageTags();
}

void runTag(const char* text) {
  engine().state.commandBuffer.fill(0);
  std::memcpy(engine().state.commandBuffer.data(), text, std::strlen(text));
  std::string name(text, std::strcspn(text, " "));
  setState(engine().tags.names.at(name), 4);
  dispatchStep();
}

// Runs dispatcher steps of the current code for the idle time and reports the processor share.
void idle(benchmark::State& state, const char* tagText, uint16_t waitingCode) {
  setUpWindow();
  int64_t steps = 0;
  for (auto _ : state) {
    engine().input.clear();
    runTag("MSGOPEN");
    runTag(tagText);
    std::clock_t cpu0 = std::clock();
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kIdle && getCommandCode() == waitingCode) {
      dispatchStep();
      engine().state.updateRegion.clear();
      ++steps;
    }
    double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_share_%"] = 100.0 * cpu / wall;
    state.counters["wakes_per_s"] = static_cast<double>(steps) / wall;
    engine().choice.abandon();
    engine().pageWait.forget();
  }
}

void BM_IdlePageWait(benchmark::State& state) { idle(state, "P", code::P); }
void BM_IdleChoice(benchmark::State& state) { idle(state, "SELECT ALT1=\"A\" ALT2=\"B\" RES=R", code::Choosing); }

// The wait as a plain 1 ms poll, for comparison.
void BM_OneMillisecondPoll(benchmark::State& state) {
  for (auto _ : state) {
    std::clock_t cpu0 = std::clock();
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kIdle) {
      InputSnapshot in;
      engine().input.read(in);
      platform::sleepMs(1);
    }
    double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_share_%"] = 100.0 * cpu / wall;
  }
}

}  // namespace

BENCHMARK(BM_IdlePageWait)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleChoice)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMillisecondPoll)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
