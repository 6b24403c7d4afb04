// Replaces the global operator new and delete of the benchmark program;
// every other form of new and delete reaches these two. Counting costs a
// little per call, so it is on only while a memory figure is taken.
#include "bench/heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> in_use{0};
std::atomic<long long> peak{0};

}  // namespace

namespace mybook::bench {

void StartHeapCount() {
  in_use = 0;
  peak = 0;
  counting = true;
}

void StopHeapCount() { counting = false; }
long long HeapInUse() { return in_use.load(); }
long long HeapPeak() { return peak.load(); }

}  // namespace mybook::bench

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    const long long now = in_use += static_cast<long long>(malloc_usable_size(p));
    long long seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  if (counting.load(std::memory_order_relaxed)) {
    in_use -= static_cast<long long>(malloc_usable_size(p));
  }
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
