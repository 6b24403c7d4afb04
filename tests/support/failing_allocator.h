// Allocation faults for tests: a program that links failing_allocator.cpp
// replaces the global operator new and delete with versions that count what
// they hand out, can fail one chosen allocation with std::bad_alloc, and can
// look into every block they release.
#ifndef MYBOOK_TESTS_SUPPORT_FAILING_ALLOCATOR_H_
#define MYBOOK_TESTS_SUPPORT_FAILING_ALLOCATOR_H_

#include <cstddef>
#include <new>

namespace mybook::test {

// Makes the n-th allocation from now (1-based) fail, once; a nothrow form
// then returns null instead of throwing. FailNthAllocation(0) disarms.
void FailNthAllocation(long n);

// Whether the armed failure has happened since FailNthAllocation.
bool AllocationFailed();

// Allocations made since the last FailNthAllocation, the failed one included.
long AllocationsSinceArmed();

// Blocks obtained through operator new and not yet released.
long LiveAllocations();

// From now on, counts the released blocks whose bytes contain the `n`
// bytes at `needle`, which must stay valid until StopWatchingReleases.
void WatchReleasesFor(const unsigned char* needle, std::size_t n);
// Stops watching; returns how many released blocks held the needle.
long StopWatchingReleases();

enum class Outcome { kCompleted, kThrewBadAlloc, kFailedQuietly };

// Runs `op` with its first allocation failing, then its second, and so on,
// until a run needs no more allocations than it is given. After each run
// that met the failure, calls `after_failure(outcome)` with faults disarmed:
// kThrewBadAlloc when op threw std::bad_alloc, kFailedQuietly when it
// returned all the same. Returns the number of runs that met the failure.
template <class Op, class AfterFailure>
long ForEachAllocationFailure(Op op, AfterFailure after_failure) {
  for (long n = 1;; ++n) {
    bool threw = false;
    FailNthAllocation(n);
    try {
      op();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    const bool failed = AllocationFailed();
    FailNthAllocation(0);
    if (!failed) {
      if (threw) throw std::bad_alloc();  // not ours: let the test see it
      return n - 1;
    }
    after_failure(threw ? Outcome::kThrewBadAlloc : Outcome::kFailedQuietly);
  }
}

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_FAILING_ALLOCATOR_H_
