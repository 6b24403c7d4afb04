// File identities from stat(2): the device and the inode.
#include "tools/booktool/file_identity.h"

#include <sys/stat.h>

namespace mybook::booktool {

std::optional<FileIdentity> IdentityOf(const std::string& utf8_path) {
  struct stat st;
  if (::stat(utf8_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace mybook::booktool
