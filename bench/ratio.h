// Side-by-side benchmarks: each subject is measured twice in one run, as our
// code ("<subject>/ours") and as the reference it is held against
// ("<subject>/reference"), and after Google Benchmark's own output the
// program prints one line per subject with the ratio ours ÷ reference of
// the median CPU times over the repetitions.
//
//   vyn::bench::Pair("encode/ComponentStats", OursEncode, ProtocEncode);
//   int main(int argc, char** argv) { return vyn::bench::Main(argc, argv); }
//
// Repetitions run in random interleaved order unless the command line says
// otherwise, so that a noisy neighbour hits both sides alike. Two flags of
// our own: `--rounds=N` runs all benchmarks N times over in registration
// order, each subject's two sides one right after the other, which gives
// the "paired" column (the median of the ratios within a round) a figure
// that a busy machine blurs much less; `--iterations=N` runs every
// benchmark exactly N iterations per repetition, for instruction counts
// under callgrind: bench/instructions runs each side with N and 2N and
// divides the difference by N.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyn::bench {

using Body = std::function<void(benchmark::State&)>;

inline std::vector<benchmark::internal::Benchmark*>& Registered() {
  static std::vector<benchmark::internal::Benchmark*> all;
  return all;
}

inline std::vector<std::string>& Subjects() {
  static std::vector<std::string> subjects;
  return subjects;
}

// Registers the two sides of one subject.
inline void Pair(const std::string& subject, Body ours, Body reference) {
  Subjects().push_back(subject);
  Registered().push_back(benchmark::RegisterBenchmark((subject + "/ours").c_str(), std::move(ours)));
  Registered().push_back(benchmark::RegisterBenchmark((subject + "/reference").c_str(), std::move(reference)));
}

// The console output, with every repetition's time kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Quiet: keeps the times and prints nothing (the later rounds).
  void set_quiet(bool quiet) { quiet_ = quiet; }

  bool ReportContext(const Context& context) override {
    return quiet_ ? true : ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With --benchmark_report_aggregates_only only the aggregates arrive.
      if (run.run_type == Run::RT_Iteration) {
        times_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = {run.GetAdjustedCPUTime(), run.repetitions, {}};
      }
    }
    if (!quiet_) ConsoleReporter::ReportRuns(runs);
  }

  // One line per subject whose two sides both ran: the median times, their
  // ratio, and the median of the ratios of the i-th times of the two sides
  // (with --rounds, the two runs of one round, right after each other).
  void PrintRatios() const {
    bool header = false;
    for (const std::string& subject : Subjects()) {
      Summary ours, reference;
      if (!Find(subject + "/ours", ours) || !Find(subject + "/reference", reference)) continue;
      if (!header) {
        std::printf("\n%-36s %10s %10s %8s %8s %6s\n", "ours / reference (CPU time, ns)", "ours", "reference",
                    "ratio", "paired", "runs");
        header = true;
      }
      std::string paired = "-";
      if (!ours.times.empty() && !reference.times.empty()) {
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(ours.times.size(), reference.times.size()); i++)
          ratios.push_back(ours.times[i] / reference.times[i]);
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", Median(ratios));
        paired = text;
      }
      std::printf("%-36s %10.1f %10.1f %8.3f %8s %6lld\n", subject.c_str(), ours.median, reference.median,
                  reference.median > 0 ? ours.median / reference.median : 0.0, paired.c_str(),
                  static_cast<long long>(std::min(ours.runs, reference.runs)));
    }
    std::fflush(stdout);
  }

 private:
  struct Summary {
    double median = 0;
    int64_t runs = 0;
    std::vector<double> times;  // empty when only the median arrived
  };

  bool Find(const std::string& name, Summary& out) const {
    if (auto it = times_.find(name); it != times_.end()) {
      out = {Median(it->second), static_cast<int64_t>(it->second.size()), it->second};
      return true;
    }
    if (auto it = medians_.find(name); it != medians_.end()) {
      out = it->second;
      return true;
    }
    return false;
  }

  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  bool quiet_ = false;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, Summary> medians_;
};

inline int Main(int argc, char** argv) {
  std::vector<char*> args;
  bool interleave_given = false;
  long iterations = 0, rounds = 1;
  for (int i = 0; i < argc; i++) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--iterations=") || arg.starts_with("--rounds=")) {
      long value = std::strtol(argv[i] + arg.find('=') + 1, nullptr, 10);
      (arg.starts_with("--rounds=") ? rounds : iterations) = value;
      continue;
    }
    if (arg.starts_with("--benchmark_enable_random_interleaving")) interleave_given = true;
    args.push_back(argv[i]);
  }
  // Rounds keep the registration order, so that the two sides of a subject
  // run one right after the other.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!interleave_given && rounds <= 1) args.push_back(interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  if (iterations > 0) {
    for (benchmark::internal::Benchmark* b : Registered()) b->Iterations(iterations);
  }
  RatioReporter reporter;
  for (long round = 0; round < std::max(rounds, 1L); round++) {
    reporter.set_quiet(round > 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vyn::bench
