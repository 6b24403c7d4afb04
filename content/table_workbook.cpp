// The workbook: written with libxlsxwriter in its constant-memory mode (a
// row at a time, strings inline), after a first walk that fits the column
// widths; read with minizip over the bytes in memory and expat, one part
// at a time as it unpacks, so that what is held is the shared strings and
// one row. Each part may unpack to a bounded size, which scales with the
// book, so that no zip bomb makes the read run on. A cell that is the
// book's text with its line ends made LF and its tabs dropped, as
// LibreOffice saves every text, is the book's text unchanged.
#include <xlsxwriter.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <minizip/unzip.h>

#include "content/book_error.h"
#include "content/spreadsheet_changes.h"
#include "content/table_formats.h"
#include "content/table_rows.h"
#include "content/xml_reader.h"
#include "image/byte_order.h"

namespace mybook::content {

namespace {

constexpr std::size_t kMaxCellCharacters = 32767;  // what a spreadsheet cell holds
constexpr std::uint32_t kMaxSheetRows = 1048576;
constexpr double kMaxWidth = 60;
constexpr const char* kSheetName = "Texts";

// The width a spreadsheet gives `text`'s longest line, in characters: a
// wide (East Asian) one counts two.
double DisplayWidth(std::string_view text) {
  double widest = 0;
  double line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (text[i] == '\n') {
      widest = std::max(widest, line);
      line = 0;
    } else if ((b & 0xC0) != 0x80) {
      line += b >= 0xE1 ? 2 : 1;  // from U+1000 on: CJK and the like
    }
  }
  return std::max(widest, line);
}

std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// "F12" for the 0-based row and column.
std::string CellName(std::size_t row, std::size_t column) {
  std::string letters;
  for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(row + 1);
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// `text` with the underscore of every "_xHHHH_" in it written as _x005F_,
// so that a reader does not take the text for an escaped character, and
// U+FFFE and U+FFFF, which XML cannot hold, escaped (the library escapes
// the control characters itself).
const std::string& EscapeForSheet(const std::string& text, std::string* scratch) {
  if (text.find("_x") == std::string::npos && text.find("\xEF\xBF") == std::string::npos) {
    return text;
  }
  scratch->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && IsHex(text[i + 2]) &&
        IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_') {
      scratch->append("_x005F_");
    } else if (text.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < text.size() &&
               (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      scratch->append(text[i + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_");
      i += 2;
    } else {
      scratch->push_back(text[i]);
    }
  }
  return *scratch;
}

class Workbook {
 public:
  // `zip64` for a sheet that may pass the 4 GB a plain zip entry holds.
  Workbook(const std::string& path, bool zip64) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = zip64 ? LXW_TRUE : LXW_FALSE;
    book_ = workbook_new_opt(path.c_str(), &options);
    if (!book_) throw BookError("the workbook cannot be made");
    sheet_ = workbook_add_worksheet(book_, kSheetName);
  }
  ~Workbook() {
    if (book_) workbook_close(book_);
  }

  lxw_workbook* book() { return book_; }
  lxw_worksheet* sheet() { return sheet_; }

  void Close() {
    const lxw_error error = workbook_close(book_);
    book_ = nullptr;
    if (error != LXW_NO_ERROR) {
      throw BookError(std::string("the workbook cannot be written: ") + lxw_strerror(error));
    }
  }

 private:
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
};

}  // namespace

void WriteTableWorkbook(const tagBookInfo& book, const unsigned char* image,
                        std::uint32_t length, const std::string& path) {
  const std::vector<TableRow> rows = TableRows(book);
  if (rows.size() + 1 > kMaxSheetRows) {
    throw BookError("the book has " + std::to_string(rows.size()) +
                    " rows, more than a sheet holds; use XLIFF or PO");
  }
  const std::vector<std::string>& header = TableHeader();
  TableTexts texts(image, length);
  std::vector<double> widths(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) widths[c] = DisplayWidth(header[c]) + 2;

  // The sheet's XML runs to about four times the book's bytes.
  Workbook workbook(path, length > (512u << 20));
  lxw_workbook* wb = workbook.book();
  lxw_worksheet* sheet = workbook.sheet();
  // Every cell is text ("@"), so that no program reads a number, a date or
  // a formula into it; the place columns and the header are shaded and
  // locked, the texts unlocked and wrapped where they pass the widest
  // column.
  lxw_format* heading = workbook_add_format(wb);
  format_set_bold(heading);
  format_set_num_format(heading, "@");
  format_set_bg_color(heading, 0xD9D9D9);
  format_set_bottom(heading, LXW_BORDER_THIN);
  lxw_format* place = workbook_add_format(wb);
  format_set_num_format(place, "@");
  format_set_bg_color(place, 0xEFEFEF);
  format_set_font_color(place, 0x595959);
  lxw_format* text = workbook_add_format(wb);
  format_set_num_format(text, "@");
  format_set_unlocked(text);
  format_set_text_wrap(text);
  format_set_align(text, LXW_ALIGN_VERTICAL_TOP);

  worksheet_freeze_panes(sheet, 1, kPlaceColumns);
  lxw_protection protection = {};
  protection.format_columns = 1;
  protection.format_rows = 1;
  worksheet_protect(sheet, nullptr, &protection);

  std::string scratch;
  auto put = [&](std::size_t r, std::size_t c, const std::string& value, lxw_format* format) {
    const lxw_error error =
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                               EscapeForSheet(value, &scratch).c_str(), format);
    if (error != LXW_NO_ERROR) {
      throw BookError(CellName(r, c) + ": " + lxw_strerror(error));
    }
  };
  // Empty cells are left out: their column gives them its format. The
  // widths are fitted as the rows go and set at the end, which the library
  // writes ahead of the rows.
  for (std::size_t c = 0; c < header.size(); ++c) put(0, c, header[c], heading);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < kPlaceColumns; ++c) {
      const std::string& value = rows[r].place[c];
      if (value.empty()) continue;
      widths[c] = std::max(widths[c], DisplayWidth(value) + 1);
      put(r + 1, c, value, place);
    }
    for (std::size_t c = 0; c < kTableTexts; ++c) {
      const std::string& value = texts.Of(rows[r], c);
      if (value.empty()) continue;
      if (value.size() > kMaxCellCharacters && Characters(value) > kMaxCellCharacters) {
        throw BookError("the " + header[kPlaceColumns + c] + " text of " + PlaceId(rows[r]) +
                        " is longer than a spreadsheet cell holds (32767 characters); use "
                        "XLIFF or PO");
      }
      widths[kPlaceColumns + c] =
          std::max(widths[kPlaceColumns + c], std::min(kMaxWidth, DisplayWidth(value) + 1));
      put(r + 1, kPlaceColumns + c, value, text);
    }
  }
  for (std::size_t c = 0; c < header.size(); ++c) {
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c],
                         c < kPlaceColumns ? place : text);
  }
  workbook.Close();
}

namespace {

// ---- The zip, from memory ---------------------------------------------------

struct MemoryFile {
  const unsigned char* data;
  std::uint64_t size;
  std::uint64_t at = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  const std::uint64_t n = std::min<std::uint64_t>(size, f->size - f->at);
  std::memcpy(buf, f->data + f->at, static_cast<std::size_t>(n));
  f->at += n;
  return static_cast<uLong>(n);
}
uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->at;
}
long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<MemoryFile*>(stream);
  std::uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = f->at;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = f->size;
  if (offset > f->size - base) return -1;
  f->at = base + offset;
  return 0;
}
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

class Zip {
 public:
  Zip(std::string_view bytes, std::uint64_t part_limit)
      : file_{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
        part_limit_(part_limit) {
    zlib_filefunc64_def functions = {OpenMemory, ReadMemory, WriteMemory, TellMemory,
                                     SeekMemory, CloseMemory, ErrorMemory, &file_};
    zip_ = unzOpen2_64("", &functions);
    if (!zip_) throw BookError("the file is not a workbook (no zip archive)");
  }
  ~Zip() { unzClose(zip_); }

  bool Has(const std::string& name) { return unzLocateFile(zip_, name.c_str(), 2) == UNZ_OK; }

  // Feeds the part `name` to `handler` as it unpacks.
  void Read(const std::string& name, XmlHandler* handler) {
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK) {
      throw BookError("the file is not a workbook (it has no " + name + ")");
    }
    if (unzOpenCurrentFile(zip_) != UNZ_OK) {
      throw BookError("the workbook's " + name + " cannot be unpacked");
    }
    // Unpacked straight into the parser's buffer.
    XmlStream xml(handler);
    constexpr unsigned kPiece = 1u << 18;
    std::uint64_t total = 0;
    try {
      for (;;) {
        char* room = xml.Room(kPiece);
        if (!room) throw std::bad_alloc();
        const int n = unzReadCurrentFile(zip_, room, kPiece);
        if (n < 0) throw BookError("the workbook's " + name + " is damaged");
        total += static_cast<std::uint64_t>(n);
        if (total > part_limit_) {
          throw BookError("the workbook's " + name + " unpacks to more than " +
                          std::to_string(part_limit_) + " bytes, far more than this book's texts");
        }
        xml.FeedRoom(static_cast<std::size_t>(n), n == 0);
        if (n == 0) break;
      }
    } catch (...) {
      unzCloseCurrentFile(zip_);
      throw;
    }
    if (unzCloseCurrentFile(zip_) != UNZ_OK) {
      throw BookError("the workbook's " + name + " is damaged (its checksum does not match)");
    }
  }

 private:
  MemoryFile file_;
  std::uint64_t part_limit_;
  unzFile zip_ = nullptr;
};

// ---- The parts --------------------------------------------------------------

// Text in SpreadsheetML: _xHHHH_ stands for the UTF-16 unit HHHH (the
// way control characters are written), _x005F_ for the underscore.
void AppendDecoded(std::string_view text, std::string* out) {
  auto hex = [](char c) -> int {
    if (!IsHex(c)) return -1;
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t mark = text.find("_x", i);
    if (mark == std::string_view::npos || mark + 7 > text.size()) break;
    int unit = 0;
    bool ok = text[mark + 6] == '_';
    for (std::size_t k = 2; ok && k < 6; ++k) {
      const int h = hex(text[mark + k]);
      ok = h >= 0;
      unit = unit * 16 + h;
    }
    if (!ok) {
      out->append(text.substr(i, mark + 2 - i));
      i = mark + 2;
      continue;
    }
    out->append(text.substr(i, mark - i));
    if (unit < 0x80) {
      out->push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
      out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {  // a lone surrogate gives bytes that are not UTF-8: refused later
      out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
    i = mark + 7;
  }
  out->append(text.substr(i));
}

// The text of a string item (<si>, <is>): its <t> elements, a run's or its
// own, joined; phonetic runs (<rPh>) left out.
class StringItem {
 public:
  void Start(std::string_view name) {
    if (name == "rPh") ++phonetic_;
    if (name == "t" && !phonetic_) in_text_ = true;
  }
  void End(std::string_view name) {
    if (name == "rPh") --phonetic_;
    if (name == "t") {
      if (in_text_) AppendDecoded(raw_, &text_);
      raw_.clear();
      in_text_ = false;
    }
  }
  void Text(std::string_view text) {
    if (in_text_) raw_.append(text);
  }
  std::string Take() {
    std::string t = std::move(text_);
    text_.clear();
    return t;
  }
  std::size_t size() const { return text_.size() + raw_.size(); }

 private:
  int phonetic_ = 0;
  bool in_text_ = false;
  std::string raw_;
  std::string text_;
};

// xl/workbook.xml: the relationship id of the first sheet.
class WorkbookPart : public XmlHandler {
 public:
  void Start(std::string_view name, const XmlAttributes& a) override {
    if (name != "sheet" || !first_sheet_.empty()) return;
    const char* id = a.Get("id");
    if (id) first_sheet_ = id;
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}
  std::string first_sheet_;
};

// xl/_rels/workbook.xml.rels: the parts the sheet and the shared strings
// stand in.
class Relationships : public XmlHandler {
 public:
  explicit Relationships(std::string sheet_id) : sheet_id_(std::move(sheet_id)) {}
  void Start(std::string_view name, const XmlAttributes& a) override {
    if (name != "Relationship") return;
    const char* id = a.Get("Id");
    const char* type = a.Get("Type");
    const char* target = a.Get("Target");
    if (!id || !type || !target) return;
    const std::string_view t(type);
    if (id == sheet_id_) sheet_ = PartName(target);
    if (t.size() >= 14 && t.substr(t.size() - 14) == "/sharedStrings") strings_ = PartName(target);
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}

  // A target is relative to xl/, or absolute from the package's root.
  static std::string PartName(std::string_view target) {
    if (!target.empty() && target[0] == '/') return std::string(target.substr(1));
    return "xl/" + std::string(target);
  }

  std::string sheet_id_;
  std::string sheet_;
  std::string strings_;
};

class SharedStrings : public XmlHandler {
 public:
  explicit SharedStrings(std::uint64_t limit) : limit_(limit) {}
  void Start(std::string_view name, const XmlAttributes&) override {
    if (name == "si") in_item_ = true;
    if (in_item_) item_.Start(name);
  }
  void End(std::string_view name) override {
    if (!in_item_) return;
    item_.End(name);
    if (name == "si") {
      strings_.push_back(item_.Take());
      in_item_ = false;
    }
  }
  void Text(std::string_view text) override {
    if (!in_item_) return;
    item_.Text(text);
    held_ += text.size();
    if (held_ > limit_) {
      throw BookError("the workbook's shared strings hold far more than this book's texts");
    }
  }
  std::vector<std::string> strings_;

 private:
  std::uint64_t limit_;
  std::uint64_t held_ = 0;
  bool in_item_ = false;
  StringItem item_;
};

// One cell as read: its text, and whether it is a string a person typed.
struct ReadCell {
  std::string text;
  const char* kind = nullptr;  // null for a string; else "a number", "a formula", ...
  bool present = false;
};

// The sheet, a row at a time, each row handed to the rows of the book.
class Sheet : public XmlHandler {
 public:
  Sheet(TableEdits* edits, const std::vector<std::string>* strings, std::uint64_t limit)
      : edits_(edits), strings_(strings), limit_(limit), cells_(TableHeader().size()) {}

  void Start(std::string_view name, const XmlAttributes& a) override {
    if (name == "row") {
      const char* r = a.Get("r");
      row_ = r ? ParseNumber(r, "row") : row_ + 1;
      next_column_ = 0;
      for (ReadCell& cell : cells_) cell = ReadCell{};
      extra_.clear();
    } else if (name == "c") {
      const char* r = a.Get("r");
      column_ = r ? ColumnOf(r) : next_column_;
      next_column_ = column_ + 1;
      const char* t = a.Get("t");
      type_ = t ? t : "n";
      value_.clear();
      item_text_.clear();
      formula_ = false;
      in_value_ = false;
      in_inline_ = false;
    } else if (name == "v") {
      in_value_ = true;
    } else if (name == "f") {
      formula_ = true;
    } else if (name == "is") {
      in_inline_ = true;
    }
    if (in_inline_) item_.Start(name);
  }

  void End(std::string_view name) override {
    if (in_inline_) item_.End(name);
    if (name == "v") {
      in_value_ = false;
    } else if (name == "is") {
      in_inline_ = false;
      item_text_ = item_.Take();
    } else if (name == "c") {
      EndCell();
    } else if (name == "row") {
      EndRow();
    }
  }

  void Text(std::string_view text) override {
    held_ += text.size();
    if (held_ > limit_) throw BookError(Here() + ": the row holds far more than a book's texts");
    if (in_value_) value_.append(text);
    if (in_inline_) item_.Text(text);
  }

  // After the whole sheet: the rows the sheet lacks.
  void Finish() {
    if (!header_seen_) throw BookError("cell A1: the sheet has no header");
    const std::size_t missing = edits_->rows().size() - next_;
    if (missing) {
      throw BookError("row " + std::to_string(next_ + 2) + ": the sheet ends before the book: " +
                      std::to_string(missing) + " rows are missing");
    }
  }

 private:
  std::string Here() const { return "cell " + CellName(row_ - 1, column_); }

  std::size_t ParseNumber(const char* text, const char* what) {
    std::size_t n = 0;
    for (const char* p = text; *p; ++p) {
      if (*p < '0' || *p > '9' || n > kMaxSheetRows) {
        throw BookError(std::string("the workbook's sheet has a bad ") + what + " number");
      }
      n = n * 10 + static_cast<std::size_t>(*p - '0');
    }
    if (n == 0) throw BookError(std::string("the workbook's sheet has a bad ") + what + " number");
    return n;
  }

  std::size_t ColumnOf(const char* ref) {
    std::size_t c = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
      c = c * 26 + static_cast<std::size_t>(*p - 'A' + 1);
      if (c > 16384) break;
    }
    if (c == 0 || c > 16384) throw BookError("the workbook's sheet has a bad cell name");
    return c - 1;
  }

  void EndCell() {
    ReadCell cell;
    cell.present = true;
    if (type_ == "s") {
      std::size_t index = 0;
      bool ok = !value_.empty();
      for (const char ch : value_) {
        ok = ok && ch >= '0' && ch <= '9' && index < strings_->size();
        if (ok) index = index * 10 + static_cast<std::size_t>(ch - '0');
      }
      if (!ok || index >= strings_->size()) {
        throw BookError(Here() + ": the cell names a shared string the workbook lacks");
      }
      cell.text = (*strings_)[index];
    } else if (type_ == "inlineStr") {
      cell.text = std::move(item_text_);
    } else if (type_ == "str") {
      AppendDecoded(value_, &cell.text);
    } else {
      cell.text = value_;
      cell.kind = type_ == "b" ? "a boolean" : type_ == "e" ? "an error" : "a number";
    }
    if (formula_) cell.kind = "a formula";
    if (column_ < cells_.size()) {
      cells_[column_] = std::move(cell);
    } else if (!cell.text.empty()) {
      extra_ = Here();
    }
  }

  void EndRow() {
    held_ = 0;
    bool empty = extra_.empty();
    for (const ReadCell& cell : cells_) empty = empty && cell.text.empty();
    if (empty) return;  // a row of formatting alone
    const std::vector<std::string>& header = TableHeader();
    if (!header_seen_) {
      if (row_ != 1) throw BookError("cell A1: the sheet's first row must be its header");
      for (std::size_t c = 0; c < header.size(); ++c) {
        if (cells_[c].text != header[c]) {
          throw BookError("cell " + CellName(0, c) + ": the header must be " + header[c] + " here");
        }
      }
      if (!extra_.empty()) throw BookError(extra_ + ": the header has a column too many");
      header_seen_ = true;
      return;
    }
    const std::vector<TableRow>& rows = edits_->rows();
    if (next_ >= rows.size()) {
      throw BookError("row " + std::to_string(row_) + ": the sheet goes on past the book's last row");
    }
    if (row_ != next_ + 2) {
      throw BookError("row " + std::to_string(next_ + 2) +
                      ": the row is missing; the sheet's rows are the book's and cannot change");
    }
    const TableRow& book_row = rows[next_];
    for (std::size_t c = 0; c < kPlaceColumns; ++c) {
      if (cells_[c].text == book_row.place[c]) continue;
      throw BookError("cell " + CellName(row_ - 1, c) + ": " + kPlaceNames[c] + " must be \"" +
                      book_row.place[c] + "\" here, as in the book; the sheet's rows, places "
                      "and ids are the book's and cannot change");
    }
    if (!extra_.empty()) throw BookError(extra_ + ": the row has a cell past its last column");
    for (std::size_t c = 0; c < kTableTexts; ++c) {
      const ReadCell& cell = cells_[kPlaceColumns + c];
      const std::string& shown = edits_->Shown(next_, c);
      if (cell.text == shown || SameButForLineEndsAndTabs(shown, cell.text)) continue;
      const std::string where = "cell " + CellName(row_ - 1, kPlaceColumns + c);
      if (cell.kind) {
        throw BookError(where + ": the cell holds " + cell.kind + " where a text belongs; give "
                        "the text itself in a cell formatted as text");
      }
      edits_->Set(next_, c, cell.text, where);
    }
    ++next_;
  }

  TableEdits* edits_;
  const std::vector<std::string>* strings_;
  std::uint64_t limit_;
  std::uint64_t held_ = 0;
  std::vector<ReadCell> cells_;
  std::string extra_;  // a cell past the columns, with text
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t next_column_ = 0;  // a cell without its name stands here
  std::string type_;
  std::string value_;
  std::string item_text_;
  bool formula_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  StringItem item_;
  bool header_seen_ = false;
  std::size_t next_ = 0;  // the book's next row
};

}  // namespace

std::vector<TableChange> ReadTableWorkbook(const tagBookInfo& book, const unsigned char* image,
                                              std::uint32_t length, std::string_view xlsx) {
  // The texts of a translated book may well outgrow its own; no workbook
  // of it needs a part past this.
  const std::uint64_t limit = 64 * std::uint64_t{length} + (64u << 20);
  Zip zip(xlsx, limit);
  WorkbookPart workbook;
  zip.Read("xl/workbook.xml", &workbook);
  if (workbook.first_sheet_.empty()) throw BookError("the workbook has no sheet");
  Relationships relationships(workbook.first_sheet_);
  zip.Read("xl/_rels/workbook.xml.rels", &relationships);
  if (relationships.sheet_.empty()) throw BookError("the workbook's first sheet is not in it");
  SharedStrings strings(limit);
  if (!relationships.strings_.empty() && zip.Has(relationships.strings_)) {
    zip.Read(relationships.strings_, &strings);
  }
  TableEdits edits(book, image, length);
  Sheet sheet(&edits, &strings.strings_, limit);
  zip.Read(relationships.sheet_, &sheet);
  sheet.Finish();
  return edits.Take();
}

}  // namespace mybook::content
