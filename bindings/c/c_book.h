// What the C interface's functions share: the objects behind its opaque
// handles, the guard that turns every C++ exception into a status, and the
// text and file helpers. Private to bindings/c.
#ifndef MYBOOK_BINDINGS_C_C_BOOK_H_
#define MYBOOK_BINDINGS_C_C_BOOK_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "book/MyBook.h"
#include "content/book_error.h"
#include "content/pool_layout.h"
#include "document/book_edits.h"
#include "document/document.h"
#include "mybook.h"

// A book: the records live in a CMyBook, and so does the image of a file
// that CMyBook::Load read; a book opened from memory is the core's
// Document; an image from the builder is held here. `image` and `length`
// name whichever holds it.
struct mybook_book {
  std::unique_ptr<CMyBook> book = std::make_unique<CMyBook>();
  // A book opened from memory: the core's document, which holds its tree
  // and its image in place of `book`.
  std::unique_ptr<mybook::Document> doc;
  std::vector<unsigned char> memory;
  const unsigned char* image = nullptr;
  std::uint32_t length = 0;

  // The last load's refused image, in the core's words.
  bool has_fault = false;
  std::string fault_place;
  std::string fault_message;
  std::uint32_t fault_offset = 0;

  // Every edit goes through the core's editor over `doc` (EditorOf), made
  // on the first one, and joins its undo history; only a string's offset
  // and Extra, which the editor does not set, are written into the tree
  // directly (changed_tree()), and the editor is told before its next edit.
  std::unique_ptr<mybook::BookEditor> editor;
  bool tree_changed = false;

  // The message of the last call on the book that failed (mybook_errmsg),
  // and the core's words for the failure of the call running now, which
  // Noted takes in place of the status's own. Arrays, so that keeping a
  // message allocates nothing and cannot fail.
  mutable char error[320] = {};
  mutable char pending_error[256] = {};

  // The tree for finding records; changed_tree() for changing one behind
  // the editor.
  tagBookInfo& tree() { return doc ? doc->tree_for_change() : *book->GetBookForFriend(); }
  tagBookInfo& changed_tree() {
    tree_changed = true;
    return tree();
  }
  const tagBookInfo& tree() const { return doc ? doc->tree() : *book->GetBook(); }
};

struct mybook_builder {
  mybook::content::PoolStrings strings;
  std::uint32_t count = 0;
};

namespace mybook::c_api {

// Runs `fn`, which returns a status; an exception becomes one. The book
// work throws BookError only for texts or records too large for a book.
template <class Fn>
mybook_status Guard(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (const content::BookError&) {
    return MYBOOK_E_TOO_LARGE;
  } catch (const std::bad_alloc&) {
    return MYBOOK_E_NOMEM;
  } catch (const std::length_error&) {
    return MYBOOK_E_NOMEM;
  } catch (...) {
    return MYBOOK_E_INTERNAL;
  }
}

// What a status means, in the words of mybook.h.
const char* StatusText(mybook_status status);

// The pieces joined into `out` (NUL-terminated, `size` bytes), cut at a
// UTF-8 character when they do not fit.
void CopyText(std::initializer_list<const char*> pieces, char* out, std::size_t size) noexcept;

// Runs `fn`, the body of the C function `function`, and keeps the message
// of its failure in `book` for mybook_errmsg: the core's words when the
// call went through it (Says), else the status's own.
template <class Fn>
mybook_status Noted(const mybook_book* book, const char* function, Fn&& fn) noexcept {
  const mybook_status status = Guard(fn);
  if (book) {
    if (status != MYBOOK_OK) {
      const char* why = book->pending_error[0] ? book->pending_error : StatusText(status);
      CopyText({function, ": ", why}, book->error, sizeof book->error);
    }
    book->pending_error[0] = '\0';
  }
  return status;
}

// The core's status as the C interface's, its message kept for Noted.
inline mybook_status Says(const mybook_book* book, const mybook::Status& status) {
  if (!status.ok()) {
    CopyText({status.message().c_str()}, book->pending_error, sizeof book->pending_error);
  }
  return static_cast<mybook_status>(status.code());
}

using Path = std::basic_string<MyBookChar>;

// The library's form of a NUL-terminated UTF-8 path; false when it is not
// UTF-8.
bool PathFromUtf8(const char* utf8, Path* path);
// The library's form of a NUL-terminated UTF-16 path.
Path PathFromUtf16(const std::uint16_t* utf16);

// `units` as UTF-8, each lone surrogate as U+FFFD.
std::string ToUtf8(std::u16string_view units);
// `utf8` as UTF-16 units; false when it is not UTF-8.
bool FromUtf8(std::string_view utf8, std::u16string* units);

// Copies `text` into `buffer` as snprintf would, cut at a character.
void CopyOut(const std::string& text, char* buffer, std::size_t capacity,
             std::size_t* needed);

// The book's editor, over a Document that holds the book's tree and bytes:
// a book whose records live in a CMyBook (a file load) or in the builder's
// bytes moves into one on its first edit.
mybook::BookEditor& EditorOf(mybook_book* book);

// The book's bytes where the edit left them, and its status.
mybook_status Finish(mybook_book* book, const mybook::Status& status);

// The core's place of a record; false for a section that is none of the
// four.
mybook::Place LessonPlace(std::uint32_t lesson);
mybook::Place ItemPlace(mybook::RecordKind kind, std::uint32_t lesson, std::uint32_t item);
mybook::Place ParagraphPlace(std::uint32_t lesson, std::uint32_t article,
                             std::uint32_t paragraph);
bool SentencePlace(std::uint32_t lesson, mybook_section section, std::uint32_t item,
                   std::uint32_t paragraph, std::uint32_t index, mybook::Place* place);

// ---- The system's side, per platform (system_error_<platform>.cpp) -----

// What opening `path` for reading says before the library reads it:
// MYBOOK_OK with its size, or why it cannot be read.
mybook_status ProbeBookFile(const MyBookChar* path, std::uint64_t* size);

}  // namespace mybook::c_api

#endif  // MYBOOK_BINDINGS_C_C_BOOK_H_
