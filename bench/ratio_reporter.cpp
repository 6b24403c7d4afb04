#include "bench/ratio_reporter.h"

#include <cstdio>

namespace mybook::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
    seconds_[run.benchmark_name()] =
        run.real_accumulated_time / static_cast<double>(run.iterations);
  }
}

double RatioReporter::Seconds(const std::string& name) const {
  // Benchmarks with a fixed time unit or manual time carry a suffix.
  for (const auto& [key, value] : seconds_) {
    if (key == name || key.rfind(name + "/", 0) == 0) return value;
  }
  return -1;
}

bool RatioReporter::PrintTargets(const std::vector<Target>& targets) const {
  bool all_met = true;
  std::printf("\n| operation | time | limit | time | ratio | target |\n");
  std::printf("|---|---:|---|---:|---:|---:|\n");
  for (const Target& t : targets) {
    const double op = Seconds(t.operation);
    const double limit = Seconds(t.limit);
    if (op < 0 || limit <= 0) continue;
    const double ratio = op / limit;
    const bool met = t.at_most == 0 || ratio <= t.at_most;
    all_met = all_met && met;
    char target[32] = "-";
    if (t.at_most > 0) {
      std::snprintf(target, sizeof(target), "%s %.2f", met ? "<=" : "MISSED >", t.at_most);
    }
    std::printf("| %s | %.3f ms | %s | %.3f ms | %.2f | %s |\n", t.what.c_str(),
                op * 1e3, t.limit.c_str(), limit * 1e3, ratio, target);
  }
  return all_met;
}

}  // namespace mybook::bench
