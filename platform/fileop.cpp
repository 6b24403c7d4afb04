// libfileop's exported functions: the platform's file reads as they are.
// The tests' fault-injecting file access exports the same names over the
// same reads, with faults, and takes this library's place at link time.
#include "platform/fileop.h"

#include "platform/fileop_native.h"

extern "C" {

void* _FileOp_CreateFileForRead(const MyBookChar* path) {
  return mybook::fileop::OpenForRead(path);
}

long _FileOp_ReadFile(void* file, void* buffer, long count) {
  return mybook::fileop::Read(file, buffer, count);
}

void _FileOp_CloseFile(void* file) { mybook::fileop::Close(file); }

#if !defined(_WIN32)
std::uint32_t GetFileSize(void* file, std::uint32_t* size_high) {
  return mybook::fileop::SizeOf(file, size_high);
}
#endif

}  // extern "C"
