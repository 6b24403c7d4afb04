// The faults that the fault-injecting file access serves, and its read and
// close, the same on every platform.
#include "tests/support/fault_fileop.h"

#include "platform/fileop.h"

namespace mybook::test {

FileOpFaults& Faults() {
  static FileOpFaults faults;
  return faults;
}

void ResetFaults() { Faults() = FileOpFaults(); }

}  // namespace mybook::test

using mybook::test::Faults;
using mybook::test::RealFileOp;

extern "C" {

long _FileOp_ReadFile(void* file, void* buffer, long count) {
  static auto real = RealFileOp<long (*)(void*, void*, long)>("_FileOp_ReadFile");
  const int n = ++Faults().reads;
  if (Faults().fail_read &&
      (Faults().fail_nth_read == 0 || Faults().fail_nth_read == n)) {
    return -1;
  }
  if (Faults().read_limit && count > *Faults().read_limit) {
    count = *Faults().read_limit;
  }
  return real(file, buffer, count);
}

void _FileOp_CloseFile(void* file) {
  static auto real = RealFileOp<void (*)(void*)>("_FileOp_CloseFile");
  if (file) ++Faults().closes;
  real(file);
}

}  // extern "C"
