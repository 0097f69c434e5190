// What a step of the scenario reader costs on large scenarios: the time per tag of a run of
// 25,000 and of 400,000 tags (each step should cost the same, whatever the file's size; the time
// per tag at 400,000 is meant to stay within twice that at 25,000), the search of a label among
// 100,000, a run of jumps through 100,000 labels and the skipping of 100,000 false IF blocks, each
// beside a file of 6,250, whose time per jump or block should be the same.
// The "time_per_..." counters are the numbers to compare.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/registration.h"
#include "engine/script/variables.h"

namespace {

void setUpTags() {
  static bool done = false;
  if (done) return;
  done = true;
  buildTagTable();
  registerScriptTags();
}

// Puts `text` in place as the current scenario, read from its start.
void install(const std::string& text) {
  auto block = std::make_unique<ResourceBlock>();
  block->bytes.assign(text.begin(), text.end());
  block->bytes.push_back(0);
  block->size = text.size();
  setScenarioText(std::move(block));
  buildLabelIndex();
  engine().state.readPos = 0;
  engine().state.conditionState = 0;
}

// Runs the interpreter until the end of the text stops it; returns the steps taken.
int64_t runToEnd() {
  setState(code::Next, mode::Script);
  int64_t steps = 0;
  while (getCommandCode() != code::Stopped) {
    dispatchStep();
    ++steps;
  }
  return steps;
}

// A counter that shows the time of one of the `items` that each iteration runs.
benchmark::Counter timePerItem(double items) {
  return benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string repeated(const std::string& piece, int64_t count) {
  std::string text;
  text.reserve(piece.size() * static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Runs `text` from its start to its end in every iteration (A starts at 0) and reports the time
// of one of its `items` under `counter`.
void runWhole(benchmark::State& state, const std::string& text, int64_t items, const char* counter) {
  setUpTags();
  for (auto _ : state) {
    state.PauseTiming();
    install(text);
    setNumericVariable("A", 0);
    state.ResumeTiming();
    runToEnd();
  }
  state.counters[counter] = timePerItem(static_cast<double>(items));
}

// SET tags one per line: each is a line-end skip, a tag read and its handler.
void BM_TimePerTag(benchmark::State& state) {
  runWhole(state, repeated("<SET A=A+1>\r\n", state.range(0)), state.range(0), "time_per_tag");
}

// A search for a label, known and unknown, in a file of 100,000 labels.
void BM_LabelSearch(benchmark::State& state) {
  setUpTags();
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "<A NAME=\"L" + std::to_string(i) + "\">text\r\n";
  install(text);
  const std::string label = state.range(0) != 0 ? "L73219" : "NOWHERE";
  for (auto _ : state) benchmark::DoNotOptimize(findLabel(label));
  state.counters["time_per_search"] = timePerItem(1.0);
}

// 100,000 labels run through by jumps, each label's tag jumping to the next one.
void BM_LabelJumps(benchmark::State& state) {
  const int64_t labels = state.range(0);
  std::string text;
  for (int64_t i = 0; i < labels; ++i)
    text += "<A NAME=\"L" + std::to_string(i) + "\"><A HREF=\"#L" + std::to_string(i + 1) + "\">\r\n";
  runWhole(state, text, labels, "time_per_jump");
}

// False IF blocks, each with a text run and a tag that are passed over.
void BM_IfSkip(benchmark::State& state) {
  runWhole(state, repeated("<IF A==1>\r\nskipped text<SET B=1>\r\n<ENDIF>\r\n", state.range(0)), state.range(0),
           "time_per_skip");
}

}  // namespace

BENCHMARK(BM_TimePerTag)->Arg(25000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelSearch)->Arg(1)->Arg(0)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LabelJumps)->Arg(6250)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IfSkip)->Arg(6250)->Arg(100000)->Unit(benchmark::kMillisecond);
