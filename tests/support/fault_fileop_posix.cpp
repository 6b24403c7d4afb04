// The fault-injecting file access's open and size query for POSIX systems.
// The real functions are found behind this program's own definitions with
// dlsym(RTLD_NEXT).
#include "tests/support/fault_fileop.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/fileop.h"

namespace mybook::test {

void* RealFileOpFunction(const char* name) {
  void* sym = dlsym(RTLD_NEXT, name);
  if (!sym) std::abort();  // libfileop is not loaded: the build is broken
  return sym;
}

}  // namespace mybook::test

using mybook::test::Faults;
using mybook::test::RealFileOp;

extern "C" {

void* _FileOp_CreateFileForRead(const MyBookChar* path) {
  static auto real = RealFileOp<void* (*)(const MyBookChar*)>("_FileOp_CreateFileForRead");
  if (Faults().fail_open) return nullptr;
  void* file = real(path);
  if (file) ++Faults().opens;
  return file;
}

std::uint32_t GetFileSize(void* file, std::uint32_t* size_high) {
  static auto real = RealFileOp<std::uint32_t (*)(void*, std::uint32_t*)>("GetFileSize");
  if (Faults().fail_size) return mybook::kInvalidFileSize;
  const std::uint32_t low = real(file, size_high);
  if (Faults().size_high && size_high) *size_high = *Faults().size_high;
  return low;
}

}  // extern "C"
