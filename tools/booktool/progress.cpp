/*
 * Keeps one status line that each redraw overwrites in place. Without a terminal err_ is null:
 * Update returns early, visible_ stays false, and so Clear never touches the null stream.
 */
#include "tools/booktool/progress.h"

#include <ostream>

namespace mybook::booktool {

Progress::Progress(const Console& console, std::string what)
    : err_(console.err_terminal ? console.err : nullptr),
      what_(std::move(what)),
      start_(Clock::now()),
      shown_(start_) {}

Progress::~Progress() { Clear(); }

void Progress::Clear() {
  if (visible_) *err_ << "\r\033[K" << std::flush;
  visible_ = false;
}

void Progress::Update(std::size_t done, std::size_t total, const char* units) {
  if (!err_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1) ||
      now - shown_ < std::chrono::milliseconds(100)) {
    return;
  }
  shown_ = now;
  visible_ = true;
  // The fraction is cut off, so 2 of 3 shows 66; a total of 0 counts as complete and avoids the
  // division.
  const unsigned percent =
      total == 0 ? 100 : static_cast<unsigned>(100.0 * static_cast<double>(done) /
                                               static_cast<double>(total));
  *err_ << "\r\033[K" << what_ << ": " << done << " of " << total << ' '
        << units << " (" << percent << "%)" << std::flush;
}

}  // namespace mybook::booktool
