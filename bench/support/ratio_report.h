// The report of every benchmark program: each result also as a ratio to a full-frame memcpy
// (800 × 600 pixels of 3 bytes, rows padded to 4 bytes) measured in the same run, in the counter
// "x_memcpy", in every output format (--benchmark_format=console|json|csv) and in the file that
// --benchmark_out names (--benchmark_out_format). The memcpy is the benchmark FullFrameMemcpy,
// run first with the same flags as the others (and again among them when the filter takes it);
// its time is in the run's context as "full_frame_memcpy_us".
#pragma once
#include <string>
#include <vector>

namespace bench {

// A further ratio: results whose name starts with `prefix` also get the counter "x_<baseline>",
// their time over that of the benchmark named `baseline` (which must run before them).
struct ExtraRatio {
  std::string prefix;
  std::string baseline;
};

// Initialises Google Benchmark from the command line, runs the benchmarks and reports them.
// Returns the process exit code.
int runWithRatios(int argc, char** argv, const std::vector<ExtraRatio>& extra = {});

// Runs FullFrameMemcpy (registered by runWithRatios) alone and gives its time in microseconds.
double measureFullFrameMemcpy();

}  // namespace bench
