// A progress line on stderr for work that takes a while: shown only on a
// terminal and only once the work has run for a second, redrawn at most ten
// times a second, and wiped when the work ends.
#ifndef MYBOOK_TOOLS_BOOKTOOL_PROGRESS_H_
#define MYBOOK_TOOLS_BOOKTOOL_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <string>

#include "tools/booktool/console.h"

namespace mybook::booktool {

class Progress {
 public:
  // `what` begins the line: "exporting", "checking".
  Progress(const Console& console, std::string what);
  ~Progress();  // wipes the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of `total` `units` ("lessons", "files").
  void Update(std::size_t done, std::size_t total, const char* units);

  // Wipes the line, so that a message can take its place; the next Update
  // draws it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream* err_;  // null when stderr is no terminal
  std::string what_;
  Clock::time_point start_;
  Clock::time_point shown_;
  bool visible_ = false;
};

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_PROGRESS_H_
