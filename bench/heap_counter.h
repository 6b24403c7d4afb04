// Counts the bytes the process holds on the heap through operator new, so a
// benchmark can report the peak that an operation reaches.
#ifndef MYBOOK_BENCH_HEAP_COUNTER_H_
#define MYBOOK_BENCH_HEAP_COUNTER_H_

#include <cstddef>

namespace mybook::bench {

// Starts counting from zero; the count covers only blocks allocated while
// counting is on, so it is exact for an operation run between Start and Stop.
void StartHeapCount();
void StopHeapCount();

// Bytes held now, and the most held since StartHeapCount.
long long HeapInUse();
long long HeapPeak();

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_HEAP_COUNTER_H_
