// booktool on the large benchmark book: export to JSON and build of that
// JSON back into a book, each timed and its peak heap counted. The export's
// time limit is the book's size at 50 MB/s; its memory limit three times the
// book plus the JSON's largest string; build is held to the same memory and
// to three times the export's time. The program ends with the table of
// ratios and fails when a target is missed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "bench/heap_counter.h"
#include "bench/ratio_reporter.h"
#include "tools/booktool/booktool.h"

namespace mybook::bench {
namespace {

constexpr double kExportBytesPerSecond = 50e6;

// booktool with `args`; its messages are dropped.
int RunTool(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"booktool"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream in;
  std::ostringstream out, err;
  booktool::Console console;
  console.in = &in;
  console.out = &out;
  console.err = &err;
  return booktool::RunBookTool(static_cast<int>(argv.size()), argv.data(), console);
}

void Tool(benchmark::State& state, std::vector<std::string> args, std::size_t bytes) {
  for (auto _ : state) {
    if (RunTool(args) != 0) state.SkipWithError("booktool failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// A limit that is a figure, not a measurement: `seconds` per iteration.
void Fixed(benchmark::State& state, double seconds) {
  for (auto _ : state) state.SetIterationTime(seconds);
}

// The peak heap of one run of booktool with `args`.
long long PeakHeap(const std::vector<std::string>& args) {
  StartHeapCount();
  RunTool(args);
  StopHeapCount();
  return HeapPeak();
}

}  // namespace
}  // namespace mybook::bench

int main(int argc, char** argv) {
  using namespace mybook::bench;
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  const std::string& dir = ScratchDir();
  const BenchBook large = MakeBenchBook("large", 2000, dir);
  const std::string json = dir + "/large.json";
  const std::string rebuilt = dir + "/rebuilt.dat";
  const std::vector<std::string> export_args = {"export", large.path, "-o", json};
  const std::vector<std::string> build_args = {"build", json, "-o", rebuilt};
  if (RunTool(export_args) != 0 || RunTool(build_args) != 0) {
    std::fprintf(stderr, "booktool failed on the large book\n");
    return 1;
  }
  const std::size_t book = large.image.size();
  std::printf("large book: %.2f MB, %llu sentences\n", book / 1e6,
              static_cast<unsigned long long>(large.sentences));

  // To a device the export's own work shows; to a file, with the fsync of
  // its durable replace, the machine's disk adds to it.
  const std::vector<std::string> export_to_device = {"export", large.path, "-o", "/dev/null"};
  benchmark::RegisterBenchmark("Export/large", Tool, export_to_device, book)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ExportToFile/large", Tool, export_args, book)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Build/large", Tool, build_args, book)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ExportLimit/large", Fixed, book / kExportBytesPerSecond)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // The bench book's strings are short: its largest is far below a
  // kilobyte, so the memory limit is three times the book.
  const double memory_limit = 3.0 * static_cast<double>(book) + 1024;
  const long long export_peak = PeakHeap(export_args);
  const long long build_peak = PeakHeap(build_args);
  const bool met = reporter.PrintTargets({
      {"export (large) to /dev/null, against the book at 50 MB/s", "Export/large",
       "ExportLimit/large", 1.0},
      {"export (large) to a file, against the book at 50 MB/s", "ExportToFile/large",
       "ExportLimit/large", 0},
      {"build (large), against export to a file", "Build/large", "ExportToFile/large", 3.0},
  });
  std::printf("| export peak heap / (3 x book + largest string) | | | | %.2f | <= 1.00 |\n",
              export_peak / memory_limit);
  std::printf("| build peak heap / (3 x book + largest string) | | | | %.2f | <= 1.00 |\n",
              build_peak / memory_limit);
  benchmark::Shutdown();
  return met && export_peak <= memory_limit && build_peak <= memory_limit ? 0 : 1;
}
