// The replaced operator new and delete. Every form is replaced, not only
// the two that the others reach in libstdc++, because the sanitizers'
// runtime defines each form itself; the aligned forms reach aligned_alloc,
// not the plain ones. Blocks come from malloc and aligned_alloc, so
// AddressSanitizer and LeakSanitizer still watch every one of them.
#include "tests/support/failing_allocator.h"

#include <malloc.h>
#include <algorithm>
#include <string.h>

#include <cstdlib>

namespace {

long armed_at = 0;  // the allocation to fail, counted from arming; 0: none
long since_armed = 0;
bool failed = false;
long live = 0;
const unsigned char* needle = nullptr;
std::size_t needle_size = 0;
long releases_with_needle = 0;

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
#if defined(_WIN32)  // the C runtime's aligned blocks have their own calls
                           : ::_aligned_malloc(n, alignment);
#else
                           : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
#endif
  if (p) ++live;
  return p;
}

// Whether the block at `p`, as large as malloc made it, holds the needle.
// `alignment`: what it was allocated with, 0 for malloc's own.
bool HoldsNeedle(void* p, std::size_t alignment) {
#if defined(_WIN32)
  const auto* block = static_cast<const unsigned char*>(p);
  // msvcrt tells no aligned block's size; those hold over-aligned objects,
  // never the bytes of a book, which are watched for.
  if (alignment != 0) return false;
  const unsigned char* end = block + ::_msize(p);
  const auto* first = static_cast<const unsigned char*>(needle);
  return std::search(block, end, first, first + needle_size) != end;
#else
  (void)alignment;
  return ::memmem(p, ::malloc_usable_size(p), needle, needle_size) != nullptr;
#endif
}

void Release(void* p, std::size_t alignment = 0) {
  if (!p) return;
  if (needle && HoldsNeedle(p, alignment)) {
    ++releases_with_needle;
  }
  --live;
#if defined(_WIN32)
  if (alignment != 0) {
    ::_aligned_free(p);
    return;
  }
#endif
  std::free(p);
}

void* AllocateOrThrow(std::size_t n, std::size_t alignment = 0) {
  void* p = Allocate(n, alignment);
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
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }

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
  return Allocate(n, Bytes(a));
}
void* operator new[](std::size_t n, align_val_t a, const nothrow_t&) noexcept {
  return Allocate(n, Bytes(a));
}

void operator delete(void* p, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete[](void* p, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete(void* p, std::size_t, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete[](void* p, std::size_t, align_val_t a) noexcept { Release(p, Bytes(a)); }
void operator delete(void* p, align_val_t a, const nothrow_t&) noexcept { Release(p, Bytes(a)); }
void operator delete[](void* p, align_val_t a, const nothrow_t&) noexcept {
  Release(p, Bytes(a));
}
