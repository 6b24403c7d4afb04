// Book.export_table and Book.apply_table: the translators' files.
#ifndef MYBOOK_BINDINGS_PYTHON_TABLE_H_
#define MYBOOK_BINDINGS_PYTHON_TABLE_H_

#include "bindings/python/book.h"

namespace mybook::python {

void AddTable(BookClass& book);

}  // namespace mybook::python

#endif  // MYBOOK_BINDINGS_PYTHON_TABLE_H_
