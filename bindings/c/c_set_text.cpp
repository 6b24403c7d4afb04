// Setting a sentence's strings and compacting a book through the C
// interface, and the editor every edit of the C interface goes through:
// the core's edit model over the book's Document, whose status the calls
// only translate. A book whose records live in a CMyBook (a file load) or
// in the builder's bytes moves into a Document on its first edit.
#include <cstring>
#include <string>
#include <string_view>

#include "bindings/c/c_book.h"
#include "crypto/wipe.h"
#include "document/document_access.h"
#include "image/image_layout.h"

using namespace mybook::c_api;

namespace {

// The field-list name of a string field, or null for any other field.
const char* StringFieldName(mybook_field field) {
  switch (field) {
    case MYBOOK_SENTENCE_ENGLISH: return "English";
    case MYBOOK_SENTENCE_PART_ENGLISH: return "PartEnglish";
    case MYBOOK_SENTENCE_CHINESE: return "Chinese";
    case MYBOOK_SENTENCE_ASR_BNF: return "AsrBnf";
    case MYBOOK_SENTENCE_WAVE_FILE_NAME: return "WaveFileName";
    default: return nullptr;
  }
}

template <class Set>
mybook_status SetText(mybook_book* book, std::uint32_t lesson, mybook_section section,
                      std::uint32_t item, std::uint32_t paragraph, std::uint32_t sentence,
                      mybook_field field, Set&& set) {
  const char* name = StringFieldName(field);
  mybook::Place place;
  if (!name || !SentencePlace(lesson, section, item, paragraph, sentence, &place)) {
    return MYBOOK_E_INVALID;
  }
  return Guard([&] {
    mybook::BookEditor& editor = EditorOf(book);
    return Finish(book, set(editor, place, name));
  });
}

}  // namespace

namespace mybook::c_api {

mybook::BookEditor& EditorOf(mybook_book* book) {
  if (!book->doc) {
    auto doc = std::make_unique<mybook::Document>();
    std::vector<unsigned char> image(book->image, book->image + book->length);
    tagBookInfo& tree = book->tree();
    mybook::DocumentAccess::Take(*doc, std::move(tree), std::move(image), std::string(), false);
    // Nothing may fail from here on.
    book->doc = std::move(doc);
    book->book = std::make_unique<CMyBook>();
    mybook::Wipe(book->memory.data(), book->memory.size());
    std::vector<unsigned char>().swap(book->memory);
  }
  if (!book->editor) {
    book->editor = std::make_unique<mybook::BookEditor>(book->doc.get());
  } else if (book->tree_changed && (book->editor->CanUndo() || book->editor->CanRedo())) {
    // Only strings' offsets and Extras change behind the editor: the lists
    // and their sizes are as it counted them, so an editor without history
    // has nothing to forget, and a host that builds a book by inserting
    // records and pointing their strings at handles pays nothing for it.
    book->editor->TreeChanged();
  }
  book->tree_changed = false;
  return *book->editor;
}

mybook_status Finish(mybook_book* book, const mybook::Status& status) {
  book->image = book->doc->image().data();
  book->length = static_cast<std::uint32_t>(book->doc->image().size());
  return Says(book, status);
}

mybook::Place LessonPlace(std::uint32_t lesson) {
  mybook::Place place;
  place.kind = mybook::RecordKind::kLesson;
  place.lesson = lesson;
  return place;
}

mybook::Place ItemPlace(mybook::RecordKind kind, std::uint32_t lesson, std::uint32_t item) {
  mybook::Place place = LessonPlace(lesson);
  place.kind = kind;
  place.item = item;
  return place;
}

mybook::Place ParagraphPlace(std::uint32_t lesson, std::uint32_t article,
                             std::uint32_t paragraph) {
  mybook::Place place = ItemPlace(mybook::RecordKind::kParagraph, lesson, article);
  place.paragraph = paragraph;
  return place;
}

bool SentencePlace(std::uint32_t lesson, mybook_section section, std::uint32_t item,
                   std::uint32_t paragraph, std::uint32_t index, mybook::Place* place) {
  // Judged before the cast, which would keep only the low byte.
  if (section < MYBOOK_KEY_SENTENCES || section > MYBOOK_READING) return false;
  *place = ParagraphPlace(lesson, item, paragraph);
  place->kind = mybook::RecordKind::kSentence;
  place->section = static_cast<mybook::Section>(section);
  place->index = index;
  return true;
}

}  // namespace mybook::c_api

extern "C" {

mybook_status mybook_set_text_utf8(mybook_book* book, uint32_t lesson, mybook_section section,
                                   uint32_t item, uint32_t paragraph, uint32_t sentence,
                                   mybook_field field, const char* text) {
  return Noted(book, "mybook_set_text_utf8", [&]() -> mybook_status {
    if (!book || !text) return MYBOOK_E_INVALID;
    return SetText(book, lesson, section, item, paragraph, sentence, field,
                   [&](mybook::BookEditor& editor, const mybook::Place& place, const char* name) {
                     return editor.SetTextUtf8(place, name, text);
                   });
  });
}

mybook_status mybook_set_text16(mybook_book* book, uint32_t lesson, mybook_section section,
                                uint32_t item, uint32_t paragraph, uint32_t sentence,
                                mybook_field field, const uint16_t* units, uint32_t count) {
  return Noted(book, "mybook_set_text16", [&]() -> mybook_status {
    if (!book || (!units && count > 0)) return MYBOOK_E_INVALID;
    return SetText(book, lesson, section, item, paragraph, sentence, field,
                   [&](mybook::BookEditor& editor, const mybook::Place& place, const char* name) {
                     // The length is judged before a unit is read or copied.
                     if (count >= mybook::kMaxBookFileSize / 2) {
                       return mybook::Status(mybook::StatusCode::kTooLarge,
                                             "the text would make the book larger than "
                                             "2 GiB - 1 bytes");
                     }
                     std::u16string text(count, u'\0');
                     for (std::uint32_t i = 0; i < count; ++i) {
                       text[i] = static_cast<char16_t>(units[i]);
                     }
                     return editor.SetText(place, name, text);
                   });
  });
}

mybook_status mybook_compact(mybook_book* book) {
  return Noted(book, "mybook_compact", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return Finish(book, EditorOf(book).Compact()); });
  });
}

}  // extern "C"
