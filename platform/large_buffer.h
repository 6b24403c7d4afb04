// Allocation of the library's large byte buffers (a book file, its image):
// page-aligned, so that the kernel copies into them at full speed, and with
// the system's advice for large regions where it has one.
#ifndef MYBOOK_PLATFORM_LARGE_BUFFER_H_
#define MYBOOK_PLATFORM_LARGE_BUFFER_H_

#include <cstddef>
#include <memory>
#include <new>

namespace mybook {

// A page on every target.
inline constexpr std::align_val_t kBufferAlignment{4096};

// Asks the system to back the `n` bytes at `buffer` with large pages when
// that saves page faults; does nothing where there is no such advice. It
// changes no byte and cannot fail.
// REQUIRES: `buffer` starts on a kBufferAlignment boundary.
void AdviseLargeBuffer(void* buffer, std::size_t n);

// `n` bytes by the aligned form of array-new, advised; null when they cannot
// be obtained. Released only by DeleteBuffer.
inline unsigned char* NewBuffer(std::size_t n, const std::nothrow_t&) noexcept {
  void* p = ::operator new[](n, kBufferAlignment, std::nothrow);
  if (p) AdviseLargeBuffer(p, n);
  return static_cast<unsigned char*>(p);
}

// As above, throwing std::bad_alloc when the bytes cannot be obtained.
inline unsigned char* NewBuffer(std::size_t n) {
  void* p = ::operator new[](n, kBufferAlignment);
  AdviseLargeBuffer(p, n);
  return static_cast<unsigned char*>(p);
}

// Releases a buffer of NewBuffer; null is ignored.
inline void DeleteBuffer(unsigned char* buffer) noexcept {
  if (buffer) ::operator delete[](buffer, kBufferAlignment);
}

struct BufferDeleter {
  void operator()(unsigned char* buffer) const noexcept { DeleteBuffer(buffer); }
};
using BufferPtr = std::unique_ptr<unsigned char[], BufferDeleter>;

}  // namespace mybook

#endif  // MYBOOK_PLATFORM_LARGE_BUFFER_H_
