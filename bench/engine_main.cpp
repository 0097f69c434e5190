// The main of the benchmark programs that run the engine: every benchmark of the program runs on
// one engine, made before the first and thrown away after the last, as in a run of the program.
#include <benchmark/benchmark.h>

#include "engine/engine.h"

int main(int argc, char** argv) {
  Engine engine;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
