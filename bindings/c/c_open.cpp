// The C interface's books: made, opened from a file or from memory, and
// closed; the fault of a refused book; the version and the status names. A
// file loads into a fresh CMyBook, memory into a document of the core, that
// replaces the book's only once it has succeeded, so a failed load leaves
// the book as it was. Why a book was refused is the core's to say.
#include <algorithm>
#include <cstring>
#include <utility>

#include "bindings/c/c_book.h"
#include "crypto/wipe.h"
#include "document/document.h"
#include "document/open_steps.h"
#include "image/image_layout.h"

using namespace mybook::c_api;

namespace {

const unsigned char* Bytes(const char* password) {
  return reinterpret_cast<const unsigned char*>(password);
}

static_assert(static_cast<int>(mybook::StatusCode::kInternal) == MYBOOK_E_INTERNAL &&
                  static_cast<int>(mybook::StatusCode::kDamaged) == MYBOOK_E_DAMAGED &&
                  static_cast<int>(mybook::StatusCode::kPassword) == MYBOOK_E_PASSWORD,
              "the core's codes are mybook_status's");

// Memory that held a decrypted book is cleared before it goes, with a
// document of the core.
void ReleaseMemory(mybook_book* book) {
  mybook::Wipe(book->memory.data(), book->memory.size());
  std::vector<unsigned char>().swap(book->memory);
  book->editor.reset();
  book->doc.reset();
}

void ClearFault(mybook_book* book) {
  book->has_fault = false;
  book->fault_place.clear();
  book->fault_message.clear();
  book->fault_offset = 0;
}

// The core's status of a refused book as a status of the C interface, with
// its fault kept for mybook_last_fault.
mybook_status Translate(mybook_book* book, const mybook::Status& status) {
  if (status.has_fault()) {
    const mybook::BookFault& fault = status.fault();
    book->fault_place = fault.place;
    book->fault_message = fault.description;
    book->fault_offset = fault.offset;
    book->has_fault = true;
  } else if (status.code() == mybook::StatusCode::kDamaged ||
             status.code() == mybook::StatusCode::kPassword) {
    // An empty file: the fault is where the header begins.
    book->fault_message = status.message();
    book->has_fault = true;
  }
  return Says(book, status);
}

mybook_status LoadFile(mybook_book* book, const Path& path, const char* password) {
  ClearFault(book);
  std::uint64_t size = 0;
  const mybook_status seen = ProbeBookFile(path.c_str(), &size);
  if (seen != MYBOOK_OK) return seen;
  if (size > mybook::kMaxBookFileSize) return MYBOOK_E_TOO_LARGE;

  auto fresh = std::make_unique<CMyBook>();
  const int loaded = fresh->Load(path.c_str(), password ? 1 : 0, Bytes(password));
  MyBookULong length = 0;
  const unsigned char* image = fresh->GetBaseAddrForFriend(&length);
  if (loaded) {
    ReleaseMemory(book);
    book->book = std::move(fresh);
    book->image = image;
    book->length = length;
    return MYBOOK_OK;
  }
  if (size != 0 && !image) {
    // Nothing was read: the file went away, or there was no memory for it.
    std::uint64_t now = 0;
    const mybook_status again = ProbeBookFile(path.c_str(), &now);
    return again == MYBOOK_OK ? MYBOOK_E_NOMEM : again;
  }
  if (!password && length != size) return MYBOOK_E_IO;  // a short read, or another file
  // Why not, in the core's words, from what the one read left in the
  // object: a plain file's bytes are its image.
  return Translate(book, mybook::ExplainRefusedBook(image, size, image, image ? length : 0,
                                                    password != nullptr));
}

mybook_status LoadMemory(mybook_book* book, const void* data, std::size_t size,
                         const char* password) {
  if (!data && size > 0) return MYBOOK_E_INVALID;
  ClearFault(book);
  auto doc = std::make_unique<mybook::Document>();
  const mybook::Status status = mybook::OpenBookBytes(
      data, size, password, password ? std::strlen(password) : 0, doc.get());
  if (!status.ok()) return Translate(book, status);
  ReleaseMemory(book);
  book->book = std::make_unique<CMyBook>();
  book->doc = std::move(doc);
  book->image = book->doc->image().data();
  book->length = static_cast<std::uint32_t>(book->doc->image().size());
  return MYBOOK_OK;
}

// mybook_new, then `load`; the book is handed out only when it loaded.
template <class Load>
mybook_status OpenWith(mybook_book** out, Load&& load) {
  if (!out) return MYBOOK_E_INVALID;
  return Guard([&] {
    auto book = std::make_unique<mybook_book>();
    const mybook_status status = load(book.get());
    if (status == MYBOOK_OK) *out = book.release();
    return status;
  });
}

}  // namespace

namespace mybook::c_api {

const char* StatusText(mybook_status status) {
  switch (status) {
    case MYBOOK_OK: return "not an error";
    case MYBOOK_E_INVALID: return "a value the call does not take (a NULL, a field of another "
                                  "record, a text it refuses)";
    case MYBOOK_E_RANGE: return "an index past the end of its list";
    case MYBOOK_E_NOT_FOUND: return "no such file or directory";
    case MYBOOK_E_ACCESS: return "the file or directory may not be opened so";
    case MYBOOK_E_IO: return "the system failed a read or a write";
    case MYBOOK_E_DAMAGED: return "the bytes are not a book";
    case MYBOOK_E_PASSWORD: return "an encrypted book that the password does not open";
    case MYBOOK_E_TOO_LARGE: return "too large for a book (2 GiB - 1 bytes; a title 100 units)";
    case MYBOOK_E_NOMEM: return "memory ran out";
    case MYBOOK_E_UNSUPPORTED: return "OpenSSL offers no DES cipher";
    case MYBOOK_E_INTERNAL: return "a fault of the library itself";
  }
  return "an unknown status";
}

void CopyText(std::initializer_list<const char*> pieces, char* out, std::size_t size) noexcept {
  std::size_t n = 0;
  unsigned char next = 0;  // the first byte that did not fit
  for (const char* piece : pieces) {
    for (const char* c = piece; *c && next == 0; ++c) {
      if (n + 1 < size) {
        out[n++] = *c;
      } else {
        next = static_cast<unsigned char>(*c);
      }
    }
  }
  // Cut in a character: back to its first byte.
  if ((next & 0xC0) == 0x80) {
    while (n > 0 && (static_cast<unsigned char>(out[n - 1]) & 0xC0) == 0x80) --n;
    if (n > 0) --n;
  }
  out[n] = '\0';
}

}  // namespace mybook::c_api

extern "C" {

const char* mybook_version(void) { return MYBOOK_VERSION_STRING; }

const char* mybook_status_name(mybook_status status) {
  switch (status) {
    case MYBOOK_OK: return "MYBOOK_OK";
    case MYBOOK_E_INVALID: return "MYBOOK_E_INVALID";
    case MYBOOK_E_RANGE: return "MYBOOK_E_RANGE";
    case MYBOOK_E_NOT_FOUND: return "MYBOOK_E_NOT_FOUND";
    case MYBOOK_E_ACCESS: return "MYBOOK_E_ACCESS";
    case MYBOOK_E_IO: return "MYBOOK_E_IO";
    case MYBOOK_E_DAMAGED: return "MYBOOK_E_DAMAGED";
    case MYBOOK_E_PASSWORD: return "MYBOOK_E_PASSWORD";
    case MYBOOK_E_TOO_LARGE: return "MYBOOK_E_TOO_LARGE";
    case MYBOOK_E_NOMEM: return "MYBOOK_E_NOMEM";
    case MYBOOK_E_UNSUPPORTED: return "MYBOOK_E_UNSUPPORTED";
    case MYBOOK_E_INTERNAL: return "MYBOOK_E_INTERNAL";
  }
  return "MYBOOK_E_UNKNOWN";
}

const char* mybook_errmsg(const mybook_book* book) {
  if (!book) return "mybook_errmsg: no book (NULL)";
  return book->error;
}

mybook_status mybook_new(mybook_book** out) {
  return OpenWith(out, [](mybook_book*) { return MYBOOK_OK; });
}

mybook_status mybook_load(mybook_book* book, const char* path_utf8,
                          const char* password_or_null) {
  return Noted(book, "mybook_load", [&]() -> mybook_status {
    if (!book || !path_utf8) return MYBOOK_E_INVALID;
    return Guard([&] {
      Path path;
      if (!PathFromUtf8(path_utf8, &path)) return MYBOOK_E_INVALID;
      return LoadFile(book, path, password_or_null);
    });
  });
}

mybook_status mybook_load_w(mybook_book* book, const uint16_t* path_utf16,
                            const char* password_or_null) {
  return Noted(book, "mybook_load_w", [&]() -> mybook_status {
    if (!book || !path_utf16) return MYBOOK_E_INVALID;
    return Guard([&] { return LoadFile(book, PathFromUtf16(path_utf16), password_or_null); });
  });
}

mybook_status mybook_load_memory(mybook_book* book, const void* data, size_t size,
                                 const char* password_or_null) {
  return Noted(book, "mybook_load_memory", [&]() -> mybook_status {
    if (!book) return MYBOOK_E_INVALID;
    return Guard([&] { return LoadMemory(book, data, size, password_or_null); });
  });
}

mybook_status mybook_open(const char* path_utf8, const char* password_or_null,
                          mybook_book** out) {
  if (!path_utf8) return MYBOOK_E_INVALID;
  return OpenWith(out, [&](mybook_book* book) {
    return mybook_load(book, path_utf8, password_or_null);
  });
}

mybook_status mybook_open_w(const uint16_t* path_utf16, const char* password_or_null,
                            mybook_book** out) {
  if (!path_utf16) return MYBOOK_E_INVALID;
  return OpenWith(out, [&](mybook_book* book) {
    return mybook_load_w(book, path_utf16, password_or_null);
  });
}

mybook_status mybook_open_memory(const void* data, size_t size,
                                 const char* password_or_null, mybook_book** out) {
  return OpenWith(out, [&](mybook_book* book) {
    return mybook_load_memory(book, data, size, password_or_null);
  });
}

mybook_status mybook_last_fault(const mybook_book* book, const char** place,
                                uint32_t* offset, const char** message) {
  if (!book) return MYBOOK_E_INVALID;
  if (!book->has_fault) return MYBOOK_E_NOT_FOUND;
  if (place) *place = book->fault_place.c_str();
  if (offset) *offset = book->fault_offset;
  if (message) *message = book->fault_message.c_str();
  return MYBOOK_OK;
}

void mybook_close(mybook_book* book) {
  if (!book) return;
  ReleaseMemory(book);
  delete book;
}

}  // extern "C"
