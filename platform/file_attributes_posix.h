// The extended attributes of a file, its POSIX ACL among them, read from a
// file that a save replaces and given to the temporary that replaces it.
// Private to the *_posix.cpp files; defined per system (Linux:
// file_attributes_linux.cpp), since the calls differ between them.
#ifndef MYBOOK_PLATFORM_FILE_ATTRIBUTES_POSIX_H_
#define MYBOOK_PLATFORM_FILE_ATTRIBUTES_POSIX_H_

#include <string>
#include <vector>

namespace mybook {

// Names and values, in the order the system lists them. On Linux the
// access ACL is the attribute system.posix_acl_access, whose value is the
// whole ACL, so copying the attributes copies the ACL too, byte for byte.
struct FileAttributes {
  std::vector<std::string> names;
  std::vector<std::string> values;
  bool has_acl = false;
};

// Reads every extended attribute of the file at `path` (links followed).
// False when one cannot be read (a user attribute of a file that the process
// may write but not read): a replacement could then not keep them. A file
// system without extended attributes has none.
bool ReadFileAttributes(const std::string& path, FileAttributes* out);

// Gives the file `fd` exactly `attributes`: each one set, and no ACL where
// they hold none (one the file took from its directory's default ACL is
// removed). An ACL set here opens the file to its entries: the caller makes
// it private again with fchmod until it is complete, which leaves the named
// entries masked, and a later fchmod to the old file's mode gives back the
// old ACL exactly (its mask is the mode's group bits). False when one
// cannot be set.
bool WriteFileAttributes(int fd, const FileAttributes& attributes);

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_FILE_ATTRIBUTES_POSIX_H_
