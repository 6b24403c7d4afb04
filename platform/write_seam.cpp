// The library's side of the output stream's test seam (write_seam.h): the
// disk takes every byte and every close goes ahead.
#include "platform/write_seam.h"

namespace mybook::write_seam {

std::size_t BytesTaken(std::uint64_t, std::size_t n) { return n; }

bool CloseGoesAhead() { return true; }

}  // namespace mybook::write_seam
