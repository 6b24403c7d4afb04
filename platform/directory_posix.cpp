// MakeDirectory with mkdir(2); the name goes through the one path converter
// and the umask applies to the mode.
#include "platform/directory.h"

#include <sys/stat.h>

#include <string>

#include "platform/native_path_posix.h"

namespace mybook {

bool MakeDirectory(const MyBookChar* name) {
  std::string native;
  if (!ToNativePath(name, &native) || native.empty()) return false;
  return ::mkdir(native.c_str(), 0777) == 0;
}

}  // namespace mybook
