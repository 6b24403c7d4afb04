// MemoryFile over Linux's memfd_create, opened again through /proc/self/fd:
// the bytes never reach a disk.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "fuzz/fuzz_support.h"

namespace mybook::fuzz {

namespace {
// The pointer carries the descriptor number itself and must not be dereferenced.
int Descriptor(void* native) { return static_cast<int>(reinterpret_cast<std::intptr_t>(native)); }
}  // namespace

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("book", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create");
  native_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
  std::size_t done = 0;
  // A write may take fewer bytes than asked, so each round goes on behind those already written. A
  // size of 0 leaves an empty file.
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    Check(n > 0, "write to memfd");
    done += static_cast<std::size_t>(n);
  }
  // Opening this path starts at offset 0, wherever the writes left fd. The path is valid only
  // while fd stays open.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  path_.assign(path.begin(), path.end());
}

MemoryFile::~MemoryFile() { ::close(Descriptor(native_)); }

}  // namespace mybook::fuzz
