// XLIFF 1.2, written by hand with every character escaped that XML would
// otherwise change on reading (& < > " and the line ends and tabs, which a
// reader normalizes), and read back with expat. A text holding a character
// XML 1.0 cannot hold at all (most C0 controls, U+FFFE, U+FFFF) is refused
// on export: no XLIFF can carry it.
#include <string>

#include "content/book_error.h"
#include "content/image_strings.h"
#include "content/table_formats.h"
#include "content/table_rows.h"
#include "content/text_codec.h"
#include "content/xml_reader.h"
#include "image/image_layout.h"

namespace mybook::content {

namespace {

constexpr const char* kXliffNamespace = "urn:oasis:names:tc:xliff:document:1.2";

// Appends `text` escaped for element content and attribute values alike.
// Returns false for a character XML cannot hold.
bool AppendEscaped(std::string_view text, std::string* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out->append("&amp;"); continue;
      case '<': out->append("&lt;"); continue;
      case '>': out->append("&gt;"); continue;
      case '"': out->append("&quot;"); continue;
      case '\t': out->append("&#9;"); continue;
      case '\n': out->append("&#10;"); continue;
      case '\r': out->append("&#13;"); continue;
      default: break;
    }
    if (c < 0x20) return false;
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      return false;
    }
    out->push_back(text[i]);
  }
  return true;
}

class XliffWriter {
 public:
  explicit XliffWriter(ByteSink* out) : out_(out) {}

  void Escaped(std::string_view text, const TableRow& row) {
    if (!AppendEscaped(text, &buffer_)) {
      throw BookError("a text of " + PlaceId(row) + " holds a character which XML "
                      "cannot hold (a control character, U+FFFE or U+FFFF); use the workbook or CSV for this book");
    }
  }
  void Raw(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= (1u << 16)) Flush();
  }
  void Flush() {
    out_->Put(reinterpret_cast<const unsigned char*>(buffer_.data()), buffer_.size());
    buffer_.clear();
  }

 private:
  ByteSink* out_;
  std::string buffer_;
};

}  // namespace

void WriteTableXliff(const tagBookInfo& book, const unsigned char* image, std::uint32_t length,
                     const TableLanguages& languages, ByteSink* out) {
  const std::vector<TableRow> rows = TableRows(book);
  TableTexts texts(image, length);
  XliffWriter x(out);
  TableRow head = rows.front();
  x.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\" xmlns=\"");
  x.Raw(kXliffNamespace);
  x.Raw("\">\n<file original=\"");
  std::string name = texts.Of(head, kEnglishColumn);
  if (name.empty()) name = "book";
  x.Escaped(name, head);
  x.Raw("\" datatype=\"plaintext\" source-language=\"");
  x.Escaped(languages.source, head);
  x.Raw("\" target-language=\"");
  x.Escaped(languages.target, head);
  x.Raw("\">\n<body>\n");
  std::string source;
  std::vector<RowNote> notes;
  for (const TableRow& row : rows) {
    const std::size_t target = TargetColumn(row);
    // A unit with a translation is approved, so that tools do not take the
    // book's own text for a draft.
    const std::string translation = texts.Of(row, target);
    x.Raw("<trans-unit id=\"");
    x.Escaped(PlaceId(row), row);
    x.Raw(translation.empty() ? "\" xml:space=\"preserve\">\n<source>"
                              : "\" xml:space=\"preserve\" approved=\"yes\">\n<source>");
    source = texts.Of(row, kEnglishColumn);
    x.Escaped(source, row);
    x.Raw("</source>\n");
    if (!translation.empty()) {
      x.Raw("<target>");
      x.Escaped(translation, row);
      x.Raw("</target>\n");
    }
    RowNotes(book, row, &texts, &notes);
    for (const RowNote& note : notes) {
      x.Raw("<note from=\"");
      x.Escaped(note.name, row);
      x.Raw("\" annotates=\"source\">");
      x.Escaped(note.text, row);
      x.Raw("</note>\n");
    }
    x.Raw("</trans-unit>\n");
  }
  x.Raw("</body>\n</file>\n</xliff>\n");
  x.Flush();
}

namespace {

// The trans-units in document order, each held against the book's row at
// its position; the target of the unit itself (not of an alt-trans) with
// the text of its inline elements, native codes left out.
class XliffReader : public XmlHandler {
 public:
  XliffReader(TableEdits* edits, XmlStream* stream) : edits_(edits), stream_(stream) {}

  void Start(std::string_view name, const XmlAttributes& a) override {
    if (!unit_) {
      if (name == "xliff") saw_xliff_ = true;
      if (name != "trans-unit") return;
      const char* id = a.Get("id");
      const char* restype = a.Get("restype");
      unit_ = true;
      depth_ = 0;
      id_ = id ? id : "";
      header_ = restype && std::string_view(restype) == "x-gettext-domain-header";
      context_.clear();
      unit_at_ = stream_->Where();
      has_target_ = false;
      target_.clear();
      return;
    }
    ++depth_;
    const char* type = name == "context" ? a.Get("context-type") : nullptr;
    if (depth_ == 1 && name == "target") {
      in_target_ = true;
      has_target_ = true;
      target_at_ = stream_->Where();
    } else if (in_target_ && (name == "ph" || name == "bpt" || name == "ept" || name == "it")) {
      ++native_;
    } else if (depth_ == 1 && (name == "alt-trans" || name == "seg-source")) {
      ++skipped_;
    } else if (depth_ == 2 && type &&
               (std::string_view(type) == "sourcefile" ||
                std::string_view(type) == "x-gettext-msgctxt")) {
      in_context_ = true;
      context_.emplace_back();
    }
  }

  void End(std::string_view name) override {
    if (!unit_) return;
    if (depth_ == 0) {  // </trans-unit>
      unit_ = false;
      if (!header_) EndUnit();
      return;
    }
    if (in_target_ && (name == "ph" || name == "bpt" || name == "ept" || name == "it")) --native_;
    if (depth_ == 1 && name == "target") in_target_ = false;
    if (depth_ == 1 && (name == "alt-trans" || name == "seg-source")) --skipped_;
    if (depth_ == 2 && name == "context") in_context_ = false;
    --depth_;
  }

  // A unit is the book's next when its id is the place, or, as in the
  // XLIFF that po2xliff makes of the PO (ids by count), its context names
  // the place.
  void EndUnit() {
    const std::vector<TableRow>& rows = edits_->rows();
    if (next_ >= rows.size()) {
      throw BookError(unit_at_ + ": trans-unit \"" + EscapeControls(id_) +
                      "\" goes on past the book's last unit");
    }
    const std::string wanted = PlaceId(rows[next_]);
    bool fits = id_ == wanted;
    for (const std::string& c : context_) fits = fits || c == wanted;
    if (!fits) {
      throw BookError(unit_at_ + ": the trans-unit here must have the id \"" + wanted +
                      "\", as in the book, not \"" + EscapeControls(id_) +
                      "\"; the units, their order and their ids are the book's and cannot "
                      "change");
    }
    if (has_target_ && !target_.empty()) {
      edits_->Set(next_, TargetColumn(rows[next_]), target_, target_at_);
    }
    ++next_;
  }

  void Text(std::string_view text) override {
    if (in_context_ && context_.back().size() < 256) context_.back().append(text);
    if (in_target_ && !native_ && !skipped_) {
      target_.append(text);
      if (target_.size() > kMaxBookFileSize) {
        throw BookError(target_at_ + ": the target is larger than a book");
      }
    }
  }

  void Finish() {
    if (!saw_xliff_) throw BookError("line 1, column 1: the file is not XLIFF");
    const std::size_t missing = edits_->rows().size() - next_;
    if (missing) {
      throw BookError(stream_->Where() + ": the file ends before the book: " +
                      std::to_string(missing) + " trans-units are missing, the first \"" +
                      PlaceId(edits_->rows()[next_]) + "\"");
    }
  }

 private:
  TableEdits* edits_;
  XmlStream* stream_;
  bool saw_xliff_ = false;
  bool unit_ = false;
  std::string id_;
  bool header_ = false;  // po2xliff's unit for the PO header
  std::string unit_at_;
  std::vector<std::string> context_;  // the unit's place contexts
  bool in_context_ = false;
  int depth_ = 0;  // below the trans-unit
  bool in_target_ = false;
  bool has_target_ = false;
  int native_ = 0;
  int skipped_ = 0;
  std::string target_;
  std::string target_at_;
  std::size_t next_ = 0;
};

// Forwards to the reader, which needs the stream for its positions.
class Forward : public XmlHandler {
 public:
  XmlHandler* to = nullptr;
  void Start(std::string_view n, const XmlAttributes& a) override { to->Start(n, a); }
  void End(std::string_view n) override { to->End(n); }
  void Text(std::string_view t) override { to->Text(t); }
};

}  // namespace

std::vector<TableChange> ReadTableXliff(const tagBookInfo& book, const unsigned char* image,
                                           std::uint32_t length, std::string_view xliff) {
  TableEdits edits(book, image, length);
  Forward forward;
  XmlStream stream(&forward);
  XliffReader reader(&edits, &stream);
  forward.to = &reader;
  stream.Feed(xliff.data(), xliff.size(), true);
  reader.Finish();
  return edits.Take();
}

}  // namespace mybook::content
