// The Book class and the module's functions: opening through the book core
// (from a path or from bytes), building from a dict, checking, saving, the
// report, the JSON export and encryption.
#ifndef MYBOOK_BINDINGS_PYTHON_BOOK_H_
#define MYBOOK_BINDINGS_PYTHON_BOOK_H_

#include <pybind11/pybind11.h>

#include <memory>

#include "bindings/python/nodes.h"

namespace mybook::python {

namespace py = pybind11;

using BookClass = py::class_<BookNode, std::shared_ptr<BookNode>>;

// The methods of Book and the functions load, loads, build and check.
void AddBook(py::module_& m, BookClass& book);

}  // namespace mybook::python

#endif  // MYBOOK_BINDINGS_PYTHON_BOOK_H_
