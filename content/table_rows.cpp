// The rows come from one walk of the tree, which every export and apply
// shares; the edits go into a copy of the tree and behind the image.
#include "content/table_rows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include <utf8.h>

#include "content/book_error.h"
#include "content/image_strings.h"
#include "content/text_codec.h"
#include "image/image_layout.h"
#include "image/record_fields.h"
#include "image/sentence_walk.h"

namespace mybook::content {

// Flattens the book's tree into rows, names each row's place, reads its texts and collects the
// edits made to them. RowWalk fixes the order of the rows, TableTexts::Of turns a row and column
// into UTF-8, and TableEdits::Set compares a new text with that before it records a change.
// Sentence rows point into the book, so the book must outlive them and its lists must not be
// resized meanwhile. These names are indexed by PlaceColumn and must keep its order.
const char* const kPlaceNames[kPlaceColumns] = {"Lesson", "Section", "Group", "Paragraph",
                                                "Sentence"};

namespace {

// The name of `member` in its record's field list.
template <class Record, class T>
const char* NameOf(T Record::*member) {
  // Compares `member` with each listed field of the same type; the type test comes first because
  // pointers to members of different types do not compare. KeySentences and FreeDialog share a
  // type and are told apart by the pointer. An unlisted member gives nullptr, which must not reach
  // a row's place, so the fields named in this file have to stay in their lists.
  const char* name = nullptr;
  std::apply(
      [&](const auto&... field) {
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

// Counts the references in the order ForEachNamedStringRef visits them, the same order TableHeader
// takes its names from, so a column and its heading agree. A column past the last gives a default
// StringRef.
StringRef RefOf(const tagSentenceBinary& s, std::size_t column) {
  StringRef found;
  std::size_t i = 0;
  ForEachNamedStringRef(s, [&](const char*, const StringRef& ref) {
    if (i++ == column) found = ref;
  });
  return found;
}

// Builds the rows in one fixed order: the book, then for each lesson its title, key sentences,
// dialogs, free dialog and reading articles. Readers rely on it: ReadTablePo matches the file's
// messages to rows by position.
class RowWalk {
 public:
  explicit RowWalk(const tagBookInfo& book) {
    TableRow head;
    head.place[kSection] = "Book";
    head.titles[kEnglishColumn] = book.BookName;
    rows_.push_back(head);
    for (std::size_t l = 0; l < book.Lessons.size(); ++l) {
      AddLesson(book.Lessons[l], static_cast<std::uint32_t>(l));
    }
    MarkRepeats();
  }

  std::vector<TableRow> Take() { return std::move(rows_); }

 private:
  void AddLesson(const tagLessonInfo& lesson, std::uint32_t index) {
    const std::string id = std::to_string(lesson.LessonId);
    TableRow row;
    row.kind = RowKind::kLesson;
    row.lesson_index = index;
    row.place[kLesson] = id;
    row.place[kSection] = "Lesson";
    row.titles[kEnglishColumn] = lesson.LessonEn;
    row.titles[kChineseColumn] = lesson.LessonCn;
    rows_.push_back(row);
    // `at` carries only a position from list to list. It also holds a copy of the lesson's titles,
    // but AddSentences starts from a fresh row and leaves them behind; otherwise TableTexts::Of
    // would show the lesson's title for its sentences.
    TableRow at = row;
    at.kind = RowKind::kSentence;
    at.section = kKeySection;
    AddSentences(lesson.KeySentences, id, NameOf(&tagLessonInfo::KeySentences), "", "", at);
    at.section = kDialogSection;
    for (const tagDialogInfo& dialog : lesson.Dialogs) {
      AddSentences(dialog.Sentences, id, NameOf(&tagLessonInfo::Dialogs),
                   std::to_string(dialog.DialogId), "", at);
      // Advances for a dialog without sentences too, so `item` stays the index into Dialogs.
      ++at.item;
    }
    // Articles are counted from 0 again, as `item` indexes ReadingArticles from here on.
    at.item = 0;
    at.section = kFreeSection;
    AddSentences(lesson.FreeDialog, id, NameOf(&tagLessonInfo::FreeDialog), "", "", at);
    at.section = kReadingSection;
    const char* reading = NameOf(&tagLessonInfo::ReadingArticles);
    for (const tagReadingArticleInfo& article : lesson.ReadingArticles) {
      const std::string group = std::to_string(article.ReadingArticleId);
      TableRow title;
      title.kind = RowKind::kArticle;
      title.lesson_index = index;
      title.item = at.item;
      title.place[kLesson] = id;
      title.place[kSection] = reading;
      title.place[kGroup] = group;
      title.titles[kEnglishColumn] = article.ReadingTitleEn;
      rows_.push_back(title);
      for (std::size_t p = 0; p < article.Paragraphs.size(); ++p) {
        at.paragraph_index = static_cast<std::uint32_t>(p);
        // The place counts paragraphs from 1 and paragraph_index from 0: the first paragraph is
        // "1" in the file and 0 in the row.
        AddSentences(article.Paragraphs[p], id, reading, group, std::to_string(p + 1), at);
      }
      at.paragraph_index = 0;
      ++at.item;
    }
  }

  // The rows of `list`, each at `at` but for its index.
  void AddSentences(const std::vector<tagSentenceBinary>& list, const std::string& lesson,
                    const char* section, const std::string& group,
                    const std::string& paragraph, const TableRow& at) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const tagSentenceBinary& s = list[i];
      TableRow row;
      row.kind = RowKind::kSentence;
      row.lesson_index = at.lesson_index;
      row.section = at.section;
      row.item = at.item;
      row.paragraph_index = at.paragraph_index;
      row.index = static_cast<std::uint32_t>(i);
      row.place[kLesson] = lesson;
      row.place[kSection] = section;
      row.place[kGroup] = group;
      row.place[kParagraph] = paragraph;
      std::int32_t id = 0;
      // Copying the bytes makes the read independent of how the field is aligned in its record.
      std::memcpy(&id, &s.SentenceId, sizeof id);
      row.place[kSentence] = std::to_string(id);
      row.sentence = &s;
      rows_.push_back(row);
    }
  }

  // Gives the record's own id of a row whose place an earlier row has
  // "#N", N counting the occurrences of that place from 1.
  void MarkRepeats() {
    // Keys are built from the places before any mark is added, so three rows with sentence id 7 in
    // one place become "7", "7#2" and "7#3".
    std::unordered_map<std::string, std::size_t> seen;
    for (TableRow& row : rows_) {
      std::string key;
      for (const std::string& part : row.place) {
        key += part;
        // The separator keeps parts apart that would otherwise run together, such as "1", "23" and
        // "12", "3".
        key.push_back('\0');
      }
      const std::size_t n = ++seen[key];
      if (n == 1) continue;
      const PlaceColumn own = row.kind == RowKind::kSentence ? kSentence
                              : row.kind == RowKind::kArticle ? kGroup
                                                              : kLesson;
      row.place[own] += "#" + std::to_string(n);
    }
  }

  // The sections by their mybook_section values.
  static constexpr std::uint8_t kKeySection = 1;
  static constexpr std::uint8_t kDialogSection = 2;
  static constexpr std::uint8_t kFreeSection = 3;
  static constexpr std::uint8_t kReadingSection = 4;

  std::vector<TableRow> rows_;
};

}  // namespace

// Built on the first call and kept for the rest of the program, which is why RowFieldName may hand
// out a pointer into it.
const std::vector<std::string>& TableHeader() {
  static const std::vector<std::string> header = [] {
    std::vector<std::string> names(kPlaceNames, kPlaceNames + kPlaceColumns);
    const tagSentenceBinary sentence;
    ForEachNamedStringRef(sentence, [&](const char* name, const StringRef&) {
      names.emplace_back(name);
    });
    return names;
  }();
  return header;
}

std::vector<TableRow> TableRows(const tagBookInfo& book) { return RowWalk(book).Take(); }

// Asks whether the row has such a column at all, not whether its text is filled: a sentence has
// every column, even an empty one.
bool RowHasText(const TableRow& row, std::size_t column) {
  return row.sentence || row.titles[column];
}

const char* RowFieldName(const TableRow& row, std::size_t column) {
  switch (row.kind) {
    case RowKind::kBook:
      return column == kEnglishColumn ? NameOf(&tagBookInfo::BookName) : nullptr;
    case RowKind::kLesson:
      if (column == kEnglishColumn) return NameOf(&tagLessonInfo::LessonEn);
      return column == kChineseColumn ? NameOf(&tagLessonInfo::LessonCn) : nullptr;
    case RowKind::kArticle:
      return column == kEnglishColumn ? NameOf(&tagReadingArticleInfo::ReadingTitleEn) : nullptr;
    case RowKind::kSentence:
      return TableHeader()[kPlaceColumns + column].c_str();
  }
  return nullptr;
}

// Sentences and lessons are translated in the Chinese column. The book and article rows carry only
// an English title, so that title is itself the text to edit.
std::size_t TargetColumn(const TableRow& row) {
  return RowHasText(row, kChineseColumn) ? kChineseColumn : kEnglishColumn;
}

// Empty parts are left out. Group 2, paragraph 1, sentence 15 of lesson 3 gives "L3/", the
// section's name, then "/G2/P1/S15"; a key sentence has neither G nor P. Marks from MarkRepeats
// are part of the id.
std::string PlaceId(const TableRow& row) {
  if (row.kind == RowKind::kBook) return "Book";
  std::string id = "L" + row.place[kLesson];
  if (row.kind == RowKind::kLesson) return id;
  id += "/" + row.place[kSection];
  if (!row.place[kGroup].empty()) id += "/G" + row.place[kGroup];
  if (!row.place[kParagraph].empty()) id += "/P" + row.place[kParagraph];
  if (!row.place[kSentence].empty()) id += "/S" + row.place[kSentence];
  return id;
}

// The result refers to a buffer that the next call overwrites, so a caller that needs two texts at
// once must copy the first.
const std::string& TableTexts::Of(const TableRow& row, std::size_t column) {
  units_.clear();
  text_.clear();
  if (row.titles[column]) {
    MyBookChar title[kMyBookTitleUnits];
    std::memcpy(title, row.titles[column], sizeof title);
    units_ = TitleText(title);
  } else if (row.sentence) {
    AppendUnits(FindImageString(image_, length_, RefOf(*row.sentence, column).Offset), &units_);
  } else {
    // A column this row does not have reads as empty rather than as an error.
    return text_;
  }
  AppendShown(units_, Controls::kAsIs, &text_);
  return text_;
}

void RowNotes(const tagBookInfo& book, const TableRow& row, TableTexts* texts,
              std::vector<RowNote>* notes) {
  notes->clear();
  auto note = [&](const std::string& name, const std::string& text) {
    if (!text.empty()) notes->push_back({name, text});
  };
  if (row.sentence) {
    for (const std::size_t c : {kPartEnglishColumn, kAsrBnfColumn, kWaveColumn}) {
      note(TableHeader()[kPlaceColumns + c], texts->Of(row, c));
    }
    note(kPlaceNames[kSentence], row.place[kSentence]);
  }
  if (row.kind == RowKind::kSentence || row.kind == RowKind::kArticle) {
    // A temporary row with just the lesson's title lets Of decode it like any other title.
    // lesson_index is not checked, so `book` must be the one the rows were made from.
    TableRow lesson;
    lesson.titles[kEnglishColumn] = book.Lessons[row.lesson_index].LessonEn;
    note(NameOf(&tagLessonInfo::LessonEn), texts->Of(lesson, kEnglishColumn));
  }
}

TableEdits::TableEdits(const tagBookInfo& book, const unsigned char* image, std::uint32_t length)
    : rows_(TableRows(book)), texts_(image, length) {}

const std::string& TableEdits::Shown(std::size_t row, std::size_t column) {
  return texts_.Of(rows_[row], column);
}

void TableEdits::Set(std::size_t r, std::size_t c, std::string_view text,
                     const std::string& where) {
  const TableRow& row = rows_[r];
  // This test comes before the refusals, so a text given back as it was passes even where a new
  // one could not, such as an empty cell in a column the row lacks.
  if (text == Shown(r, c)) return;  // unchanged: its bytes stay
  if (!RowHasText(row, c)) {
    throw BookError(where + ": this row has no " + TableHeader()[kPlaceColumns + c] + " text");
  }
  if (!utf8::is_valid(text.begin(), text.end())) {
    throw BookError(where + ": the text is not UTF-8");
  }
  if (text.find('\0') != std::string_view::npos) {
    throw BookError(where + ": the text holds a NUL");
  }
  if (row.titles[c]) {
    std::size_t units = 0;  // UTF-16 units: two for a four-byte sequence
    for (const char ch : text) {
      const auto b = static_cast<unsigned char>(ch);
      // Continuation bytes add nothing and the lead byte counts for the whole character, which
      // relies on the UTF-8 check above. 99 letters and one four-byte character make 101 units.
      units += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
    }
    if (units > kMyBookTitleUnits) {
      throw BookError(where + ": a title holds at most 100 code units, this one " +
                      std::to_string(units));
    }
  }
  // The book is not touched here, so Shown goes on giving the old text after a change.
  changes_.push_back({row, c, std::string(text), where});
}

}  // namespace mybook::content
