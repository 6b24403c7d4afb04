// The replaced operator new and delete. Every form is replaced, not only
// the two that the others reach in libstdc++, because the sanitizers'
// runtime defines each form itself; the aligned forms reach aligned_alloc,
// not the plain ones. Blocks come from malloc and aligned_alloc, so
// AddressSanitizer and LeakSanitizer still watch every one of them (on
// Windows aligned blocks are carved out of malloc's).
#include "tests/support/failing_allocator.h"

#if defined(__linux__)
#include <malloc.h>  // malloc_usable_size, which glibc and musl have
#elif !defined(_WIN32)
#error "failing_allocator: no block size query known for this system's malloc"
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

long armed_at = 0;  // the allocation to fail, counted from arming; 0: none
long since_armed = 0;
bool failed = false;
long live = 0;
const unsigned char* needle = nullptr;
std::size_t needle_size = 0;
long releases_with_needle = 0;

#if defined(_WIN32)
// msvcrt tells no aligned block's size, so aligned blocks are carved out of
// malloc's here, with what they need to be searched and freed in front.
struct AlignedHeader {
  void* block;       // what malloc returned
  std::size_t size;  // the bytes asked for
};

void* AllocateAligned(std::size_t n, std::size_t alignment) {
  void* block = std::malloc(n + alignment + sizeof(AlignedHeader));
  if (!block) return nullptr;
  const std::uintptr_t first =
      reinterpret_cast<std::uintptr_t>(block) + sizeof(AlignedHeader);
  void* p = reinterpret_cast<void*>((first + alignment - 1) / alignment * alignment);
  const AlignedHeader header{block, n};
  std::memcpy(static_cast<unsigned char*>(p) - sizeof header, &header, sizeof header);
  return p;
}

AlignedHeader HeaderOf(void* p) {
  AlignedHeader header;
  std::memcpy(&header, static_cast<unsigned char*>(p) - sizeof header, sizeof header);
  return header;
}
#endif

// Null when this allocation is the one to fail. An alignment of 0 asks for
// malloc's own.
void* Allocate(std::size_t n, std::size_t alignment = 0) {
  ++since_armed;
  if (armed_at != 0 && since_armed == armed_at) {
    failed = true;
    return nullptr;
  }
  if (n == 0) n = 1;
  void* p = alignment == 0 ? std::malloc(n)
#if defined(_WIN32)
                           : AllocateAligned(n, alignment);
#else
                           : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
#endif
  if (p) ++live;
  return p;
}

// The bytes of the block at `p` as large as it was made, which the C
// library tells: `alignment` is what it was allocated with, 0 for malloc's
// own.
std::size_t BlockSize(void* p, std::size_t alignment) {
#if defined(_WIN32)
  return alignment != 0 ? HeaderOf(p).size : ::_msize(p);
#else
  (void)alignment;
  return ::malloc_usable_size(p);
#endif
}

// While a needle is watched, a new block starts zeroed: what memory held
// before the watch began (the test's own setup, freed) is no release of the
// code under watch, whose every release is searched anyway.
void* AllocateWatched(std::size_t n, std::size_t alignment = 0) {
  void* p = Allocate(n, alignment);
  if (p && needle) std::memset(p, 0, BlockSize(p, alignment));
  return p;
}

// Whether the block at `p` holds the needle.
bool HoldsNeedle(void* p, std::size_t alignment) {
  const auto* block = static_cast<const unsigned char*>(p);
  const unsigned char* end = block + BlockSize(p, alignment);
  return std::search(block, end, needle, needle + needle_size) != end;
}

void Release(void* p, std::size_t alignment = 0) {
  if (!p) return;
  if (needle && HoldsNeedle(p, alignment)) {
    ++releases_with_needle;
  }
  --live;
#if defined(_WIN32)
  if (alignment != 0) p = HeaderOf(p).block;
#endif
  std::free(p);
}

void* AllocateOrThrow(std::size_t n, std::size_t alignment = 0) {
  void* p = AllocateWatched(n, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace mybook::test {

void FailNthAllocation(long n) {
  armed_at = n;
  since_armed = 0;
  failed = false;
}

bool AllocationFailed() { return failed; }
long AllocationsSinceArmed() { return since_armed; }
long LiveAllocations() { return live; }

void WatchReleasesFor(const unsigned char* bytes, std::size_t n) {
  needle = bytes;
  needle_size = n;
  releases_with_needle = 0;
}

long StopWatchingReleases() {
  needle = nullptr;
  return releases_with_needle;
}

}  // namespace mybook::test

void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateWatched(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateWatched(n); }

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

// The aligned forms.
using std::align_val_t;
using std::nothrow_t;
namespace {
std::size_t Bytes(align_val_t a) { return static_cast<std::size_t>(a); }
}  // namespace

void* operator new(std::size_t n, align_val_t a) { return AllocateOrThrow(n, Bytes(a)); }
void* operator new[](std::size_t n, align_val_t a) { return AllocateOrThrow(n, Bytes(a)); }
void* operator new(std::size_t n, align_val_t a, const nothrow_t&) noexcept {
  return AllocateWatched(n, Bytes(a));
}
void* operator new[](std::size_t n, align_val_t a, const nothrow_t&) noexcept {
  return AllocateWatched(n, Bytes(a));
}

void operator delete(void* p, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete[](void* p, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete(void* p, std::size_t, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete[](void* p, std::size_t, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete(void* p, align_val_t a, const nothrow_t&) noexcept { Release(p, Bytes(a)); }
void operator delete[](void* p, align_val_t a, const nothrow_t&) noexcept {
  Release(p, Bytes(a));
}
