// Setting a sentence's strings and compacting a book through the C
// interface: both are the core's edit model over the book's Document, and
// only translate its status. A book whose records live in a CMyBook (a file
// load) or in the builder's bytes moves into a Document on its first such
// call.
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

// The book's editor, over a Document that holds the book's tree and bytes.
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
  } else if (book->tree_changed) {
    book->editor->TreeChanged();
  }
  book->tree_changed = false;
  return *book->editor;
}

// The book's bytes where the edit left them.
mybook_status Finish(mybook_book* book, const mybook::Status& status) {
  book->image = book->doc->image().data();
  book->length = static_cast<std::uint32_t>(book->doc->image().size());
  return Says(book, status);
}

template <class Set>
mybook_status SetText(mybook_book* book, std::uint32_t lesson, mybook_section section,
                      std::uint32_t item, std::uint32_t paragraph, std::uint32_t sentence,
                      mybook_field field, Set&& set) {
  const char* name = StringFieldName(field);
  if (!name) return MYBOOK_E_INVALID;
  return Guard([&] {
    mybook::Place place;
    place.kind = mybook::RecordKind::kSentence;
    place.lesson = lesson;
    place.section = static_cast<mybook::Section>(section);
    place.item = item;
    place.paragraph = paragraph;
    place.index = sentence;
    mybook::BookEditor& editor = EditorOf(book);
    return Finish(book, set(editor, place, name));
  });
}

}  // namespace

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
