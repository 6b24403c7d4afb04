// The Python classes of the records and their lists, made from the field
// lists of image/record_fields.h: each field becomes an attribute under its
// name in snake_case (BookId -> book_id), of a kind that follows its type.
// Numbers, titles, roles, references and lists are read and changed in
// place; a sentence's texts are read from the image on each access.
#ifndef MYBOOK_BINDINGS_PYTHON_RECORDS_H_
#define MYBOOK_BINDINGS_PYTHON_RECORDS_H_

#include <pybind11/pybind11.h>

#include <string>

#include "bindings/python/nodes.h"

namespace mybook::python {

namespace py = pybind11;

// `BookId` as `book_id`, `WaveFileName` as `wave_file_name`.
std::string SnakeName(const char* name);

// Adds Lesson, Dialog, ReadingArticle, Paragraph, Sentence, StringRef and
// the lists' classes to `m`, and gives the Book class `book` its fields.
void AddRecordClasses(py::module_& m, py::class_<BookNode, std::shared_ptr<BookNode>>& book);

// The short text repr() shows for a record.
std::string RecordRepr(BookNode& book);

}  // namespace mybook::python

#endif  // MYBOOK_BINDINGS_PYTHON_RECORDS_H_
