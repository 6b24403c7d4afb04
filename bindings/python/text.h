// Between the book's UTF-16 and Python: strings of the image and titles to
// str with unpaired surrogates kept, str to code units, and the arguments
// that name files and passwords; the errors raised for them.
#ifndef MYBOOK_BINDINGS_PYTHON_TEXT_H_
#define MYBOOK_BINDINGS_PYTHON_TEXT_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "book/MyBook.h"

namespace mybook::python {

namespace py = pybind11;

// The string at `offset` of the image, as CMyBook::GetString reads it and
// never past the image: empty for an offset outside it.
py::str ImageText(const unsigned char* image, std::uint32_t length,
                  std::uint32_t offset);

// `n` code units as str, unpaired surrogates kept.
py::str UnitsText(const MyBookChar* units, std::size_t n);

// The code units of `text` (surrogates kept).
std::u16string TextUnits(const py::handle& text);

// A path argument (str, bytes or os.PathLike) for the library.
struct BookPath {
  py::object shown;               // the caller's path, for messages and errors
  std::string native;             // its bytes, a backslash taken as a slash
  std::u16string units;           // as the library takes it
};
// Throws TypeError for a value that names no path, ValueError for one with
// a NUL or whose bytes are not UTF-8 (the library names files in UTF-16),
// FileNotFoundError for an empty one, as open("") does.
BookPath ToBookPath(const py::handle& path);

// A password argument: str (taken as UTF-8) or bytes; no NUL inside.
std::string ToPassword(const py::handle& password);

// Raises the OSError subclass of `error` (FileNotFoundError, ...) with the
// path; `error` 0 stands for EIO.
[[noreturn]] void ThrowOsError(int error, const py::object& path);

// Raises mybook.BookError with `message` alone.
[[noreturn]] void ThrowBookError(const std::string& message);

}  // namespace mybook::python

#endif  // MYBOOK_BINDINGS_PYTHON_TEXT_H_
