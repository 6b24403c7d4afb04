// The faults that the fault-injecting file access serves, and its open, read
// and close, the same on every platform.
#include "tests/support/fault_fileop.h"

#include "platform/fileop.h"
#include "platform/fileop_native.h"

namespace mybook::test {

FileOpFaults& Faults() {
  static FileOpFaults faults;
  return faults;
}

void ResetFaults() { Faults() = FileOpFaults(); }

}  // namespace mybook::test

using mybook::test::Faults;

extern "C" {

void* _FileOp_CreateFileForRead(const MyBookChar* path) {
  if (Faults().fail_open) return nullptr;
  void* file = mybook::fileop::OpenForRead(path);
  if (!file) return nullptr;
  file = mybook::test::StageSizeFaults(file);
  ++Faults().opens;
  return file;
}

long _FileOp_ReadFile(void* file, void* buffer, long count) {
  const int n = ++Faults().reads;
  if (Faults().fail_read &&
      (Faults().fail_nth_read == 0 || Faults().fail_nth_read == n)) {
    return -1;
  }
  if (Faults().read_limit && count > *Faults().read_limit) {
    count = *Faults().read_limit;
  }
  return mybook::fileop::Read(file, buffer, count);
}

void _FileOp_CloseFile(void* file) {
  if (file) ++Faults().closes;
  mybook::fileop::Close(file);
}

}  // extern "C"
