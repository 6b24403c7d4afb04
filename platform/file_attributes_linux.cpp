// The extended attributes of file_attributes_posix.h with Linux's *xattr
// calls (other systems take other arguments, or have none).
#include "platform/file_attributes_posix.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace mybook {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

// No attributes at all on this file system.
bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Reads a list or a value whose size the call tells when given no buffer,
// again while it grows in between. False on any other failure.
template <class Call>
bool ReadSized(Call call, std::string* out) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return false;
    out->resize(static_cast<std::size_t>(size));
    const ssize_t got = call(out->data(), out->size());
    if (got >= 0) {
      out->resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

}  // namespace

bool ReadFileAttributes(const std::string& path, FileAttributes* out) {
  *out = FileAttributes();
  std::string names;
  if (!ReadSized([&](char* into, std::size_t n) { return ::listxattr(path.c_str(), into, n); },
                 &names)) {
    return Unsupported(errno);
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    std::string value;
    if (!ReadSized([&](char* into, std::size_t n) {
          return ::getxattr(path.c_str(), name.c_str(), into, n);
        }, &value)) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return false;
    }
    out->has_acl = out->has_acl || name == kAccessAcl;
    out->names.push_back(name);
    out->values.push_back(std::move(value));
  }
  return true;
}

bool WriteFileAttributes(int fd, const FileAttributes& attributes) {
  for (std::size_t i = 0; i < attributes.names.size(); ++i) {
    const char* name = attributes.names[i].c_str();
    const std::string& value = attributes.values[i];
    // One the new file has already, as a security label it took from its
    // directory, is left alone: setting it may need a permission that
    // having it does not.
    std::string has;
    if (ReadSized([&](char* into, std::size_t n) { return ::fgetxattr(fd, name, into, n); },
                  &has) &&
        has == value) {
      continue;
    }
    if (::fsetxattr(fd, name, value.data(), value.size(), 0) != 0) return false;
  }
  if (!attributes.has_acl && ::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA &&
      !Unsupported(errno)) {
    return false;
  }
  return true;
}

}  // namespace mybook
