// The fault-injecting file access. The real functions are found behind this
// program's own definitions with dlsym(RTLD_NEXT).
#include "tests/support/fault_fileop.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/fileop.h"

namespace mybook::test {

FileOpFaults& Faults() {
  static FileOpFaults faults;
  return faults;
}

void ResetFaults() { Faults() = FileOpFaults(); }

}  // namespace mybook::test

namespace {

template <class Fn>
Fn Real(const char* name) {
  void* sym = dlsym(RTLD_NEXT, name);
  if (!sym) std::abort();  // libfileop is not loaded: the build is broken
  return reinterpret_cast<Fn>(sym);
}

using mybook::test::Faults;

}  // namespace

extern "C" {

void* _FileOp_CreateFileForRead(const MyBookChar* path) {
  static auto real = Real<void* (*)(const MyBookChar*)>("_FileOp_CreateFileForRead");
  if (Faults().fail_open) return nullptr;
  void* file = real(path);
  if (file) ++Faults().opens;
  return file;
}

long _FileOp_ReadFile(void* file, void* buffer, long count) {
  static auto real = Real<long (*)(void*, void*, long)>("_FileOp_ReadFile");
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
  static auto real = Real<void (*)(void*)>("_FileOp_CloseFile");
  if (file) ++Faults().closes;
  real(file);
}

std::uint32_t GetFileSize(void* file, std::uint32_t* size_high) {
  static auto real = Real<std::uint32_t (*)(void*, std::uint32_t*)>("GetFileSize");
  if (Faults().fail_size) return mybook::kInvalidFileSize;
  const std::uint32_t low = real(file, size_high);
  if (Faults().size_high && size_high) *size_high = *Faults().size_high;
  return low;
}

}  // extern "C"
