// Book: load, save, dump, report, export, build, encrypt, check. Files are
// read by CMyBook::Load; the binding opens a file first only to say why it
// cannot be read. Saving and the report run the library's own writer and
// stream, as BinToFile and Dump do, and raise where those stay silent. The
// GIL is let go for every step that reads or writes a whole book; the book
// is marked busy meanwhile, so that no other thread changes its tree.
#include "bindings/python/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "content/image_strings.h"
#include "content/parse_fault_text.h"
#include "content/pool_layout.h"
#include "crypto/encrypt_image.h"
#include "crypto/wipe.h"
#include "dump/book_report.h"
#include "dump/utf16_text.h"
#include "image/book_parser.h"
#include "image/book_writer.h"
#include "image/image_layout.h"
#include "image/wiping_sink.h"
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

class StreamSink final : public ByteSink {
 public:
  explicit StreamSink(OutputStream* stream) : stream_(stream) {}
  void Put(const unsigned char* bytes, std::size_t n) override { stream_->Write(bytes, n); }

 private:
  OutputStream* stream_;
};

// While it lives, the book's tree may be read without the GIL.
class Busy {
 public:
  explicit Busy(BookState* state) : state_(state) { ++state_->busy; }
  ~Busy() { --state_->busy; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  BookState* state_;
};

// ---- Refusals ----------------------------------------------------------

// Why a book was refused, as booktool says it.
struct Refusal {
  bool wrong_password = false;
  std::string message;            // the parser's words, or the reason
  std::optional<std::string> place;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint64_t> needed;
  std::string hint;               // after the message in the full text
};

py::object ShownOrNone(const py::object& shown) { return shown ? shown : py::none(); }

std::string FullText(const py::object& shown, const Refusal& r) {
  std::string text;
  if (shown) text = py::str(shown).cast<std::string>() + ": ";
  if (r.place) text += "not a book: ";
  return text + r.message + r.hint;
}

template <class T>
py::object OrNone(const std::optional<T>& v) {
  return v ? py::cast(*v) : py::none();
}

[[noreturn]] void Raise(const py::object& shown, const Refusal& r) {
  const py::module_ m = py::module_::import("mybook");
  const py::object cls = m.attr(r.wrong_password ? "WrongPasswordError" : "BookError");
  const py::object error = cls(FullText(shown, r), ShownOrNone(shown), OrNone(r.place),
                               OrNone(r.offset), OrNone(r.needed), r.message);
  PyErr_SetObject(cls.ptr(), error.ptr());
  throw py::error_already_set();
}

// The refusal of a Load that returned 0 for a file of `size` bytes.
Refusal Refused(CMyBook& book, std::uint64_t size, bool encrypted) {
  Refusal r;
  if (size == 0) {
    r.message = "the file is empty";
  } else if (size > kMaxBookFileSize) {
    r.message = "the file is longer than a book can be (" + std::to_string(kMaxBookFileSize) +
                " bytes)";
  } else if (encrypted) {
    r.wrong_password = true;
    r.message = "wrong password, or a damaged encrypted book";
  } else {
    MyBookULong length = 0;
    const unsigned char* image = book.GetBaseAddrForFriend(&length);
    tagBookInfo tree;
    ParseFault fault;
    if (ParseBookImage(image, image ? length : 0, &tree, &fault)) {
      r.message = "the book could not be loaded";
      return r;
    }
    r.message = content::DescribeParseFault(fault, length);
    r.place = content::ParseFaultPath(fault);
    r.offset = fault.offset;
    r.needed = fault.needed;
    if (size % 8 == 0) r.hint = "; the file may be encrypted: give its password";
  }
  return r;
}

// ---- Loading -----------------------------------------------------------

// A Load's result: the book, or why not.
struct Loaded {
  std::shared_ptr<BookState> state;
  std::optional<Refusal> refusal;
  int error = 0;  // errno of a file that could not be read
};

const unsigned char* PasswordBytes(const std::optional<std::string>& password) {
  return password ? reinterpret_cast<const unsigned char*>(password->c_str()) : nullptr;
}

// Runs without the GIL.
void LoadInto(Loaded* out, const MyBookChar* path, std::uint64_t size,
              const std::optional<std::string>& password) {
  out->state = std::make_shared<BookState>();
  if (!out->state->book.Load(path, password ? 1 : 0, PasswordBytes(password))) {
    out->refusal = Refused(out->state->book, size, password.has_value());
    out->state.reset();
    return;
  }
  out->state->TakeImage();
}

// A private directory with one file, removed with its file at the end.
class ScratchFile {
 public:
  // Writes `bytes`; error() is the errno of a failure.
  explicit ScratchFile(const std::vector<unsigned char>& bytes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/mybook-XXXXXX";
    if (!::mkdtemp(dir.data())) {
      error_ = errno;
      return;
    }
    dir_ = dir;
    path_ = dir + "/book";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      error_ = errno;
      return;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error_ == 0) error_ = errno;
  }
  ~ScratchFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int error() const { return error_; }
  std::u16string units() const { return std::u16string(path_.begin(), path_.end()); }

 private:
  std::string dir_, path_;
  int error_ = 0;
};

// Runs without the GIL: `bytes` through a scratch file into a CMyBook,
// which loads from paths alone.
void LoadBytes(Loaded* out, const std::vector<unsigned char>& bytes,
               const std::optional<std::string>& password) {
  const ScratchFile file(bytes);
  if (file.error() != 0) {
    out->error = file.error();
    return;
  }
  LoadInto(out, file.units().c_str(), bytes.size(), password);
}

// Runs without the GIL. A regular file goes to CMyBook::Load by its path;
// anything else (a pipe, a device) is read here and loaded as bytes.
void LoadFile(Loaded* out, const BookPath& path, const std::optional<std::string>& password) {
  const int fd = ::open(path.native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out->error = errno;
    return;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || S_ISDIR(st.st_mode)) {
    out->error = known ? EISDIR : errno;
    ::close(fd);
    return;
  }
  if (S_ISREG(st.st_mode)) {
    ::close(fd);
    LoadInto(out, path.units.c_str(), static_cast<std::uint64_t>(st.st_size), password);
    return;
  }
  std::vector<unsigned char> bytes;
  unsigned char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out->error = errno;
      ::close(fd);
      return;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  LoadBytes(out, bytes, password);
}

std::optional<std::string> OptionalPassword(const py::object& password) {
  if (password.is_none()) return std::nullopt;
  return ToPassword(password);
}

std::shared_ptr<BookNode> Finish(Loaded& loaded, const py::object& shown) {
  if (loaded.error != 0) ThrowOsError(loaded.error, shown ? shown : py::str("<scratch file>"));
  if (loaded.refusal) Raise(shown, *loaded.refusal);
  return std::make_shared<BookNode>(loaded.state);
}

std::vector<unsigned char> BufferBytes(const py::handle& data) {
  if (PyUnicode_Check(data.ptr()) || !PyObject_CheckBuffer(data.ptr())) {
    throw py::type_error(std::string("a book is bytes-like (bytes, bytearray, memoryview), not ") +
                         Py_TYPE(data.ptr())->tp_name);
  }
  const py::buffer buffer = py::reinterpret_borrow<py::buffer>(data);
  const py::buffer_info info = buffer.request();
  if (!PyBuffer_IsContiguous(info.view(), 'C')) throw py::value_error("the buffer is not contiguous");
  const auto* first = static_cast<const unsigned char*>(info.ptr);
  return std::vector<unsigned char>(first, first + info.size * info.itemsize);
}

// ---- What a book gives -------------------------------------------------

// The plain file of the book as it stands, as BinToFile writes it, into a
// sink that wipes it when it goes. Runs without the GIL.
bool BookFileBytes(BookState& s, std::unique_ptr<WipingSink>* out) {
  const tagBookInfo& tree = *s.book.GetBook();
  BookFileLayout layout;
  if (!LayOutBookFile(tree, s.image, s.length, &layout)) return false;
  *out = std::make_unique<WipingSink>(static_cast<std::size_t>(layout.region) + s.length -
                                      layout.held_end);
  WriteBookFile(tree, s.image, s.length, layout, **out);
  return true;
}

// The copy of a password wiped when it goes; the caller's own str or
// bytes object is Python's to keep.
struct WipedKey {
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
  bool fits = true;
  bool written = false;
  int error = 0;
  {
    const Busy busy(&s);
    const py::gil_scoped_release release;
    const tagBookInfo& tree = *s.book.GetBook();
    CMyBook::MyCreateDirectoryWithFileName(p.units.c_str());
    BookFileLayout layout;
    fits = LayOutBookFile(tree, s.image, s.length, &layout);
    if (fits) {
      errno = 0;
      const std::unique_ptr<OutputStream> stream = OutputStream::OpenTemporaryFor(p.units.c_str());
      if (stream) {
        StreamSink sink(stream.get());
        WriteBookFile(tree, s.image, s.length, layout, sink);
        written = stream->Commit();
      }
      if (!written) error = errno;
    }
  }
  if (!fits) TooLarge();
  if (!written) ThrowOsError(error, p.shown);
}

void WriteReport(BookState& s, ByteSink* sink) {
  Utf16Text text(sink);
  FormatBookReport(*s.book.GetBook(), s.image, s.length, &text);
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
    errno = 0;
    const std::unique_ptr<OutputStream> stream = OutputStream::Open(p.units.c_str());
    if (stream) {
      StreamSink sink(stream.get());
      WriteReport(s, &sink);
      written = stream->Commit();
    }
    if (!written) error = errno;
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
    content::WriteBookJson(*s.book.GetBook(), s.image, s.length, &sink);
  }
  const py::bytes text(reinterpret_cast<const char*>(sink.bytes().data()), sink.bytes().size());
  return py::module_::import("json").attr("loads")(text);
}

py::bytes Encrypted(BookNode& node, const py::object& password) {
  std::string key = ToPassword(password);
  const WipedKey wiped{&key};
  BookState& s = *node.state();
  std::vector<unsigned char> cipher;
  bool fits = true;
  {
    const Busy busy(&s);
    const py::gil_scoped_release release;
    std::unique_ptr<WipingSink> plain;
    fits = BookFileBytes(s, &plain);
    if (fits) {
      cipher = EncryptImage(plain->bytes(), reinterpret_cast<const unsigned char*>(key.c_str()));
    }
  }
  if (!fits) TooLarge();
  if (cipher.empty()) throw std::runtime_error("no DES cipher is available to encrypt with");
  return py::bytes(reinterpret_cast<const char*>(cipher.data()), cipher.size());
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
      LoadBytes(&loaded, image, std::nullopt);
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
  const WipedKey wiped{key ? &*key : nullptr};
  Loaded loaded;
  {
    const py::gil_scoped_release release;
    LoadFile(&loaded, p, key);
  }
  return Finish(loaded, p.shown);
}

std::shared_ptr<BookNode> Loads(const py::object& data, const py::object& password) {
  const std::vector<unsigned char> bytes = BufferBytes(data);
  std::optional<std::string> key = OptionalPassword(password);
  const WipedKey wiped{key ? &*key : nullptr};
  Loaded loaded;
  {
    const py::gil_scoped_release release;
    LoadBytes(&loaded, bytes, key);
  }
  return Finish(loaded, py::object());
}

py::list Check(const py::object& path, const py::object& password) {
  const BookPath p = ToBookPath(path);
  std::optional<std::string> key = OptionalPassword(password);
  const WipedKey wiped{key ? &*key : nullptr};
  Loaded loaded;
  std::vector<std::string> problems;
  {
    const py::gil_scoped_release release;
    LoadFile(&loaded, p, key);
    if (loaded.state) {
      const BookState& s = *loaded.state;
      problems = content::FindStringProblems(*s.book.GetBook(), s.image, s.length);
    }
  }
  if (loaded.error != 0) ThrowOsError(loaded.error, p.shown);
  const py::object fault = py::module_::import("mybook").attr("Fault");
  py::list faults;
  if (loaded.refusal) {
    const Refusal& r = *loaded.refusal;
    faults.append(fault(OrNone(r.place), r.message, OrNone(r.offset), OrNone(r.needed)));
  }
  for (const std::string& problem : problems) {
    const std::size_t colon = problem.find(": ");
    faults.append(fault(problem.substr(0, colon), problem.substr(colon + 2), py::none(), py::none()));
  }
  return faults;
}

// The image, read-only, held alive by the memoryview.
struct ImageBuffer {
  std::shared_ptr<BookState> state;
};

}  // namespace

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
        "Reads the book file at path (str, bytes or os.PathLike), plain, or encrypted "
        "with password (str, taken as UTF-8, or bytes). Raises OSError (FileNotFoundError, "
        "PermissionError, ...) when the file cannot be read, BookError when it holds no "
        "book, WrongPasswordError when it does not decrypt to one.");
  m.def("loads", &Loads, py::arg("data"), py::arg("password") = py::none(),
        "Reads a book from the bytes of its file (bytes, bytearray, memoryview), as load() "
        "does. The library loads from files: the bytes pass through a private scratch file, "
        "as given (an encrypted book's stay encrypted).");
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
