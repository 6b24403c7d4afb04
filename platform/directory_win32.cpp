// MakeDirectory with CreateDirectoryW: the UTF-16 name is the kernel's own,
// and the directory takes the default security of its parent.
#include "platform/directory.h"

#include <windows.h>

namespace mybook {

bool MakeDirectory(const MyBookChar* name) {
  if (!name || !*name) return false;
  return ::CreateDirectoryW(name, nullptr) != 0;
}

}  // namespace mybook
