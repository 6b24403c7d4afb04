// Creation of one directory by its UTF-16 name: what stands in for the
// system call that output paths need.
#ifndef MYBOOK_PLATFORM_DIRECTORY_H_
#define MYBOOK_PLATFORM_DIRECTORY_H_

#include "book/records.h"

namespace mybook {

// Creates the directory `name` (NUL-terminated UTF-16), with the process's
// default permissions. Returns true when it was created; false when it
// could not be (it exists, the name is empty or no valid UTF-16, access is
// denied), in which case nothing changed.
bool MakeDirectory(const MyBookChar* name);

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_DIRECTORY_H_
