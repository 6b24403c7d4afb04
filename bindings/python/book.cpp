// Book: load, save, dump, report, export, build, encrypt, check. A book is
// opened, checked and saved by the book core, which also says why one does
// not open; the binding only raises what the core says. The report runs the
// library's own writer and stream, as Dump does, and raises where it stays
// silent. The
// GIL is let go for every step that reads or writes a whole book; the book
// is marked busy meanwhile, so that no other thread changes its tree.
#include "bindings/python/book.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings/python/records.h"
#include "bindings/python/text.h"
#include "content/book_error.h"
#include "content/book_json.h"
#include "content/pool_layout.h"
#include "crypto/wipe.h"
#include "document/document_access.h"
#include "document/save_rule.h"
#include "dump/book_report.h"
#include "dump/utf16_text.h"
#include "image/image_layout.h"
#include "platform/input_file.h"
#include "platform/output_stream.h"

namespace mybook::python {

namespace {

// ---- Sinks -------------------------------------------------------------

class MemorySink final : public ByteSink {
 public:
  void Put(const unsigned char* bytes, std::size_t n) override {
    bytes_.insert(bytes_.end(), bytes, bytes + n);
  }
  std::vector<unsigned char>& bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// While it lives, the book's tree may be read without the GIL.
class Busy {
 public:
  // A plain counter rather than a flag, so two threads may each hold the book busy at once.
  // Callers declare Busy before gil_scoped_release; destruction runs in reverse, so the GIL is
  // back before the count goes down and both changes happen under it.
  explicit Busy(BookState* state) : state_(state) { ++state_->busy; }
  ~Busy() { --state_->busy; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  BookState* state_;
};

// ---- Refusals ----------------------------------------------------------

// Why a book was refused, in the core's words.
struct Refusal {
  bool wrong_password = false;
  std::string message;            // the fault's description, or the reason
  std::string full;               // the core's whole message, when it differs
  // Refused sets place, offset and needed only for a parse fault; for the other reasons they stay
  // empty and reach Python as None. A set place also makes FullText add "not a book: ".
  std::optional<std::string> place;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint64_t> needed;
  std::string hint;               // after the message in the full text
};

// A null py::object stands for "no path", as with bytes and documents; it must become None before
// it can be passed as a Python argument.
py::object ShownOrNone(const py::object& shown) { return shown ? shown : py::none(); }

std::string FullText(const py::object& shown, const Refusal& r) {
  std::string text;
  if (shown) text = py::str(shown).cast<std::string>() + ": ";
  return text + (r.full.empty() ? r.message : r.full) + r.hint;
}

template <class T>
py::object OrNone(const std::optional<T>& v) {
  return v ? py::cast(*v) : py::none();
}

// Needs the GIL, since it imports the module and builds the exception object. The arguments are
// positional and must keep the order of BookError.__init__ in module.cpp: text, path, place,
// offset, needed, message. The message goes without the hint, which stands only in the full text.
[[noreturn]] void Raise(const py::object& shown, const Refusal& r) {
  const py::module_ m = py::module_::import("mybook");
  const py::object cls = m.attr(r.wrong_password ? "WrongPasswordError" : "BookError");
  const py::object error = cls(FullText(shown, r), ShownOrNone(shown), OrNone(r.place),
                               OrNone(r.offset), OrNone(r.needed), r.message);
  PyErr_SetObject(cls.ptr(), error.ptr());
  throw py::error_already_set();
}

// ---- Loading -----------------------------------------------------------

// An open's result: the book, or why not.
struct Loaded {
  std::shared_ptr<BookState> state;
  std::optional<Refusal> refusal;
  int error = 0;  // the system's error of a file that could not be read
};

// The core's status of a book it did not open, as this module raises it:
// the system's failures as OSError, the rest as BookError in the core's
// words, with `password=` after a hint that the book may be encrypted.
void Refuse(Loaded* out, const Status& status) {
  const bool book_fault = status.code() == StatusCode::kDamaged ||
                          status.code() == StatusCode::kPassword ||
                          status.code() == StatusCode::kTooLarge;
  if (!book_fault) {
    out->error = status.system_error() != 0 ? status.system_error() : EIO;
    return;
  }
  Refusal r;
  r.wrong_password = status.code() == StatusCode::kPassword;
  r.message = status.message();
  if (status.has_fault() && status.code() == StatusCode::kDamaged) {
    const BookFault& fault = status.fault();
    r.place = fault.place;
    r.offset = fault.offset;
    r.needed = fault.needed;
    if (fault.looks_like_json) {
      r.hint = ": build a book from it with mybook.build()";
    } else {
      r.message = fault.description;
      r.full = status.message();
      if (fault.may_be_encrypted) r.hint = ": give its password";
    }
  }
  out->refusal = std::move(r);
}

// Runs without the GIL: `open` into a new state.
template <class Open>
void OpenInto(Loaded* out, Open&& open) {
  auto state = std::make_shared<BookState>();
  const Status status = open(&state->doc);
  if (!status.ok()) {
    Refuse(out, status);
    return;
  }
  state->TakeImage();
  out->state = std::move(state);
}

const char* KeyOf(const std::optional<std::string>& password) {
  return password ? password->c_str() : nullptr;
}

std::size_t KeySize(const std::optional<std::string>& password) {
  return password ? password->size() : 0;
}

// Runs without the GIL: a book from the `size` bytes of its file.
void LoadBytes(Loaded* out, const void* bytes, std::size_t size,
               const std::optional<std::string>& password) {
  OpenInto(out, [&](Document* doc) {
    return OpenBookBytes(bytes, size, KeyOf(password), KeySize(password), doc);
  });
}

// Runs without the GIL: a regular file by its size, a pipe to its end, up
// to the book's bound; a directory or a device is refused.
void LoadFile(Loaded* out, const BookPath& path, const std::optional<std::string>& password) {
  OpenInto(out, [&](Document* doc) {
    return OpenBookFile(path.units.c_str(), KeyOf(password), KeySize(password), doc);
  });
}

// None alone means a plain book. An empty str or bytes is still a given password and goes to
// ToPassword.
std::optional<std::string> OptionalPassword(const py::object& password) {
  if (password.is_none()) return std::nullopt;
  return ToPassword(password);
}

std::shared_ptr<BookNode> Finish(Loaded& loaded, const py::object& shown) {
  if (loaded.error != 0) ThrowOsError(loaded.error, shown ? shown : py::str("<bytes>"));
  if (loaded.refusal) Raise(shown, *loaded.refusal);
  return std::make_shared<BookNode>(loaded.state);
}

// The caller's bytes, read where they are: the exported buffer cannot be
// resized or freed while `info` lives.
py::buffer_info BufferBytes(const py::handle& data) {
  if (PyUnicode_Check(data.ptr()) || !PyObject_CheckBuffer(data.ptr())) {
    throw py::type_error(std::string("a book is bytes-like (bytes, bytearray, memoryview), not ") +
                         Py_TYPE(data.ptr())->tp_name);
  }
  const py::buffer buffer = py::reinterpret_borrow<py::buffer>(data);
  py::buffer_info info = buffer.request();
  if (!PyBuffer_IsContiguous(info.view(), 'C')) throw py::value_error("the buffer is not contiguous");
  return info;
}

// ---- What a book gives -------------------------------------------------

// The copy of a password wiped when it goes; the caller's own str or
// bytes object is Python's to keep.
struct WipedKey {
  // Points at the caller's string, which must be declared before this object so that it is still
  // alive when the destructor wipes it. The data pointer is taken only then, not at construction.
  std::string* key;  // null: none
  ~WipedKey() {
    if (key) Wipe(key->data(), key->size());
  }
};

[[noreturn]] void TooLarge() {
  throw py::value_error("the saved book would be longer than a book file can be (" +
                        std::to_string(kMaxBookFileSize) + " bytes)");
}

void Save(BookNode& node, const py::object& path) {
  const BookPath p = ToBookPath(path);
  BookState& s = *node.state();
  Status saved;
  {
    const Busy busy(&s);
    const py::gil_scoped_release release;
    saved = SaveBookImage(*s.tree(), s.image, s.length, p.units.c_str());
  }
  if (saved.code() == StatusCode::kTooLarge && saved.system_error() == 0) TooLarge();
  if (!saved.ok()) ThrowOsError(saved.system_error(), p.shown);
}

void WriteReport(BookState& s, ByteSink* sink) {
  Utf16Text text(sink);
  FormatBookReport(*s.tree(), s.image, s.length, &text);
  text.Drain();
}

void Dump(BookNode& node, const py::object& path) {
  const BookPath p = ToBookPath(path);
  BookState& s = *node.state();
  bool written = false;
  int error = 0;
  {
    const Busy busy(&s);
    const py::gil_scoped_release release;
    ClearSystemError();
    const std::unique_ptr<OutputStream> stream = OutputStream::Open(p.units.c_str());
    if (stream) {
      StreamSink sink(stream.get());
      WriteReport(s, &sink);
      written = stream->Commit();
    }
    if (!written) error = stream ? stream->error() : CurrentSystemError();
  }
  if (!written) ThrowOsError(error, p.shown);
}

py::str Report(BookNode& node) {
  BookState& s = *node.state();
  MemorySink sink;
  {
    const Busy busy(&s);
    const py::gil_scoped_release release;
    WriteReport(s, &sink);
  }
  // -1 fixes little-endian, so the bytes 41 00 give "A" whatever the machine, and a leading byte
  // order mark would be kept as a character. "surrogatepass" lets unpaired surrogates in a book's
  // text through instead of raising.
  int order = -1;
  PyObject* text = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(sink.bytes().data()),
                                         static_cast<Py_ssize_t>(sink.bytes().size()),
                                         "surrogatepass", &order);
  if (!text) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

py::object ToDict(BookNode& node) {
  BookState& s = *node.state();
  MemorySink sink;
  {
    const Busy busy(&s);
    const py::gil_scoped_release release;
    content::WriteBookJson(*s.tree(), s.image, s.length, &sink);
  }
  const py::bytes text(reinterpret_cast<const char*>(sink.bytes().data()), sink.bytes().size());
  return py::module_::import("json").attr("loads")(text);
}

py::bytes Encrypted(BookNode& node, const py::object& password) {
  std::string key = ToPassword(password);
  const WipedKey wiped{&key};
  BookState& s = *node.state();
  MemorySink cipher;
  Status written;
  {
    const Busy busy(&s);
    const py::gil_scoped_release release;
    SaveOptions options;
    options.cipher = SaveOptions::Cipher::kEncrypted;
    options.password = key.c_str();
    options.password_size = key.size();
    written = WriteBook(s.doc, &cipher, options);
  }
  if (written.code() == StatusCode::kTooLarge) TooLarge();
  if (!written.ok()) throw std::runtime_error(written.message());
  return py::bytes(reinterpret_cast<const char*>(cipher.bytes().data()), cipher.bytes().size());
}

// The JSON text of a build's argument: a str or bytes as it is, anything
// else through json.dumps (texts that are not valid UTF-16 go as lists of
// code units, as to_dict() gives them).
std::string JsonText(const py::object& document) {
  if (PyBytes_Check(document.ptr())) return document.cast<std::string>();
  // A str's lone surrogates go on as their three bytes, which the parser
  // refuses as it refuses them in bytes: a BookError either way.
  if (PyUnicode_Check(document.ptr())) {
    PyObject* bytes = PyUnicode_AsEncodedString(document.ptr(), "utf-8", "surrogatepass");
    if (!bytes) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(bytes).cast<std::string>();
  }
  const py::object dumps = py::module_::import("json").attr("dumps");
  return dumps(document, py::arg("allow_nan") = false).cast<std::string>();
}

std::shared_ptr<BookNode> Build(const py::object& document) {
  const std::string text = JsonText(document);
  Loaded loaded;
  std::optional<std::string> fault;
  {
    const py::gil_scoped_release release;
    try {
      content::ImportedBook book;
      content::ImportBook(text.data(), text.size(), &book);
      const std::vector<unsigned char> image = content::LayOutBook(&book.tree, &book.strings);
      LoadBytes(&loaded, image.data(), image.size(), std::nullopt);
    } catch (const content::BookError& e) {
      fault = e.what();
    }
  }
  if (fault) {
    Refusal r;
    r.message = *fault;
    Raise(py::object(), r);
  }
  return Finish(loaded, py::object());
}

std::shared_ptr<BookNode> Load(const py::object& path, const py::object& password) {
  const BookPath p = ToBookPath(path);
  std::optional<std::string> key = OptionalPassword(password);
  // Points into `key`, or is null when no password was given. It also wipes when Finish raises,
  // since unwinding runs its destructor.
  const WipedKey wiped{key ? &*key : nullptr};
  Loaded loaded;
  {
    const py::gil_scoped_release release;
    LoadFile(&loaded, p, key);
  }
  return Finish(loaded, p.shown);
}

std::shared_ptr<BookNode> Loads(const py::object& data, const py::object& password) {
  const py::buffer_info bytes = BufferBytes(data);
  std::optional<std::string> key = OptionalPassword(password);
  const WipedKey wiped{key ? &*key : nullptr};
  Loaded loaded;
  {
    const py::gil_scoped_release release;
    LoadBytes(&loaded, bytes.ptr, static_cast<std::size_t>(bytes.size * bytes.itemsize), key);
  }
  return Finish(loaded, py::object());
}

py::list Check(const py::object& path, const py::object& password) {
  const BookPath p = ToBookPath(path);
  std::optional<std::string> key = OptionalPassword(password);
  const WipedKey wiped{key ? &*key : nullptr};
  Loaded loaded;
  std::vector<Problem> problems;
  {
    const py::gil_scoped_release release;
    LoadFile(&loaded, p, key);
    if (loaded.state) problems = CheckBook(loaded.state->doc);
  }
  if (loaded.error != 0) ThrowOsError(loaded.error, p.shown);
  const py::object fault = py::module_::import("mybook").attr("Fault");
  py::list faults;
  if (loaded.refusal) {
    const Refusal& r = *loaded.refusal;
    faults.append(fault(OrNone(r.place), r.message, OrNone(r.offset), OrNone(r.needed)));
  }
  for (const Problem& problem : problems) {
    faults.append(fault(problem.place, problem.text, py::none(), py::none()));
  }
  return faults;
}

// The image, read-only, held alive by the memoryview.
struct ImageBuffer {
  std::shared_ptr<BookState> state;
  std::shared_ptr<char> export_token = state->image_exports;
};

}  // namespace

void BookState::GiveImage() {
  MemorySink sink;
  const Status written = WriteBook(doc, &sink);
  if (!written.ok()) ThrowBookError(written.message());
  DocumentAccess::Image(doc) = std::move(sink.bytes());
  TakeImage();
}

void AddBook(py::module_& m, BookClass& book) {
  py::class_<ImageBuffer>(m, "_Image", py::buffer_protocol(),
                          "The bytes of a book's image, behind Book.image.")
      .def_buffer([](ImageBuffer& self) {
        static unsigned char none = 0;
        unsigned char* data = self.state->image ? const_cast<unsigned char*>(self.state->image) : &none;
        return py::buffer_info(data, 1, py::format_descriptor<unsigned char>::format(), 1,
                               {static_cast<py::ssize_t>(self.state->length)}, {1},
                               /*readonly=*/true);
      });

  book.def(py::init([] {
             auto state = std::make_shared<BookState>();
             state->TakeImage();
             return std::make_shared<BookNode>(state);
           }),
           "An empty book: a header of zeros, no lessons, no image.");
  book.def_property_readonly(
      "image",
      [](BookNode& self) {
        return py::memoryview(py::cast(ImageBuffer{self.state()}));
      },
      "memoryview: the book's image, read-only: the decoded bytes of the file it was "
      "loaded from, which every text offset counts into.");
  book.def("__repr__", [](BookNode& self) { return RecordRepr(self); });
  book.def("save", &Save, py::arg("path"),
           "Saves the book as a plain book file, as the library does: the record region "
           "from the tree, the image's string pool kept (moved behind a longer region). "
           "Creates the directories the path names, and replaces an existing file only "
           "once the new one is complete. Raises OSError when the file cannot be written.");
  book.def(
      "compact",
      [](BookNode& self) {
        BookState& state = *self.state();
        self.CheckNotBusy();
        state.CheckImageFree();
        const Status compacted = state.Editor().Compact();
        state.TakeImage();
        if (compacted.code() == StatusCode::kNoMemory) throw std::bad_alloc();
        if (!compacted.ok()) ThrowBookError(compacted.message());
      },
      "Lays the image's string pool out anew, as build lays a fresh book's: each string "
      "some sentence refers to, once, right behind the records, and nothing else (the "
      "texts that edits replaced go). Every text reads as before; the offsets change. "
      "Raises BufferError while a memoryview of image lives.");
  // Undo and redo may change any list: the views taken before leave the
  // tree first, with copies of their records, so that none stands for
  // another afterwards.
  auto replay = [](BookNode& self, bool forward) {
    self.CheckNotBusy();
    BookState& state = *self.state();
    const bool can = forward ? state.CanRedo() : state.CanUndo();
    if (!can) throw py::index_error(forward ? "there is nothing to redo" : "there is nothing to undo");
    BookEditor& editor = state.Editor();
    self.DetachAllChildren();
    const Status done = forward ? editor.Redo() : editor.Undo();
    state.TakeImage();
    if (done.code() == StatusCode::kNoMemory) throw std::bad_alloc();
    if (!done.ok()) throw std::runtime_error(done.message());
  };
  book.def(
      "undo", [replay](BookNode& self) { replay(self, false); },
      "Takes back the newest edit of the history: a text, number, title or role set, an "
      "add() or a move(). Raises IndexError when there is none. Views of lessons, "
      "sentences and the rest taken before leave the book with copies: take them again "
      "from the book.");
  book.def(
      "redo", [replay](BookNode& self) { replay(self, true); },
      "Makes the edit undone last again; IndexError when there is none. Views taken "
      "before leave the book, as for undo().");
  book.def_property_readonly(
      "can_undo", [](BookNode& self) { return self.state()->CanUndo(); },
      "bool: whether undo() has an edit to take back. The history holds the edits since "
      "the book was loaded, compacted, or last changed other than through its history: "
      "copies of elements put into or taken out of its lists (append, insert, extend, "
      "slices, del, pop, clear) and references set by offset (*_ref) make it forget.");
  book.def_property_readonly(
      "can_redo", [](BookNode& self) { return self.state()->CanRedo(); },
      "bool: whether redo() has an edit to make again; an edit after an undo forgets it.");
  book.def("dump", &Dump, py::arg("path"),
           "Writes the book's text report (UTF-16LE, CR LF line ends), as the library's "
           "Dump does. Raises OSError when the file cannot be written.");
  book.def("report", &Report,
           "The book's text report as str, with its CR LF line ends: what dump() writes.");
  book.def("to_dict", &ToDict,
           "The book as a dict of the structure booktool's JSON export writes: each field "
           "under its record name, each reference with its Offset, Extra and Text.");
  book.def("encrypted", &Encrypted, py::arg("password"),
           "The bytes of the book, as save() would write it, encrypted with the password "
           "(str, taken as UTF-8, or bytes): an encrypted book file.");

  m.def("load", &Load, py::arg("path"), py::arg("password") = py::none(),
        "Reads the book file at path (str, bytes or os.PathLike; a regular file, or a pipe "
        "read to its end up to a book's largest size), plain, or encrypted "
        "with password (str, taken as UTF-8, or bytes). Raises OSError (FileNotFoundError, "
        "PermissionError, ...) when the file cannot be read, BookError when it holds no "
        "book, WrongPasswordError when it does not decrypt to one.");
  m.def("loads", &Loads, py::arg("data"), py::arg("password") = py::none(),
        "Reads a book from the bytes of its file (bytes, bytearray, memoryview), as load() "
        "does, straight from memory.");
  m.def("build", &Build, py::arg("document"),
        "Makes a book from a dict of the structure to_dict() gives (or its JSON text, str "
        "or bytes): the same bytes booktool build makes of that JSON. Raises BookError "
        "naming the place of the first fault.");
  m.def("check", &Check, py::arg("path"), py::arg("password") = py::none(),
        "The faults booktool check reports for the book file at path, as a list of Fault "
        "(empty for a sound book): a book that does not parse, a wrong password, texts "
        "whose offsets lie outside the image or whose NUL is missing. Raises OSError when "
        "the file cannot be read.");
}

}  // namespace mybook::python
