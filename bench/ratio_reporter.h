// A console reporter that also keeps each benchmark's time per iteration, and
// a table of operations measured against their limits from the same run.
#ifndef MYBOOK_BENCH_RATIO_REPORTER_H_
#define MYBOOK_BENCH_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace mybook::bench {

struct Target {
  std::string what;       // the row's label
  std::string operation;  // benchmark name of the operation
  std::string limit;      // benchmark name of its limit
  double at_most;         // the target ratio; 0 for a figure without target
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Seconds per iteration of `name`, or a negative value when it did not run.
  double Seconds(const std::string& name) const;

  // Prints the table of ratios in Markdown; returns false when a target with
  // both sides measured is missed.
  bool PrintTargets(const std::vector<Target>& targets) const;

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_RATIO_REPORTER_H_
