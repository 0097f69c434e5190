// Ratios to the full-frame memcpy on every reporter: the reporters of Google Benchmark chosen by
// the usual flags, each wrapped so that it receives the runs with the ratio counters added.
#include "bench/support/ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace bench {
namespace {

constexpr size_t kFrameBytes = 2400 * 600;  // 800 × 600 × 3, the rows already a multiple of 4

// Microseconds per iteration of a run, whatever its time unit.
double micros(const benchmark::BenchmarkReporter::Run& run) {
  const double value = run.GetAdjustedRealTime();
  switch (run.time_unit) {
    case benchmark::kNanosecond: return value / 1e3;
    case benchmark::kMicrosecond: return value;
    case benchmark::kMillisecond: return value * 1e3;
    default: return value * 1e6;
  }
}

// Hands the runs on to `inner` with the ratio counters added.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  // `inner` stays owned by the caller.
  RatioReporter(benchmark::BenchmarkReporter* inner, double memcpyMicros, const std::vector<ExtraRatio>& extra)
      : inner_(inner), memcpy_(memcpyMicros), extra_(extra) {}

  bool ReportContext(const Context& context) override {
    // The library gives this reporter its streams; the inner one writes to them.
    inner_->SetOutputStream(&GetOutputStream());
    inner_->SetErrorStream(&GetErrorStream());
    return inner_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> out = runs;
    for (Run& run : out) {
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_unit != benchmark::kTime)) continue;
      const double t = micros(run);
      if (run.run_type == Run::RT_Iteration) times_[run.run_name.function_name] = t;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") times_[run.run_name.function_name] = t;
      if (memcpy_ > 0) run.counters["x_memcpy"] = benchmark::Counter(t / memcpy_);
      for (const ExtraRatio& e : extra_) {
        const auto base = times_.find(e.baseline);
        if (run.run_name.function_name.rfind(e.prefix, 0) == 0 && base != times_.end() && base->second > 0)
          run.counters["x_" + e.baseline] = benchmark::Counter(t / base->second);
      }
    }
    inner_->ReportRuns(out);
  }
  void Finalize() override { inner_->Finalize(); }

 private:
  benchmark::BenchmarkReporter* inner_;
  double memcpy_;
  std::vector<ExtraRatio> extra_;
  std::map<std::string, double> times_;  // the latest time of each benchmark, for the extra ratios
};

// The value of --<name>=... on the command line, before the library takes its flags out.
const char* flagValue(int argc, char** argv, const char* name) {
  const size_t n = std::strlen(name);
  const char* found = nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) == 0 && std::strncmp(argv[i] + 2, name, n) == 0 && argv[i][2 + n] == '=')
      found = argv[i] + 3 + n;
  return found;
}

std::unique_ptr<benchmark::BenchmarkReporter> fileReporter(const char* format) {
  const std::string f = format != nullptr ? format : "json";
  if (f == "console") return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
  // The library still offers the CSV format, though it marks its reporter as going away.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (f == "csv") return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
  return std::make_unique<benchmark::JSONReporter>();
}

void FullFrameMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes), to(kFrameBytes);
  for (size_t i = 0; i < kFrameBytes; ++i) from[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

// Takes the memcpy's time (the median when the runs are repeated) and shows nothing.
class BaselineReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration && !median_) micros_ = micros(run);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        micros_ = micros(run);
        median_ = true;
      }
    }
  }
  double micros_ = 0;

 private:
  bool median_ = false;
};

}  // namespace

double measureFullFrameMemcpy() {
  // The same machinery and flags as the other benchmarks, so that both are timed alike. The
  // first run of a process is often slower (the processor and its caches warm up): the better
  // of two counts.
  double best = 0;
  for (int round = 0; round < 2; ++round) {
    BaselineReporter baseline;
    benchmark::RunSpecifiedBenchmarks(&baseline, "^FullFrameMemcpy$");
    if (baseline.micros_ > 0 && (best == 0 || baseline.micros_ < best)) best = baseline.micros_;
  }
  return best;
}

int runWithRatios(int argc, char** argv, const std::vector<ExtraRatio>& extra) {
  const char* out = flagValue(argc, argv, "benchmark_out");
  const char* outFormat = flagValue(argc, argv, "benchmark_out_format");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("FullFrameMemcpy", FullFrameMemcpy)->Unit(benchmark::kMicrosecond);
  const double memcpyMicros = measureFullFrameMemcpy();
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", memcpyMicros);
  benchmark::AddCustomContext("full_frame_memcpy_us", text);
  // The library keeps its default display reporter (it respects --benchmark_format).
  RatioReporter display(benchmark::CreateDefaultDisplayReporter(), memcpyMicros, extra);
  if (out != nullptr && *out != '\0') {
    const std::unique_ptr<benchmark::BenchmarkReporter> written = fileReporter(outFormat);
    RatioReporter file(written.get(), memcpyMicros, extra);
    benchmark::RunSpecifiedBenchmarks(&display, &file);
  } else {
    benchmark::RunSpecifiedBenchmarks(&display);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
