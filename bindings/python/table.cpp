// Book.export_table and Book.apply_table: the translators' files of
// content/table_formats.h, the format from the path's suffix. Apply sets
// the file's texts through the book's own editor, as one step, as setting
// a text does. Files are written as save writes a book: into a temporary
// beside the target that replaces it once written.
#include "bindings/python/table.h"

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "bindings/python/text.h"
#include "content/book_error.h"
#include "content/table_formats.h"
#include "content/text_table.h"
#include "document/book_edits.h"
#include "document/document.h"
#include "document/table_apply.h"
#include "platform/output_stream.h"

namespace mybook::python {

namespace {

// Holds a whole table in memory, so the target path is not touched until the table is complete.
// The CSV and XLIFF writers fill it through Put; the other formats are assigned to bytes_ from a
// scratch file.
class Bytes final : public ByteSink {
 public:
  void Put(const unsigned char* bytes, std::size_t n) override {
    bytes_.insert(bytes_.end(), bytes, bytes + n);
  }
  std::vector<unsigned char> bytes_;
};

// An unknown suffix raises ValueError and a known format left out of this build raises BookError,
// so callers go on only with a format they can use.
content::TableFormat FormatOf(const BookPath& path) {
  content::TableFormat format;
  if (!content::TableFormatOfName(path.native, &format)) {
    throw py::value_error("the table's name must end in .csv, .xlsx, .xlf, .xliff or .po");
  }
  if (!content::TableFormatBuiltIn(format)) {
    ThrowBookError(std::string("this build has no ") + content::TableFormatName(format) +
                   " support; use .csv");
  }
  return format;
}

// A scratch file for the libraries that write and read files alone,
// removed with its directory when done.
class Scratch {
 public:
  // The directory is newly made for each Scratch, so the fixed name "table" inside it cannot clash
  // with another export.
  Scratch() : dir_(py::module_::import("tempfile").attr("TemporaryDirectory")()) {
    path_ = dir_.attr("name").cast<std::string>() + "/table";
  }
  ~Scratch() {
    // A destructor that lets an exception out ends the process, so a failed cleanup is dropped and
    // the directory may stay behind.
    try {
      dir_.attr("cleanup")();
    } catch (py::error_already_set&) {
    }
  }
  const std::string& path() const { return path_; }

 private:
  // Keeps the directory alive: Python deletes it once the TemporaryDirectory object is released,
  // and path_ would then lead nowhere.
  py::object dir_;
  std::string path_;
};

// Opening through Python means a missing or unreadable file raises Python's own OSError, which the
// callers' BookError handlers let through unchanged.
std::vector<unsigned char> ReadFile(const std::string& path) {
  const py::object file = py::module_::import("builtins").attr("open")(path, "rb");
  const py::bytes data = file.attr("read")();
  file.attr("close")();
  const std::string text = data;
  return std::vector<unsigned char>(text.begin(), text.end());
}

void ExportTable(BookNode& node, const py::object& path) {
  const BookPath p = ToBookPath(path);
  const content::TableFormat format = FormatOf(p);
  BookState& s = *node.state();
  const tagBookInfo& tree = *s.tree();
  Bytes out;
  try {
    if (format == content::TableFormat::kCsv) {
      content::WriteTextTable(tree, s.image, s.length, &out);
    } else if (format == content::TableFormat::kXliff) {
      content::WriteTableXliff(tree, s.image, s.length, {}, &out);
    } else {
      const Scratch scratch;
      if (format == content::TableFormat::kWorkbook) {
        content::WriteTableWorkbook(tree, s.image, s.length, scratch.path());
      } else {
        content::WriteTablePo(tree, s.image, s.length, {}, scratch.path());
      }
      // Must stay inside this block, since scratch removes its file at the closing brace.
      out.bytes_ = ReadFile(scratch.path());
    }
  } catch (const content::BookError& e) {
    ThrowBookError(e.what());
  }
  // Cleared so that a failed open is not reported with a code left over from an earlier call.
  errno = 0;
  const std::unique_ptr<OutputStream> stream = OutputStream::OpenTemporaryFor(p.units.c_str());
  if (!stream) ThrowOsError(errno, p.shown);
  stream->Write(out.bytes_.data(), out.bytes_.size());
  if (!stream->Commit()) ThrowOsError(errno, p.shown);
}

void ApplyTable(BookNode& node, const py::object& path) {
  const BookPath p = ToBookPath(path);
  const content::TableFormat format = FormatOf(p);
  BookState& s = *node.state();
  s.CheckImageFree();
  const tagBookInfo& tree = *s.tree();
  std::vector<content::TableChange> changes;
  const std::string shown = py::str(p.shown);
  try {
    if (format == content::TableFormat::kPo) {
      // The PO reader takes the path and opens the file itself; the other formats are parsed from
      // bytes read here.
      changes = content::ReadTablePo(tree, s.image, s.length, p.native);
    } else {
      const std::vector<unsigned char> bytes = ReadFile(p.native);
      // Only a view into bytes, so it must not be used after this block.
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      changes = content::ReadTableBytes(format, tree, s.image, s.length, text);
    }
  } catch (const content::BookError& e) {
    ThrowBookError(shown + ": " + e.what());
  }
  std::string where;
  // The file has been parsed in full by now, so one that cannot be read raises before the editor
  // is touched.
  const Status applied = ApplyTableChanges(changes, &s.Editor(), &where);
  // Comes before the status check, so it runs after a refused apply as well as a successful one.
  s.TakeImage();
  // The message reads path, place, reason: for a.csv it starts "a.csv: ", then where, then the
  // status text.
  if (!applied.ok()) ThrowBookError(shown + ": " + where + ": " + applied.message());
}

}  // namespace

void AddTable(BookClass& book) {
  book.def("export_table", &ExportTable, py::arg("path"),
           "Writes the book's texts for translators to path, in the format its name ends in: "
           ".xlsx (a workbook), .xlf or .xliff (XLIFF 1.2), .po (PO) or .csv. Raises BookError "
           "for a book that format cannot hold.");
  book.def("apply_table", &ApplyTable, py::arg("path"),
           "Takes the texts of the edited file at path (its format from its name) into this "
           "book, all or none. Raises BookError, naming the place in the file, for a row or "
           "unit that does not fit this book, which is then as it was.");
}

}  // namespace mybook::python
