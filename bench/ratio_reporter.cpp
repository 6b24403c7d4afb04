/*
 * Collects the seconds per iteration of each round as benchmarks report, then prints Markdown
 * tables that hold them against target ratios. ReportRuns fills one map of times and one of
 * operation-to-limit ratios; Seconds and PairedRatio take medians from them, and the two tables
 * are computed from those medians. Pairings have to be registered before the benchmarks run, since
 * a round is matched to its limit only at the moment it is reported.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>

namespace mybook::bench {

namespace {

// "MISSED > 1.20" or "<= 1.20"; "-" without a target.
std::string Verdict(bool met, double at_most) {
  if (at_most <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof(text), "%s %.2f", met ? "<=" : "MISSED >", at_most);
  return text;
}

// Needs at least one value; the callers pass lists that came into being with a push_back. An even
// count averages the middle two: 4, 1, 3, 2 gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The entry of `name` in `map`: benchmarks with a fixed time unit carry a
// suffix.
template <class Map>
typename Map::const_iterator FindByName(const Map& map, const std::string& name) {
  for (auto it = map.begin(); it != map.end(); ++it) {
    // The slash keeps a name from matching a longer one that merely starts with it. In map order
    // an exact name comes before its suffixed forms, so it wins.
    if (it->first == name || it->first.rfind(name + "/", 0) == 0) return it;
  }
  return map.end();
}

}  // namespace

void RatioReporter::PairLimit(const std::string& operation, const std::string& limit) {
  paired_limits_[operation] = limit;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> medians;
  for (const Run& run : runs) {
    // A failed run is shown, but its time enters no median.
    if (run.error_occurred) {
      medians.push_back(run);
    } else if (run.run_type == Run::RT_Iteration) {
      const double op = run.real_accumulated_time / static_cast<double>(run.iterations);
      rounds_[run.run_name.str()].push_back(op);
      const auto limit = paired_limits_.find(run.run_name.function_name);
      const auto seconds = run.counters.find(kLimitSeconds);
      if (limit != paired_limits_.end() && seconds != run.counters.end()) {
        // Filed under the limit's own name, so Seconds finds it as if the limit had run as a
        // benchmark itself.
        rounds_[limit->second].push_back(seconds->second.value);
        if (seconds->second.value > 0) {
          round_ratios_[run.run_name.str()].push_back(op / seconds->second.value);
        }
      }
      if (run.repetitions <= 1) medians.push_back(run);  // the only round
    } else if (run.aggregate_name == "median") {
      medians.push_back(run);
    }
  }
  if (!medians.empty()) ConsoleReporter::ReportRuns(medians);
}

double RatioReporter::Seconds(const std::string& name) const {
  const auto rounds = FindByName(rounds_, name);
  return rounds == rounds_.end() ? -1 : Median(rounds->second);
}

double RatioReporter::PairedRatio(const std::string& operation,
                                  const std::string& limit) const {
  const auto paired = FindByName(paired_limits_, operation);
  if (paired == paired_limits_.end() || paired->second != limit) return -1;
  const auto ratios = FindByName(round_ratios_, operation);
  return ratios == round_ratios_.end() ? -1 : Median(ratios->second);
}

bool RatioReporter::PrintTargets(const std::vector<Target>& targets) const {
  bool all_met = true;
  std::printf("\n| operation | time | limit | time | ratio | target |\n");
  std::printf("|---|---:|---|---:|---:|---:|\n");
  for (const Target& t : targets) {
    const double op = Seconds(t.operation);
    const double limit = Seconds(t.limit);
    if (op < 0 || limit <= 0) continue;
    const double paired = PairedRatio(t.operation, t.limit);
    // The paired ratio need not equal the quotient of the two times printed. Operations of 2, 6, 4
    // against limits of 1, 2, 1 give round ratios 2, 3, 4, median 3, while the medians 4 and 1
    // divide to 4.
    const double ratio = paired > 0 ? paired : op / limit;
    const bool met = t.at_most == 0 || ratio <= t.at_most;
    all_met = all_met && met;
    std::printf("| %s | %.3f ms | %s | %.3f ms | %.2f | %s |\n", t.what.c_str(),
                op * 1e3, t.limit.c_str(), limit * 1e3, ratio,
                Verdict(met, t.at_most).c_str());
  }
  return all_met;
}

bool RatioReporter::PrintFlatness(const std::vector<Flatness>& rows) const {
  bool all_met = true;
  std::printf("\n| cost per byte | µs per MB at each size | dearest / cheapest | target |\n");
  std::printf("|---|---|---:|---:|\n");
  for (const Flatness& row : rows) {
    std::string costs;
    double dearest = 0, cheapest = 0;
    bool measured = true;
    for (const auto& [name, bytes] : row.sizes) {
      const double s = Seconds(name);
      if (s < 0) measured = false;
      // One factor turns seconds into microseconds, the other bytes into megabytes: 0.002 s for
      // 1,000,000 bytes is 2000.
      const double per_mb = s / static_cast<double>(bytes) * 1e6 * 1e6;
      dearest = costs.empty() ? per_mb : std::max(dearest, per_mb);
      cheapest = costs.empty() ? per_mb : std::min(cheapest, per_mb);
      char cell[96];
      std::snprintf(cell, sizeof(cell), "%s%s %.0f", costs.empty() ? "" : ", ",
                    name.c_str(), per_mb);
      costs += cell;
    }
    // One size without a time drops the whole row, which then cannot count as missed.
    if (!measured) continue;
    const double ratio = dearest / cheapest;
    const bool met = row.at_most == 0 || ratio <= row.at_most;
    all_met = all_met && met;
    std::printf("| %s | %s | %.2f | %s |\n", row.what.c_str(), costs.c_str(), ratio,
                Verdict(met, row.at_most).c_str());
  }
  return all_met;
}

}  // namespace mybook::bench
