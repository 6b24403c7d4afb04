// Changing a book through the C interface: numbers, titles, and records
// inserted, removed and moved, and undo and redo of them. Each is an edit
// of the core's editor (EditorOf), so it joins the book's undo history and
// a refused one leaves the book as it was; a string's offset and Extra,
// which the editor does not set, are written into the tree and make the
// editor forget its history. A call's field and value are judged here
// first, so that a field of another record or a value the field cannot
// hold is MYBOOK_E_INVALID, as mybook.h says, whatever words the editor
// has for it.
#include <iterator>

#include "bindings/c/c_records.h"

using namespace mybook::c_api;

namespace {

using mybook::Place;
using mybook::RecordKind;

// Sets the number `field` of the record found at `place` (its status
// `found`) to `value`.
template <class Record>
mybook_status SetNumber(mybook_book* book, Record* record, mybook_status found,
                        const Place& place, mybook_field field, int64_t value) {
  // This test has to come first: the callers hand over a record pointer that starts null and may
  // still be null when the lookup failed, and NumberOf below dereferences it.
  if (found != MYBOOK_OK) return found;
  NumberField number;
  const char* name = nullptr;
  // `number` is filled by NumberOf before Fits reads it, so the order of the two tests matters.
  // Both run before EditorOf, so a wrong field or a value that does not fit makes no editor and
  // does not move the book into a Document.
  if (!NumberOf(*record, field, &number, &name) || !Fits(number, value)) {
    return MYBOOK_E_INVALID;
  }
  // NumberOf leaves `name` null for a field the editor has no name for; that null alone picks the
  // direct write over the edit.
  if (!name) {
    // A string's offset or Extra, behind the editor.
    book->changed_tree();
    // changed_tree() is called for its flag; its reference is dropped, and the write goes through
    // `number`, which NumberOf filled from the record. This path skips Finish, so the book's
    // `image` and `length` stay as they are, and nothing joins the undo history.
    WriteNumber(number, value);
    return MYBOOK_OK;
  }
  // From here the record is named by `place` and not by pointer: EditorOf may move the book into a
  // Document on its first edit, and `record` belongs to the tree from before that move. So `place`
  // must name the same record that `record` points to.
  return Finish(book, EditorOf(book).SetNumber(place, name, value));
}

// Picks the place from the order of the mybook_field values: those below MYBOOK_LESSON_ID are the
// book's, those from there up to MYBOOK_DIALOG_ID a lesson's, and the rest count as an article's.
// It refuses nothing, and a dialog's field would come out as an article too, so SetTitle lets
// FindTitle judge the field first. Adding or reordering fields in the enum can change the answer
// here.
Place TitlePlace(mybook_field field, std::uint32_t lesson, std::uint32_t article) {
  // The default Place stands for the book itself, as in mybook_set_book_number; `lesson` and
  // `article` are ignored.
  if (field < MYBOOK_LESSON_ID) return Place();
  if (field < MYBOOK_DIALOG_ID) return LessonPlace(lesson);
  return ItemPlace(RecordKind::kArticle, lesson, article);
}

// Both title calls end here. `units` is taken by value because the padding is trimmed in place: a
// 100-unit buffer holding "ab" and 98 zeros becomes 2 units, while a 0 between two other units
// stays.
mybook_status SetTitle(mybook_book* book, std::uint32_t lesson, std::uint32_t article,
                       mybook_field field, std::u16string units) {
  // FindTitle is asked for its status and for the editor's name of the field. The pointer it gives
  // is not written through, since that would bypass the undo history.
  MyBookChar* title = nullptr;
  const char* name = nullptr;
  const mybook_status status = FindTitle(book, lesson, article, field, &title, &name);
  if (status != MYBOOK_OK) return status;
  // The units a title holds behind its text are 0 either way, so a host's
  // whole 100-unit buffer, padded with 0s, is its text.
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  // The limit counts UTF-16 units, not characters: 50 characters outside the Basic Multilingual
  // Plane are 100 units and pass, 51 are 102 and do not. This decides for UTF-8 texts;
  // mybook_set_title16 has already turned away a larger count.
  if (units.size() > kMyBookTitleUnits) return MYBOOK_E_TOO_LARGE;
  return Finish(book, EditorOf(book).SetText(TitlePlace(field, lesson, article), name, units));
}

// The editor checks the places of inserts, removals and moves.
mybook_status Insert(mybook_book* book, const Place& place) {
  // The edit runs while Finish's arguments are evaluated, so Finish sees the bytes as the edit
  // left them. EditorOf runs before the place is judged, so even a refused first insert leaves the
  // book with an editor.
  return Finish(book, EditorOf(book).Insert(place));
}

mybook_status Remove(mybook_book* book, const Place& place) {
  return Finish(book, EditorOf(book).Remove(place));
}

mybook_status Move(mybook_book* book, const Place& from, const Place& to) {
  return Finish(book, EditorOf(book).Move(from, to));
}

}  // namespace

extern "C" {

// The book has no index to look up, so MYBOOK_OK stands in for the lookup's status and the default
// Place for its position.
mybook_status mybook_set_book_number(mybook_book* book, mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_book_number", [&]() -> mybook_status {
    // The null test can sit inside the body because Noted accepts a null book: it returns the
    // status and keeps no message.
    if (!book) return MYBOOK_E_INVALID;
    return SetNumber(book, &book->tree(), MYBOOK_OK, Place(), field, value);
  });
}

mybook_status mybook_set_lesson_number(mybook_book* book, uint32_t lesson, mybook_field field,
                                       int64_t value) {
  return Noted(book, "mybook_set_lesson_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagLessonInfo* l = nullptr;
    // A failed lookup is not returned here but passed on as `found`, which SetNumber returns
    // before it touches `l` or the place.
    const mybook_status found = FindLesson(book, lesson, &l);
    return SetNumber(book, l, found, LessonPlace(lesson), field, value);
  });
}

mybook_status mybook_set_dialog_number(mybook_book* book, uint32_t lesson, uint32_t dialog,
                                       mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_dialog_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagDialogInfo* d = nullptr;
    const mybook_status found = FindDialog(book, lesson, dialog, &d);
    // The type of `d` decides which fields NumberOf accepts, and the kind in the place decides
    // which list the editor changes. The two must agree, or the value would be checked against one
    // record and set in another.
    return SetNumber(book, d, found, ItemPlace(RecordKind::kDialog, lesson, dialog), field,
                     value);
  });
}

mybook_status mybook_set_article_number(mybook_book* book, uint32_t lesson, uint32_t article,
                                        mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_article_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagReadingArticleInfo* a = nullptr;
    const mybook_status found = FindArticle(book, lesson, article, &a);
    return SetNumber(book, a, found, ItemPlace(RecordKind::kArticle, lesson, article), field,
                     value);
  });
}

mybook_status mybook_set_sentence_number(mybook_book* book, uint32_t lesson,
                                         mybook_section section, uint32_t item,
                                         uint32_t paragraph, uint32_t sentence,
                                         mybook_field field, int64_t value) {
  return Noted(book, "mybook_set_sentence_number", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    tagSentenceBinary* s = nullptr;
    // FindSentence judges the section along with the indices. If it fails, `place` may stay at its
    // default, which does no harm because SetNumber returns `found` first.
    const mybook_status found = FindSentence(book, lesson, section, item, paragraph, sentence, &s);
    Place place;
    SentencePlace(lesson, section, item, paragraph, sentence, &place);  // found checked it
    return SetNumber(book, s, found, place, field, value);
  });
}

mybook_status mybook_set_title_utf8(mybook_book* book, uint32_t lesson, uint32_t article,
                                    mybook_field field, const char* text) {
  return Noted(book, "mybook_set_title_utf8", [&]() -> mybook_status {
    if (!book || !text) return MYBOOK_E_INVALID;
    return Guard([&] {
      std::u16string units;
      // The text is converted before the title is looked up, so a text that is not UTF-8 gives
      // MYBOOK_E_INVALID even when the lesson does not exist either.
      if (!FromUtf8(text, &units)) return MYBOOK_E_INVALID;
      return SetTitle(book, lesson, article, field, std::move(units));
    });
  });
}

mybook_status mybook_set_title16(mybook_book* book, uint32_t lesson, uint32_t article,
                                 mybook_field field, const uint16_t* units, uint32_t count) {
  return Noted(book, "mybook_set_title16", [&]() -> mybook_status {
    // A null `units` is accepted with a count of 0, which makes an empty title; with a count of 5
    // it is refused.
    if (!book || (!units && count > 0)) return MYBOOK_E_INVALID;
    // Too large a count is refused before any unit is read. FindTitle still runs, so that a bad
    // index or field is reported ahead of the size: 101 units for a missing lesson give the
    // lookup's status, and for a lesson that exists MYBOOK_E_TOO_LARGE. The count is taken before
    // zeros are trimmed, so 101 units ending in a 0 are refused as well.
    if (count > kMyBookTitleUnits) {
      MyBookChar* title = nullptr;
      const mybook_status status = FindTitle(book, lesson, article, field, &title);
      return status != MYBOOK_OK ? status : MYBOOK_E_TOO_LARGE;
    }
    return Guard([&] {
      // `count` ends the text, not a 0 unit, so the buffer needs no terminator.
      return SetTitle(book, lesson, article, field, std::u16string(units, units + count));
    });
  });
}

mybook_status mybook_insert_lesson(mybook_book* book, uint32_t index) {
  return Noted(book, "mybook_insert_lesson", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Insert(book, LessonPlace(index)); });
  });
}

mybook_status mybook_remove_lesson(mybook_book* book, uint32_t index) {
  return Noted(book, "mybook_remove_lesson", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Remove(book, LessonPlace(index)); });
  });
}

mybook_status mybook_move_lesson(mybook_book* book, uint32_t from, uint32_t to) {
  return Noted(book, "mybook_move_lesson", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Move(book, LessonPlace(from), LessonPlace(to)); });
  });
}

mybook_status mybook_insert_dialog(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_insert_dialog", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    // Dialogs and articles are both numbered within a lesson, so the kind is what tells the editor
    // which list `index` belongs to.
    return Guard([&] { return Insert(book, ItemPlace(RecordKind::kDialog, lesson, index)); });
  });
}

mybook_status mybook_remove_dialog(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_remove_dialog", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Remove(book, ItemPlace(RecordKind::kDialog, lesson, index)); });
  });
}

mybook_status mybook_move_dialog(mybook_book* book, uint32_t lesson, uint32_t dialog,
                                 uint32_t to_lesson, uint32_t to_dialog) {
  return Noted(book, "mybook_move_dialog", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] {
      // Both places carry the same kind, so a dialog can be sent to another lesson but not into a
      // list of articles.
      return Move(book, ItemPlace(RecordKind::kDialog, lesson, dialog),
                  ItemPlace(RecordKind::kDialog, to_lesson, to_dialog));
    });
  });
}

mybook_status mybook_insert_article(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_insert_article", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Insert(book, ItemPlace(RecordKind::kArticle, lesson, index)); });
  });
}

mybook_status mybook_remove_article(mybook_book* book, uint32_t lesson, uint32_t index) {
  return Noted(book, "mybook_remove_article", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Remove(book, ItemPlace(RecordKind::kArticle, lesson, index)); });
  });
}

mybook_status mybook_move_article(mybook_book* book, uint32_t lesson, uint32_t article,
                                  uint32_t to_lesson, uint32_t to_article) {
  return Noted(book, "mybook_move_article", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] {
      return Move(book, ItemPlace(RecordKind::kArticle, lesson, article),
                  ItemPlace(RecordKind::kArticle, to_lesson, to_article));
    });
  });
}

mybook_status mybook_insert_paragraph(mybook_book* book, uint32_t lesson, uint32_t article,
                                      uint32_t index) {
  return Noted(book, "mybook_insert_paragraph", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    // The place takes no kind, unlike ItemPlace: a paragraph is addressed through its article.
    return Guard([&] { return Insert(book, ParagraphPlace(lesson, article, index)); });
  });
}

mybook_status mybook_remove_paragraph(mybook_book* book, uint32_t lesson, uint32_t article,
                                      uint32_t index) {
  return Noted(book, "mybook_remove_paragraph", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Remove(book, ParagraphPlace(lesson, article, index)); });
  });
}

mybook_status mybook_move_paragraph(mybook_book* book, uint32_t lesson, uint32_t article,
                                    uint32_t paragraph, uint32_t to_lesson,
                                    uint32_t to_article, uint32_t to_paragraph) {
  return Noted(book, "mybook_move_paragraph", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] {
      return Move(book, ParagraphPlace(lesson, article, paragraph),
                  ParagraphPlace(to_lesson, to_article, to_paragraph));
    });
  });
}

mybook_status mybook_insert_sentence(mybook_book* book, uint32_t lesson,
                                     mybook_section section, uint32_t item,
                                     uint32_t paragraph, uint32_t index) {
  return Noted(book, "mybook_insert_sentence", [&]() -> mybook_status {
    Place place;
    // SentencePlace fails for a section that is none of the four, which a C caller can pass as a
    // plain integer. That is caught before EditorOf runs; the indices are left to the editor.
    if (!book || !SentencePlace(lesson, section, item, paragraph, index, &place)) {
      return MYBOOK_E_INVALID;
    }
    return Guard([&] { return Insert(book, place); });
  });
}

mybook_status mybook_remove_sentence(mybook_book* book, uint32_t lesson,
                                     mybook_section section, uint32_t item,
                                     uint32_t paragraph, uint32_t index) {
  return Noted(book, "mybook_remove_sentence", [&]() -> mybook_status {
    Place place;
    if (!book || !SentencePlace(lesson, section, item, paragraph, index, &place)) {
      return MYBOOK_E_INVALID;
    }
    return Guard([&] { return Remove(book, place); });
  });
}

mybook_status mybook_move_sentence(mybook_book* book, uint32_t lesson, mybook_section section,
                                   uint32_t item, uint32_t paragraph, uint32_t index,
                                   uint32_t to_lesson, mybook_section to_section,
                                   uint32_t to_item, uint32_t to_paragraph,
                                   uint32_t to_index) {
  return Noted(book, "mybook_move_sentence", [&]() -> mybook_status {
    Place from, to;
    // Each end has its own section, so a move between sections can be asked for. Both places are
    // built before the edit starts, so a bad target section is refused with nothing changed.
    if (!book || !SentencePlace(lesson, section, item, paragraph, index, &from) ||
        !SentencePlace(to_lesson, to_section, to_item, to_paragraph, to_index, &to)) {
      return MYBOOK_E_INVALID;
    }
    return Guard([&] { return Move(book, from, to); });
  });
}

// ---- History -----------------------------------------------------------

mybook_status mybook_undo(mybook_book* book) {
  return Noted(book, "mybook_undo", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    // Going through EditorOf here would make an editor just to find its history empty. A book
    // whose one change was written behind the editor also has none, and gets this answer too. Says
    // keeps the words, and Noted turns them into "mybook_undo: there is nothing to undo".
    if (!book->editor) {
      // No edit was made: the book stays where its records are.
      return Says(book, mybook::Status(mybook::StatusCode::kRange, "there is nothing to undo"));
    }
    // An undo changes the book's bytes as an edit does, so it needs Finish too.
    return Guard([&] { return Finish(book, EditorOf(book).Undo()); });
  });
}

mybook_status mybook_redo(mybook_book* book) {
  return Noted(book, "mybook_redo", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    if (!book->editor) {
      // No edit was made: the book stays where its records are.
      return Says(book, mybook::Status(mybook::StatusCode::kRange, "there is nothing to redo"));
    }
    return Guard([&] { return Finish(book, EditorOf(book).Redo()); });
  });
}

// Reads `book->editor` directly and not through EditorOf, so that asking makes no editor and moves
// no book. With no editor both answers are 0. After one edit `can_undo` is 1; if a string's offset
// is then written directly, `tree_changed` makes `kept` false and both become 0.
mybook_status mybook_history(const mybook_book* book, int32_t* can_undo, int32_t* can_redo) {
  return Noted(book, "mybook_history", [&]() -> mybook_status {
    // Both outputs are required, and neither is written when the call is refused.
    if (!book || !can_undo || !can_redo) return MYBOOK_E_INVALID;
    // A string's offset set behind the editor forgets the history at the
    // next edit, so there is none to give.
    const bool kept = book->editor && !(book->tree_changed && (book->editor->CanUndo() ||
                                                               book->editor->CanRedo()));
    *can_undo = kept && book->editor->CanUndo();
    *can_redo = kept && book->editor->CanRedo();
    return MYBOOK_OK;
  });
}

}  // extern "C"
