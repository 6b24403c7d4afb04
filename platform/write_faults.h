// For tests on platforms without a per-process file size limit: a build of
// the platform's output stream with MYBOOK_WRITE_FAULTS defined lets no file
// grow past a set size, as a disk that fills would. The library itself is
// never built with it.
#ifndef MYBOOK_PLATFORM_WRITE_FAULTS_H_
#define MYBOOK_PLATFORM_WRITE_FAULTS_H_

#include <cstdint>

namespace mybook::test {

// Writes that would take a file past `bytes` write what fits and fail.
void LimitFileSize(std::uint64_t bytes);
void RemoveFileSizeLimit();

}  // namespace mybook::test

#endif  // MYBOOK_PLATFORM_WRITE_FAULTS_H_
