// The main of the benchmark programs that run the engine: every benchmark of the program runs on
// one engine, made before the first and thrown away after the last, as in a run of the program.
// The report gives each result also as a ratio to a full-frame memcpy (ratio_report.h).
#include "bench/support/ratio_report.h"
#include "engine/engine.h"

int main(int argc, char** argv) {
  Engine engine;
  return bench::runWithRatios(argc, argv);
}
