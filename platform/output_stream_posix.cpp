// The files of OutputStream over POSIX descriptors. A save creates a
// temporary file with a fresh name beside its target and replaces the target
// with rename(2), which is atomic within one file system; the directory is
// synced so the rename is durable. The temporary takes the target's owner,
// group, extended attributes and ACL, and its mode once complete. Where no
// temporary can be made, or replacing would change what writing into the
// file keeps (its owner, its attributes, its other names), the save writes
// the file in place instead. Every name and attribute is read before the
// file is created, so running out of memory leaves no descriptor open and no
// temporary behind.
#include "platform/output_stream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/file_attributes_posix.h"
#include "platform/native_path_posix.h"

namespace mybook {

struct OutputStream::File {
  int fd = -1;
  std::string temp_path;    // empty unless the file is a temporary
  std::string target_path;  // what a temporary replaces
  std::string directory;    // the target's, synced after the rename
  bool set_mode = false;    // a temporary takes `mode` once written
  mode_t mode = 0;
  bool durable = false;     // synced before it is closed
};

namespace {

// What a temporary file replaces: the file a path names, links followed.
struct ReplaceTarget {
  std::string path;
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
  bool device = false;  // a character device, written in place
};

// The directory part of `path` with its separator ("" for a bare name).
std::string DirectoryPrefixOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// An existing target is replaced only where opening it with "wb" would have
// succeeded: a regular file that may be written; a character device is
// written in place. It is probed without
// truncation (and without blocking on a FIFO). A link is followed, so that
// the file it names is replaced and the link stays.
bool InspectTarget(const std::string& path, ReplaceTarget* target) {
  target->path = path;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // a new file
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (known && S_ISCHR(st.st_mode)) {
    target->device = true;
    return true;
  }
  if (!known || !S_ISREG(st.st_mode)) return false;
  target->exists = true;
  target->mode = st.st_mode & 07777;
  target->uid = st.st_uid;
  target->gid = st.st_gid;
  target->links = st.st_nlink;
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, void (*)(void*)> real(
        ::realpath(path.c_str(), nullptr), ::free);
    if (!real) return false;
    target->path = real.get();
  }
  return true;
}

// Gives the new file `fd` the owner and group of `target`, as writing into
// the target would keep them. False when they cannot be given.
bool TakeOwnerOf(int fd, const ReplaceTarget& target) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_uid == target.uid && st.st_gid == target.gid) return true;
  return ::fchown(fd, target.uid, target.gid) == 0;
}

// Errors creating the temporary that leave writing into the target itself
// possible: the directory may not be written, or the temporary's name is too
// long where the target's is not.
bool InPlaceMayStillWork(int error) {
  return error == EACCES || error == EPERM || error == ENAMETOOLONG;
}

std::uint64_t TemporarySeed() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
         static_cast<std::uint64_t>(now.tv_nsec) ^
         (static_cast<std::uint64_t>(::getpid()) << 40);
}

}  // namespace

void OutputStream::FileCloser::operator()(File* file) const {
  if (file->fd >= 0) ::close(file->fd);
  if (!file->temp_path.empty()) ::unlink(file->temp_path.c_str());
  delete file;
}

OutputStream::FilePtr OutputStream::OpenFile(const MyBookChar* path) {
  std::string native;
  if (!ToNativePath(path, &native) || native.empty()) return nullptr;
  FilePtr file(new File);
  file->fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                    0666);
  if (file->fd < 0) return nullptr;
  return file;
}

OutputStream::FilePtr OutputStream::OpenTemporaryFile(const MyBookChar* path) {
  std::string native;
  // A path that ends in a separator names a directory, not a file.
  if (!ToNativePath(path, &native) || native.empty() ||
      native.back() == '/') {
    return nullptr;
  }
  ReplaceTarget target;
  if (!InspectTarget(native, &target)) return nullptr;
  // The target itself, opened as "wb" does, for a save in place: a regular
  // file, synced at Commit, or a character device (/dev/null, /dev/full),
  // written as it is; never a FIFO, which would block. An existing file is
  // opened without O_CREAT, which a sticky directory may refuse for another
  // user's file.
  auto open_in_place = [&target]() -> FilePtr {
    FilePtr file(new File);
    file->target_path = std::move(target.path);
    file->durable = true;
    const int create = target.exists ? 0 : O_CREAT;
    file->fd = ::open(file->target_path.c_str(),
                      O_WRONLY | create | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file->fd < 0) return nullptr;
    struct stat st;
    const int flags = ::fcntl(file->fd, F_GETFL);
    if (::fstat(file->fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) ||
        flags < 0 || ::fcntl(file->fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return nullptr;
    }
    file->durable = S_ISREG(st.st_mode);
    return file;
  };
  if (target.device) return open_in_place();
  // A rename would leave the file's other names with the old content.
  if (target.exists && target.links > 1) return open_in_place();
  // Nor may it lose attributes that cannot be read.
  FileAttributes attributes;
  if (target.exists && !ReadFileAttributes(target.path, &attributes)) {
    return open_in_place();
  }

  const std::string prefix = DirectoryPrefixOf(target.path);
  const std::uint64_t seed = TemporarySeed();
  FilePtr file(new File);
  file->directory = DirectoryOf(target.path);
  file->target_path = target.path;
  for (std::uint64_t attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string name = prefix + TemporaryName(seed, attempt);
    // Over an existing file, the temporary is readable by its owner alone
    // until it is complete and takes the target's mode, so a private book
    // is never readable by others on its way. A new file is created as any
    // file is, its mode from the umask: it ends up with that mode anyway.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          target.exists ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (InPlaceMayStillWork(errno)) return open_in_place();
      return nullptr;
    }
    file->fd = fd;
    file->temp_path = std::move(name);  // a move: nothing left to allocate
    if (target.exists) {
      // A replacement with another owner, other attributes or another ACL
      // than the old file's would change it, where writing into the file
      // would not. An ACL opens the file to its entries: the mode masks
      // them again until the file is complete.
      if (!TakeOwnerOf(fd, target) || !WriteFileAttributes(fd, attributes) ||
          (attributes.has_acl && ::fchmod(fd, 0600) != 0)) {
        file.reset();
        return open_in_place();
      }
      file->set_mode = true;
      file->mode = target.mode;
    }
    return file;
  }
  return nullptr;
}

bool OutputStream::WriteFile(File& file, const unsigned char* data,
                             std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(file.fd, data, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool OutputStream::CloseFile(FilePtr file) {
  const bool temporary = !file->temp_path.empty();
  // Failures here leave the closer to remove a temporary.
  if (file->set_mode && ::fchmod(file->fd, file->mode) != 0) return false;
  if ((temporary || file->durable) && ::fsync(file->fd) != 0) return false;
  const int fd = file->fd;
  file->fd = -1;
  if (::close(fd) != 0) return false;
  if (!temporary) return true;
  if (::rename(file->temp_path.c_str(), file->target_path.c_str()) != 0) {
    return false;
  }
  file->temp_path.clear();  // renamed: nothing left to remove
  SyncDirectory(file->directory);
  return true;
}

}  // namespace mybook
