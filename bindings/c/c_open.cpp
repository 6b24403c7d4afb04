// The C interface's books: made, opened from a file or from memory, and
// closed; the fault of a refused book; the version and the status names. A
// load goes into a fresh CMyBook that replaces the book's only once it has
// succeeded, so a failed load leaves the book as it was.
#include <algorithm>
#include <cstring>
#include <utility>

#include "bindings/c/c_book.h"
#include "content/parse_fault_text.h"
#include "crypto/decrypt_image.h"
#include "crypto/wipe.h"
#include "image/book_parser.h"
#include "image/image_layout.h"
#include "image/tree_wipe.h"

#ifndef MYBOOK_VERSION
#error "MYBOOK_VERSION is defined by the build"
#endif

using namespace mybook::c_api;

namespace {

const unsigned char* Bytes(const char* password) {
  return reinterpret_cast<const unsigned char*>(password);
}

// Memory that held a decrypted book is cleared before it goes.
void ReleaseMemory(mybook_book* book) {
  mybook::Wipe(book->memory.data(), book->memory.size());
  std::vector<unsigned char>().swap(book->memory);
}

// Parses `image` once more, as booktool does after a failed Load, and keeps
// the words for where it does not fit.
void RecordFault(mybook_book* book, const unsigned char* image, std::uint32_t length) {
  static const unsigned char kNothing = 0;
  tagBookInfo scratch;
  mybook::ParseFault fault;
  const bool parsed = mybook::ParseBookImage(image ? image : &kNothing, image ? length : 0,
                                             &scratch, &fault);
  mybook::WipeTitles(scratch);  // copied out of a book that may be decrypted
  if (parsed) return;
  book->fault_place = mybook::content::ParseFaultPath(fault);
  book->fault_message = mybook::content::DescribeParseFault(fault, length);
  book->fault_offset = fault.offset;
  book->has_fault = true;
}

void ClearFault(mybook_book* book) {
  book->has_fault = false;
  book->fault_place.clear();
  book->fault_message.clear();
  book->fault_offset = 0;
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
  // Why not, from what the one read left in the object.
  if (size == 0) {
    RecordFault(book, nullptr, 0);
    return MYBOOK_E_DAMAGED;
  }
  if (!image) {
    // Nothing was read: the file went away, or there was no memory for it.
    std::uint64_t now = 0;
    const mybook_status again = ProbeBookFile(path.c_str(), &now);
    return again == MYBOOK_OK ? MYBOOK_E_NOMEM : again;
  }
  if (password) {
    if (length > 0) RecordFault(book, image, length);
    return MYBOOK_E_PASSWORD;
  }
  if (length != size) return MYBOOK_E_IO;  // a short read, or another file
  RecordFault(book, image, length);
  return book->has_fault ? MYBOOK_E_DAMAGED : MYBOOK_E_IO;
}

mybook_status LoadMemory(mybook_book* book, const void* data, std::size_t size,
                         const char* password) {
  if (!data && size > 0) return MYBOOK_E_INVALID;
  ClearFault(book);
  if (size > mybook::kMaxBookFileSize) return MYBOOK_E_TOO_LARGE;
  const auto* in = static_cast<const unsigned char*>(data);
  std::vector<unsigned char> image;
  // However this ends (an exception too), a decrypted image that the book
  // did not take is wiped; one it took has left `image` empty.
  struct WipeUntaken {
    std::vector<unsigned char>* bytes;
    ~WipeUntaken() { mybook::Wipe(bytes->data(), bytes->size()); }
  } wipe_untaken{&image};
  if (password && size > 0) {
    // DecryptImage writes a 0 behind the plaintext, which is shorter than
    // the input.
    image.resize(size);
    const std::int32_t n = mybook::DecryptImage(image.data(), Bytes(password), in,
                                                static_cast<std::int32_t>(size));
    if (n <= 0) return MYBOOK_E_PASSWORD;
    image.resize(static_cast<std::size_t>(n));
  } else if (size > 0) {
    image.assign(in, in + size);
  }
  auto fresh = std::make_unique<CMyBook>();
  static const unsigned char kNothing = 0;
  const unsigned char* bytes = image.empty() ? &kNothing : image.data();
  const auto length = static_cast<std::uint32_t>(image.size());
  if (!mybook::ParseBookImage(bytes, length, fresh->GetBookForFriend())) {
    RecordFault(book, bytes, length);
    return password && size > 0 ? MYBOOK_E_PASSWORD : MYBOOK_E_DAMAGED;
  }
  ReleaseMemory(book);
  book->book = std::move(fresh);
  book->memory = std::move(image);
  book->image = book->memory.data();
  book->length = length;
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

extern "C" {

const char* mybook_version(void) { return MYBOOK_VERSION; }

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

mybook_status mybook_new(mybook_book** out) {
  return OpenWith(out, [](mybook_book*) { return MYBOOK_OK; });
}

mybook_status mybook_load(mybook_book* book, const char* path_utf8,
                          const char* password_or_null) {
  if (!book || !path_utf8) return MYBOOK_E_INVALID;
  return Guard([&] {
    Path path;
    if (!PathFromUtf8(path_utf8, &path)) return MYBOOK_E_INVALID;
    return LoadFile(book, path, password_or_null);
  });
}

mybook_status mybook_load_w(mybook_book* book, const uint16_t* path_utf16,
                            const char* password_or_null) {
  if (!book || !path_utf16) return MYBOOK_E_INVALID;
  return Guard([&] { return LoadFile(book, PathFromUtf16(path_utf16), password_or_null); });
}

mybook_status mybook_load_memory(mybook_book* book, const void* data, size_t size,
                                 const char* password_or_null) {
  if (!book) return MYBOOK_E_INVALID;
  return Guard([&] { return LoadMemory(book, data, size, password_or_null); });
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
