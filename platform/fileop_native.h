// The platform's file reads behind libfileop's C functions, in the library's
// own terms. libfileop (fileop.cpp) exports them as they are; the tests'
// fault-injecting file access wraps them, and either takes the other's place
// at link time. Each platform's fileop_<platform>.cpp defines them.
#ifndef MYBOOK_PLATFORM_FILEOP_NATIVE_H_
#define MYBOOK_PLATFORM_FILEOP_NATIVE_H_

#include <cstdint>

#include "book/records.h"

namespace mybook::fileop {

// What _FileOp_CreateFileForRead and _FileOp_CloseFile promise; see
// platform/fileop.h.
void* OpenForRead(const MyBookChar* path);
void Close(void* file);

#if !defined(_WIN32)
// GetFileSize, where the kernel has none.
std::uint32_t SizeOf(void* file, std::uint32_t* size_high);
#endif

// One read of at most `count` bytes (count > 0): the count delivered, 0 at
// the end of the file, negative on an error.
long ReadSome(void* file, char* buffer, long count);

// _FileOp_ReadFile: reads until `count` bytes or the end of the file, over
// ReadSome, the same on every platform (fileop_read.cpp).
long Read(void* file, void* buffer, long count);

}  // namespace mybook::fileop

#endif  // MYBOOK_PLATFORM_FILEOP_NATIVE_H_
