// The C interface's look at the system on POSIX: the check of a book file
// before CMyBook::Load reads it, its errors in the core's terms.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bindings/c/c_book.h"
#include "document/save_rule.h"
#include "platform/native_path_posix.h"

namespace mybook::c_api {

namespace {

mybook_status StatusOf(int error) {
  return static_cast<mybook_status>(SystemStatus(error).code());
}

}  // namespace

// Opened as libfileop opens it, without blocking on a FIFO; a directory is
// named where a file is wanted, as Windows says of it too.
mybook_status ProbeBookFile(const MyBookChar* path, std::uint64_t* size) {
  std::string native;
  if (!ToNativePath(path, &native) || native.empty()) return MYBOOK_E_NOT_FOUND;
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return StatusOf(errno);
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!known) return MYBOOK_E_IO;
  if (S_ISDIR(st.st_mode)) return MYBOOK_E_ACCESS;
  if (!S_ISREG(st.st_mode)) return MYBOOK_E_IO;
  *size = static_cast<std::uint64_t>(st.st_size);
  return MYBOOK_OK;
}

}  // namespace mybook::c_api
