// A console reporter that keeps the time per iteration of every round of
// every benchmark, and prints operations measured against their limits from
// the same run: by the medians of their rounds, or, for an operation that
// runs beside its limit, by the median of the rounds' ratios.
#ifndef MYBOOK_BENCH_RATIO_REPORTER_H_
#define MYBOOK_BENCH_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mybook::bench {

struct Target {
  std::string what;       // the row's label
  std::string operation;  // benchmark name of the operation
  std::string limit;      // benchmark name of its limit
  double at_most;         // the target ratio; 0 for a figure without target
};

// One operation at several sizes: benchmark names with the bytes each
// processes. Flat when the dearest cost per byte is at most `at_most` times
// the cheapest; 0 for a figure without target.
struct Flatness {
  std::string what;
  std::vector<std::pair<std::string, std::size_t>> sizes;
  double at_most;
};

// The counter, in seconds per iteration, of a limit that runs beside its
// operation in the operation's benchmark.
inline constexpr char kLimitSeconds[] = "limit_s";

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The rounds of benchmark `operation` carry, in kLimitSeconds, the rounds
  // of the limit named `limit`.
  void PairLimit(const std::string& operation, const std::string& limit);

  // Keeps every round; shows only the medians (or the only round).
  void ReportRuns(const std::vector<Run>& runs) override;

  // The median over the rounds of `name`'s seconds per iteration, or a
  // negative value when it did not run.
  double Seconds(const std::string& name) const;

  // For an operation that ran beside `limit`: the median over its rounds of
  // the round's time over its limit's, so that the state of the machine a
  // round meets (a disk's writeback, the heap) cancels out. Negative when
  // the operation did not run beside `limit`.
  double PairedRatio(const std::string& operation, const std::string& limit) const;

  // Prints the table of ratios in Markdown; returns false when a target with
  // both sides measured is missed.
  bool PrintTargets(const std::vector<Target>& targets) const;
  bool PrintFlatness(const std::vector<Flatness>& rows) const;

 private:
  std::map<std::string, std::vector<double>> rounds_;
  std::map<std::string, std::string> paired_limits_;  // operation to limit
  std::map<std::string, std::vector<double>> round_ratios_;  // of operations
};

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_RATIO_REPORTER_H_
