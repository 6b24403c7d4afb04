// The table's rows come from one walk of the tree (Rows), which export and
// apply share: each row holds its place and, for each text column, the
// string reference or title it shows. Export prints the rows; apply reads
// the CSV and holds it against the same rows, one by one.
#include "content/text_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include <utf8.h>

#include "content/book_error.h"
#include "content/csv.h"
#include "content/image_strings.h"
#include "content/text_codec.h"
#include "image/book_builder.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/record_fields.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"

namespace mybook::content {

namespace {

// The name of `member` in its record's field list.
template <class Record, class T>
const char* NameOf(T Record::*member) {
  // Stays null when no field matches, and a null section name would then reach a std::string in
  // AddSentences, so a member passed here has to be in its record's field list.
  const char* name = nullptr;
  std::apply(
      [&](const auto&... field) {
        // The type test comes first because member pointers of different types cannot be compared.
        // The type alone is not enough: KeySentences and FreeDialog are both lists of sentences,
        // and the member pointer tells them apart.
        auto match = [&](const auto& f) {
          if constexpr (std::is_same_v<typename std::decay_t<decltype(f)>::Type, T>) {
            if (f.member == member) name = f.name;
          }
        };
        (match(field), ...);
      },
      FieldList<Record>::kFields);
  return name;
}

// The text columns: the sentence's string references, in record order.
constexpr std::size_t kTexts = 5;
// Indexes into the text columns, counted from 0. Behind the five place columns, they are fields 5
// and 7 of a CSV record.
constexpr std::size_t kEnglishColumn = 0;
constexpr std::size_t kChineseColumn = 2;

// Walks an empty sentence for its field names alone. The order of this walk numbers the text
// columns, and CellText::Ref and the write in ApplyTextTable count by the same order.
std::vector<const char*> TextColumnNames() {
  std::vector<const char*> names;
  const tagSentenceBinary sentence;
  ForEachNamedStringRef(sentence, [&](const char* name, const StringRef&) {
    names.push_back(name);
  });
  return names;
}

// The values index both Row::place and kPlaceNames; kPlaceColumns stands last and so is their
// count, 5.
enum PlaceColumn { kLesson, kSection, kGroup, kParagraph, kSentence, kPlaceColumns };
constexpr const char* kPlaceNames[kPlaceColumns] = {"Lesson", "Section", "Group",
                                                     "Paragraph", "Sentence"};

// One text cell: a title, or (with none) the row's sentence's reference of
// the cell's column, or nothing.
struct Cell {
  // Must point to a full array of kMyBookTitleUnits units, since that many are copied from and to
  // it whatever the title's length.
  const MyBookChar* title = nullptr;
};

// A row has either a sentence or titles, never both. Places that do not apply to it stay empty
// strings.
struct Row {
  std::string place[kPlaceColumns];
  Cell cells[kTexts];
  const tagSentenceBinary* sentence = nullptr;
};

// The rows of `book`, in image order; pointers into `book`.
class Rows {
 public:
  // The book must outlive the rows, and its lists must not grow or shrink meanwhile, or the
  // pointers to titles and sentences would dangle.
  explicit Rows(const tagBookInfo& book) {
    Row head;
    head.place[kSection] = "Book";
    head.cells[kEnglishColumn].title = book.BookName;
    rows_.push_back(head);
    for (const tagLessonInfo& lesson : book.Lessons) AddLesson(lesson);
  }

  std::vector<Row>& rows() { return rows_; }

 private:
  // The order of these calls is the order of the table. Apply matches records to rows by position,
  // so changing it would make tables exported earlier fail.
  void AddLesson(const tagLessonInfo& lesson) {
    const std::string id = std::to_string(lesson.LessonId);
    Row row;
    row.place[kLesson] = id;
    row.place[kSection] = "Lesson";
    row.cells[kEnglishColumn].title = lesson.LessonEn;
    row.cells[kChineseColumn].title = lesson.LessonCn;
    rows_.push_back(row);
    AddSentences(lesson.KeySentences, id, NameOf(&tagLessonInfo::KeySentences), "", "");
    for (const tagDialogInfo& dialog : lesson.Dialogs) {
      AddSentences(dialog.Sentences, id, NameOf(&tagLessonInfo::Dialogs),
                   std::to_string(dialog.DialogId), "");
    }
    AddSentences(lesson.FreeDialog, id, NameOf(&tagLessonInfo::FreeDialog), "", "");
    const char* reading = NameOf(&tagLessonInfo::ReadingArticles);
    for (const tagReadingArticleInfo& article : lesson.ReadingArticles) {
      const std::string group = std::to_string(article.ReadingArticleId);
      Row title;
      title.place[kLesson] = id;
      title.place[kSection] = reading;
      title.place[kGroup] = group;
      title.cells[kEnglishColumn].title = article.ReadingTitleEn;
      rows_.push_back(title);
      // Paragraphs are numbered by position. One without sentences gives no row but keeps its
      // number, so the table may go from paragraph 1 to 3.
      for (std::size_t p = 0; p < article.Paragraphs.size(); ++p) {
        AddSentences(article.Paragraphs[p], id, reading, group, std::to_string(p + 1));
      }
    }
  }

  void AddSentences(const std::vector<tagSentenceBinary>& list, const std::string& lesson,
                    const char* section, const std::string& group,
                    const std::string& paragraph) {
    for (const tagSentenceBinary& s : list) {
      Row row;
      row.place[kLesson] = lesson;
      row.place[kSection] = section;
      row.place[kGroup] = group;
      row.place[kParagraph] = paragraph;
      std::int32_t id = 0;
      // The id's four bytes are read as a signed 32-bit number, so four FF bytes print as -1.
      std::memcpy(&id, &s.SentenceId, sizeof id);
      row.place[kSentence] = std::to_string(id);
      row.sentence = &s;
      rows_.push_back(row);
    }
  }

  std::vector<Row> rows_;
};

// The text of a cell as the table shows it.
class CellText {
 public:
  CellText(const unsigned char* image, std::uint32_t length) : image_(image), length_(length) {}

  // The cell's text into `text`; `units` receives its code units. Both are
  // the caller's, so that their room is made once.
  void Of(const Cell& cell, const tagSentenceBinary* sentence, std::size_t column,
          std::u16string* units, std::string* text) {
    // Cleared before anything else because the buffers are reused: a cell with neither title nor
    // sentence must come out empty, not with the previous cell's text.
    units->clear();
    text->clear();
    if (cell.title) {
      MyBookChar title[kMyBookTitleUnits];
      std::memcpy(title, cell.title, sizeof title);
      *units = TitleText(title);
    } else if (sentence) {
      // The offset is counted from the start of the image, not of the pool.
      const StringRef ref = Ref(*sentence, column);
      AppendUnits(FindImageString(image_, length_, ref.Offset), units);
    } else {
      return;
    }
    AppendShown(*units, Controls::kAsIs, text);
  }

  static StringRef Ref(const tagSentenceBinary& s, std::size_t column) {
    // The counter moves on at every reference, matched or not. A column past the last one leaves
    // `found` as it was default-made.
    StringRef found;
    std::size_t i = 0;
    ForEachNamedStringRef(s, [&](const char*, const StringRef& ref) {
      if (i++ == column) found = ref;
    });
    return found;
  }

 private:
  const unsigned char* image_;
  std::uint32_t length_;
};

// A sentence has text in each text column, even where that text is empty; a title row has it just
// where a title is set, such as the English column of the book's row.
bool HasText(const Row& row, std::size_t column) {
  return row.sentence || row.cells[column].title;
}

std::string Where(const CsvPosition& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

// True for what a spreadsheet program makes of a text it takes for a
// formula or a number: =A1, '007, 1.5E+10.
bool LooksConverted(const std::string& text) {
  if (!text.empty() && (text[0] == '=' || text[0] == '\'')) return true;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Remembers where the digits start, to tell a bare sign from a number. In 1.5E+10 the mantissa
  // ends at index 3, the exponent starts at 5 and the text ends at 7, so it matches.
  const std::size_t digits = i;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
  // A plain number such as 12.5 ends here without an exponent and is accepted as text.
  if (i == digits || i >= text.size() || (text[i] != 'E' && text[i] != 'e')) return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t exponent = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // Needs at least one exponent digit and nothing behind it: 1E and 1E5x are ordinary texts.
  return i == text.size() && i > exponent;
}

// The text names must number kTexts: apply checks a row's cell count against this list, then
// indexes kTexts fields behind the places.
std::vector<std::string> HeaderNames() {
  std::vector<std::string> names(kPlaceNames, kPlaceNames + kPlaceColumns);
  for (const char* name : TextColumnNames()) names.emplace_back(name);
  return names;
}

}  // namespace

void WriteTextTable(const tagBookInfo& book, const unsigned char* image,
                    std::uint32_t length, ByteSink* out) {
  Rows rows(book);
  CellText cells(image, length);
  std::string text = "\xEF\xBB\xBF";
  std::u16string units;
  std::string cell;
  auto flush = [&](bool last) {
    // Called after whole rows, so a piece handed to the sink is at least 64 KiB, plus what the row
    // ran over, except for the last.
    if (text.size() < (1u << 16) && !last) return;
    out->Put(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    text.clear();
  };
  const std::vector<std::string> header = HeaderNames();
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i) text.push_back(',');
    AppendCsvField(header[i], &text);
  }
  text.append("\r\n");
  for (const Row& row : rows.rows()) {
    for (std::size_t i = 0; i < kPlaceColumns; ++i) {
      if (i) text.push_back(',');
      AppendCsvField(row.place[i], &text);
    }
    for (std::size_t c = 0; c < kTexts; ++c) {
      text.push_back(',');
      cells.Of(row.cells[c], row.sentence, c, &units, &cell);
      AppendCsvField(cell, &text);
    }
    text.append("\r\n");
    flush(false);
  }
  flush(true);
}

std::vector<unsigned char> ApplyTextTable(const tagBookInfo& book, const unsigned char* image,
                                          std::uint32_t length, std::string_view csv) {
  const std::vector<CsvRecord> records = ReadCsv(csv);
  const std::vector<std::string> header = HeaderNames();
  if (records.empty()) throw BookError("line 1, column 1: the table is empty");
  const CsvRecord& head = records[0];
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i >= head.fields.size() || head.fields[i].text != header[i]) {
      // A missing column has no position of its own, so the header record's is reported.
      const CsvPosition at = i < head.fields.size() ? head.fields[i].at : head.at;
      throw BookError(Where(at) + ": the header must be " + header[i] + " here");
    }
  }
  if (head.fields.size() > header.size()) {
    throw BookError(Where(head.fields[header.size()].at) + ": the header has a column too many");
  }

  // The rows point into this copy, which is ours to change: the casts below
  // write through them.
  tagBookInfo tree = book;
  Rows walk(tree);
  std::vector<Row>& rows = walk.rows();
  CellText cells(image, length);
  // The image grows behind its end by the new texts, each added once.
  std::vector<unsigned char> grown(image, image + length);
  std::unordered_map<std::u16string, std::uint32_t> added;
  std::u16string units;
  std::u16string wanted;
  std::string shown;

  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Record 0 is the header, so row r stands in record r + 1. With 10 rows and 8 records the
    // check fails at r = 7 and reports 3 missing rows.
    if (r + 1 >= records.size()) {
      const CsvPosition at = records.back().at;
      throw BookError("line " + std::to_string(at.line + 1) +
                      ", column 1: the table ends before the book: " + std::to_string(rows.size() - r) +
                      " rows are missing");
    }
    const CsvRecord& record = records[r + 1];
    Row& row = rows[r];
    // Must come before the loops below, which index the fields without checking.
    if (record.fields.size() != header.size()) {
      throw BookError(Where(record.at) + ": the row has " + std::to_string(record.fields.size()) +
                      " cells, not " + std::to_string(header.size()));
    }
    for (std::size_t i = 0; i < kPlaceColumns; ++i) {
      // Compared as text, not as numbers: 01 does not match the id 1.
      if (record.fields[i].text == row.place[i]) continue;
      throw BookError(Where(record.fields[i].at) + ": " + kPlaceNames[i] + " must be \"" +
                      row.place[i] + "\" here, as in the book; the table's rows, places and "
                      "ids are the book's and cannot change");
    }
    for (std::size_t c = 0; c < kTexts; ++c) {
      const CsvField& field = record.fields[kPlaceColumns + c];
      // Gives the cell as export wrote it. It reads the original image, which stays valid because
      // a cell's reference is changed only after this comparison.
      cells.Of(row.cells[c], row.sentence, c, &units, &shown);
      if (field.text == shown) continue;  // unchanged: its bytes stay
      // An empty cell in a column without text has already matched above, so what fails here is
      // text typed into it.
      if (!HasText(row, c)) {
        throw BookError(Where(field.at) + ": this row has no " + header[kPlaceColumns + c] +
                        " text");
      }
      // Since unchanged cells never get here, a book text that itself starts with = passes as long
      // as nobody edits it.
      if (LooksConverted(field.text)) {
        throw BookError(Where(field.at) + ": \"" + EscapeControls(field.text) +
                        "\" looks like what a spreadsheet program made of the text (a formula, "
                        "a quote mark in front, or a number in scientific notation); give it as "
                        "text");
      }
      wanted.clear();
      utf8::utf8to16(field.text.begin(), field.text.end(), std::back_inserter(wanted));
      // A NUL ends a stored text, so whatever followed it would be lost on reading.
      if (wanted.find(u'\0') != std::u16string::npos) {
        throw BookError(Where(field.at) + ": the text holds a NUL");
      }
      if (row.cells[c].title) {
        // The limit counts UTF-16 units, so a character outside the basic plane takes two. A title
        // that fills the array is stored without a NUL behind it.
        if (wanted.size() > kMyBookTitleUnits) {
          throw BookError(Where(field.at) + ": a title holds at most 100 code units, this one " +
                          std::to_string(wanted.size()));
        }
        // Zero-filled, so that a shorter title leaves nothing of the old one behind it.
        MyBookChar title[kMyBookTitleUnits] = {};
        std::copy(wanted.begin(), wanted.end(), title);
        std::memcpy(const_cast<MyBookChar*>(row.cells[c].title), title, sizeof title);
        continue;
      }
      // Equal new texts share one copy: the second cell finds the offset that the first one
      // stored.
      auto [it, fresh] = added.try_emplace(wanted, 0);
      if (fresh) {
        // Two bytes a unit and two for the closing NUL: a text of 3 units takes 8. The check comes
        // before the offset is narrowed to 32 bits, which relies on the file limit fitting there.
        if (grown.size() + 2 * (wanted.size() + 1) > kMaxBookFileSize) {
          throw BookError(Where(field.at) + ": the texts are too large for a book");
        }
        // The end of the image before the text is added. In a 1000-byte image the first new text
        // starts at 1000 and, if it takes 8 bytes, the next at 1008.
        it->second = static_cast<std::uint32_t>(grown.size());
        for (const char16_t unit : wanted) {
          unsigned char b[2];
          StoreLE16(b, unit);
          grown.insert(grown.end(), b, b + 2);
        }
        grown.insert(grown.end(), 2, 0);
      }
      // Counts references as CellText::Ref does; both walks must visit them in the same order, or
      // the text would land in another column. Other sentences that share the old string keep it,
      // as just this reference moves.
      std::size_t i = 0;
      const std::uint32_t offset = it->second;
      VisitFieldsOfType<StringRef>(*const_cast<tagSentenceBinary*>(row.sentence),
                                   [&](const char*, StringRef& ref) {
        if (i++ == c) ref.Offset = offset;
      });
    }
  }
  // The loop used records 0 to rows.size(), so the next index is the first surplus record: with 3
  // rows, records[4].
  if (records.size() > rows.size() + 1) {
    throw BookError(Where(records[rows.size() + 1].at) +
                    ": the table goes on past the book's last row");
  }
  // The record region of the changed tree, the same size as before (no list
  // changed), then the pool as it was and the new texts behind it.
  const auto region = static_cast<std::size_t>(RecordRegionSize(tree));
  // The tree's records take the place of the bytes cut off in front. As these are equally long,
  // the old offsets and the new ones, all counted from the image's start, still hold.
  return EncodeBookImage(tree, std::vector<unsigned char>(grown.begin() + region, grown.end()));
}

}  // namespace mybook::content
