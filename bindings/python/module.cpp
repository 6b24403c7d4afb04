// The `mybook` extension module: its classes, its errors and its version.
// The errors are Python classes, so that they carry their fields as
// attributes, and the lists' index, count and remove are Python's own
// loops: both are defined here in Python itself.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include "bindings/python/book.h"
#include "bindings/python/nodes.h"
#include "bindings/python/records.h"
#include "bindings/python/table.h"
#include "mybook_version.h"

namespace py = pybind11;

namespace {

// Python source, run once at import with the module's own dict as its globals, so the classes and
// helper functions become attributes of the module. _index leans on slice(start, stop).indices(n)
// for list.index's treatment of bounds: for 5 elements and start -2 it walks 3 and 4. _sequences
// is not run here but called from C++ once the list classes exist.
const char* const kErrors = R"(
import collections as _collections

class BookError(ValueError):
    """A file that holds no book, or a document that describes none.

    str() gives the whole text, as booktool prints it. The attributes:
    path (the file, or None for bytes and documents), place (where the
    parser stopped, as a path of the JSON export such as
    'Lessons[0].Dialogs[1].Sentences', or None), offset (the first byte
    that does not fit, or None), needed (the bytes it needs from there, or
    None) and message (the parser's words alone).
    """

    def __init__(self, text, path=None, place=None, offset=None, needed=None, message=None):
        super().__init__(text)
        self.path = path
        self.place = place
        self.offset = offset
        self.needed = needed
        self.message = text if message is None else message


class WrongPasswordError(BookError):
    """An encrypted book that the password does not decrypt (or a damaged one:
    the cipher cannot tell the two apart)."""


class Fault(_collections.namedtuple("Fault", "place message offset needed")):
    """One fault that booktool check reports: place (a path of the JSON
    export, or None), message, and for a book that does not parse the
    offset and needed bytes of where it stops (else None). str() gives
    'place: message'."""

    __slots__ = ()

    def __str__(self):
        return self.message if self.place is None else self.place + ": " + self.message


def _index(self, value, start=0, stop=None):
    """The first index of value (the same element) from start to stop; ValueError if none."""
    n = len(self)
    stop = n if stop is None else stop
    for i in range(*slice(start, stop).indices(n)):
        if i >= len(self):  # an element's __eq__ shortened the list
            break
        if self[i] is value or self[i] == value:
            return i
    raise ValueError(f"{value!r} is not in the list")


def _count(self, value):
    """How many times value (the same element) stands in the list."""
    return sum(1 for element in self if element is value or element == value)


def _remove(self, value):
    """Removes the first occurrence of value; its view keeps a copy, outside the book."""
    del self[self.index(value)]


def _sequences(*classes):
    import collections.abc
    for cls in classes:
        cls.index, cls.count, cls.remove = _index, _count, _remove
        collections.abc.Sequence.register(cls)
)";

}  // namespace

PYBIND11_MODULE(mybook, m) {
  m.doc() =
      "Course books: load plain and encrypted book files, walk and edit their tree in "
      "place, save, dump, export to and build from dicts, encrypt, check.";
  m.attr("__version__") = MYBOOK_VERSION_STRING;

  // Has to run before the lookup of _sequences further down. Since the globals are the module's
  // dict, the new classes also take their __module__ from the module's __name__.
  py::exec(kErrors, m.attr("__dict__"));

  // pybind11 asks its registered translators in turn. An exception that matches neither catch
  // clause leaves this lambda again, and pybind11 hands it to the next translator, so other C++
  // errors keep their usual mapping.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // Rethrowing a null exception_ptr is undefined behaviour, hence the test.
      if (p) std::rethrow_exception(p);
    } catch (const mybook::python::GoneError& e) {
      PyErr_SetString(PyExc_IndexError, e.what());
    } catch (const mybook::python::BusyError& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
  });

  // The class object is made first and passed by reference, because its members come from several
  // places: the record fields, the book's own methods and the table each add theirs to the same
  // Python type.
  mybook::python::BookClass book(
      m, "Book",
      "A book: its header fields, its lessons and its image. Every object it hands out "
      "(lessons, sentences, lists, references) keeps it alive and edits it in place.");
  mybook::python::AddRecordClasses(m, book);
  mybook::python::AddBook(m, book);
  mybook::python::AddTable(book);
  // Needs AddRecordClasses to have run, as m.attr raises AttributeError for a class that is not
  // there yet. Registering with collections.abc.Sequence makes isinstance true but brings no
  // methods along, which is why index and count are set by hand. Paragraph is among them because
  // it is itself a list of sentences.
  m.attr("_sequences")(m.attr("LessonList"), m.attr("DialogList"),
                       m.attr("ReadingArticleList"), m.attr("ParagraphList"),
                       m.attr("SentenceList"), m.attr("Paragraph"));
}
