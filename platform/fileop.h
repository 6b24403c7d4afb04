// The host's file-access library, and the platform's size query on its
// handles. On Windows the host ships the library and the kernel answers the
// size; elsewhere libfileop stands in for both.
#ifndef MYBOOK_PLATFORM_FILEOP_H_
#define MYBOOK_PLATFORM_FILEOP_H_

#include <cstdint>

#include "book/records.h"

#if defined(_WIN32)
#if defined(FILEOP_STATIC)  // the stand-in's objects linked into a program
#define FILEOP_API
#elif defined(FILEOP_BUILDING)
#define FILEOP_API __declspec(dllexport)
#else
#define FILEOP_API __declspec(dllimport)
#endif
#else
#define FILEOP_API __attribute__((visibility("default")))
#endif

extern "C" {

// Opens the file at `path` for reading from its first byte. Returns null when
// the file was not opened.
FILEOP_API void* _FileOp_CreateFileForRead(const MyBookChar* path);

// Reads at most `count` bytes into `buffer`; returns the count delivered,
// or a negative count on an error before anything was delivered.
FILEOP_API long _FileOp_ReadFile(void* file, void* buffer, long count);

// Closes a handle of _FileOp_CreateFileForRead. A null handle is ignored.
FILEOP_API void _FileOp_CloseFile(void* file);

#if defined(_WIN32)
// The kernel's own (kernel32.dll), declared exactly as the system's headers
// declare it (HANDLE is void*, DWORD unsigned long), so that this header
// brings in none of them and may stand beside them.
__declspec(dllimport) unsigned long __stdcall GetFileSize(void* file,
                                                          unsigned long* size_high);
#else
// Stands in for the kernel's GetFileSize: the low 32 bits of the size of the
// open file, its high 32 bits through `size_high` when that is not null.
// Fails with kInvalidFileSize.
FILEOP_API std::uint32_t GetFileSize(void* file, std::uint32_t* size_high);
#endif

}  // extern "C"

namespace mybook {
constexpr std::uint32_t kInvalidFileSize = 0xFFFFFFFFu;
}

#endif  // MYBOOK_PLATFORM_FILEOP_H_
