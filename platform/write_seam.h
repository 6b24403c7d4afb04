// Where the output stream's bytes meet the disk, for tests that make the
// disk fail. The stream asks here before each write to its file and before
// closing it. The library links write_seam.cpp, under which every write and
// close goes ahead; white-box tests link tests/support/write_faults.cpp in
// its place (the choice is made at link time, in CMakeLists.txt).
#ifndef MYBOOK_PLATFORM_WRITE_SEAM_H_
#define MYBOOK_PLATFORM_WRITE_SEAM_H_

#include <cstddef>
#include <cstdint>

namespace mybook::write_seam {

// Of the `n` bytes about to be written at byte `offset` of a file, how many
// the disk takes: fewer than `n` fails the write once those are written.
std::size_t BytesTaken(std::uint64_t offset, std::size_t n);

// Whether closing the file (its flush to disk, its close and, for a
// temporary, its rename) may go ahead; false fails it as the system would.
bool CloseGoesAhead();

}  // namespace mybook::write_seam

#endif  // MYBOOK_PLATFORM_WRITE_SEAM_H_
