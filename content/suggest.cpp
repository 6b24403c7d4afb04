// The edit distance and the closest of a few names (content/suggest.h).
#include "content/suggest.h"

#include <algorithm>

namespace mybook::content {

namespace {

// Picks the nearest known name for a mistyped one. ClosestName returns at once on a match that
// differs only in ASCII case, even after a near miss was noted; otherwise it keeps the candidate
// with the smallest EditDistance, up to this many edits.
constexpr std::size_t kMaxEdits = 2;

bool SameButCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Here row[j] is still the previous row's value, row[j - 1] is already this row's, and
      // diagonal is the previous row's j - 1. "cvs" against "csv" ends at 2.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string ClosestName(std::string_view name, const std::vector<std::string_view>& candidates) {
  std::string_view best;
  std::size_t best_distance = kMaxEdits + 1;
  for (std::string_view candidate : candidates) {
    if (SameButCase(name, candidate)) return std::string(candidate);
    // A surplus of three bytes already costs three deletions. Adding on the candidate's side keeps
    // the unsigned sizes from wrapping.
    if (name.size() > candidate.size() + kMaxEdits) continue;
    const std::size_t d = EditDistance(name, candidate);
    if (d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  return std::string(best);
}

}  // namespace mybook::content
