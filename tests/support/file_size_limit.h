// A file system that runs out of space, for one scope: writes past the
// limit fail instead of raising SIGXFSZ, and the old limit returns when the
// scope ends. POSIX systems limit the process's file size (RLIMIT_FSIZE);
// on Windows the white-box tests' build of the output stream stops its
// files at the limit.
#ifndef MYBOOK_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
#define MYBOOK_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_

#include <cstdint>

#if defined(_WIN32)
#include "platform/write_faults.h"
#else
#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>
#endif

namespace mybook::test {

#if defined(_WIN32)

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) { LimitFileSize(bytes); }
  ~FileSizeLimit() { RemoveFileSizeLimit(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

#else

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit");
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_;
  void (*old_handler_)(int);
};

#endif

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
