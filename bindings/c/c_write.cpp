// Saving, encrypting and reporting a book through the C interface, and the
// building of new books. A save is the core's one save; the report goes
// through the core's sink. Unlike CMyBook's BinToFile and Dump, these give
// the status of the system call that failed.
#include <iterator>
#include <memory>

#include "bindings/c/c_book.h"
#include "content/pool_layout.h"
#include "document/document.h"
#include "document/save_rule.h"
#include "dump/book_report.h"
#include "dump/utf16_text.h"
#include "image/sentence_walk.h"
#include "platform/output_stream.h"

using namespace mybook::c_api;

namespace {

// Expects to run inside WithPath's Guard. The empty path is refused here because both path makers
// accept an empty string and report success.
mybook_status Save(const mybook_book* book, const Path& path, const char* password) {
  if (path.empty()) return MYBOOK_E_INVALID;
  // The length is taken only from a real pointer, since char_traits::length cannot read null. An
  // empty password also has length 0, so the pointer alone tells "" from no password.
  return Says(book, mybook::SaveBookImage(book->tree(), book->image, book->length, path.c_str(),
                                          password,
                                          password ? std::char_traits<char>::length(password) : 0));
}

mybook_status Dump(const mybook_book* book, const Path& path) {
  if (path.empty()) return MYBOOK_E_INVALID;
  // Cleared first, so that the error read after a failed Open is not one left by an earlier call.
  mybook::ClearSystemError();
  const std::unique_ptr<mybook::OutputStream> stream = mybook::OutputStream::Open(path.c_str());
  if (!stream) return static_cast<mybook_status>(
      mybook::SystemStatus(mybook::CurrentSystemError()).code());
  mybook::StreamSink sink(stream.get());
  mybook::Utf16Text text(&sink);
  mybook::FormatBookReport(book->tree(), book->image, book->length, &text);
  // Drained before the stream is judged and committed, so that the text's last units are part of
  // what Commit completes.
  text.Drain();
  // Commit is not tried once a write has failed. Either failure is read from the stream itself,
  // not from the current system error as for Open.
  if (!stream->ok() || !stream->Commit()) {
    return static_cast<mybook_status>(mybook::SystemStatus(stream->error()).code());
  }
  return MYBOOK_OK;
}

// Makes the path and runs the operation within one Guard, as both can allocate. A maker that
// returns false ends the call with MYBOOK_E_INVALID before `run` is reached.
template <class MakePath>
mybook_status WithPath(MakePath&& make, mybook_status (*run)(const mybook_book*, const Path&,
                                                            const char*),
                       const mybook_book* book, const char* password) {
  return Guard([&] {
    Path path;
    if (!make(&path)) return MYBOOK_E_INVALID;
    return run(book, path, password);
  });
}

// Gives Dump the signature WithPath's `run` pointer needs.
mybook_status DumpIgnoringPassword(const mybook_book* book, const Path& path, const char*) {
  return Dump(book, path);
}

// Captures the pointer only; the conversion happens when WithPath calls the lambda, inside its
// Guard.
auto Utf8Path(const char* utf8) {
  return [utf8](Path* path) { return PathFromUtf8(utf8, path); };
}

auto Utf16Path(const uint16_t* utf16) {
  return [utf16](Path* path) {
    *path = PathFromUtf16(utf16);
    // Units are copied without a check, so a lone surrogate such as 0xD800 goes into the path,
    // whereas malformed UTF-8 is refused.
    return true;
  };
}

// Whether every string field of `tree` holds a handle below `count`.
bool HoldsHandles(const tagBookInfo& tree, std::uint32_t count) {
  bool ok = true;
  mybook::ForEachSentence(tree, [&](const tagSentenceBinary& s) {
    mybook::ForEachStringRef(s, [&](const StringRef& ref) {
      // Handles count from 0: with a count of 3, handles 0 to 2 pass and 3 fails. With a count of
      // 0 every reference fails.
      if (ref.Offset >= count) ok = false;
    });
  });
  return ok;
}

// A 0 unit would end the string there for every reader: refused.
mybook_status AddUnits(mybook_builder* builder, const std::u16string& units,
                       std::uint32_t* handle) {
  if (units.find(u'\0') != std::u16string::npos) return MYBOOK_E_INVALID;
  // One more string would wrap the 32-bit count to 0, and HoldsHandles would then refuse every
  // handle.
  if (builder->count == UINT32_MAX) return MYBOOK_E_TOO_LARGE;
  *handle = builder->strings.Add(units, false, 0);
  // Raised only after Add has returned, so an Add that throws leaves the count as it was.
  ++builder->count;
  return MYBOOK_OK;
}

}  // namespace

extern "C" {

mybook_status mybook_save(mybook_book* book, const char* path_utf8) {
  return Noted(book, "mybook_save", [&]() -> mybook_status {
    if (!book || !path_utf8) return MYBOOK_E_INVALID;
    return WithPath(Utf8Path(path_utf8), Save, book, nullptr);
  });
}

mybook_status mybook_save_w(mybook_book* book, const uint16_t* path_utf16) {
  return Noted(book, "mybook_save_w", [&]() -> mybook_status {
    if (!book || !path_utf16) return MYBOOK_E_INVALID;
    return WithPath(Utf16Path(path_utf16), Save, book, nullptr);
  });
}

mybook_status mybook_save_encrypted(mybook_book* book, const char* path_utf8,
                                    const char* password) {
  return Noted(book, "mybook_save_encrypted", [&]() -> mybook_status {
    // A null password is an error here, because Save would take it to mean no password at all.
    if (!book || !path_utf8 || !password) return MYBOOK_E_INVALID;
    return WithPath(Utf8Path(path_utf8), Save, book, password);
  });
}

mybook_status mybook_save_encrypted_w(mybook_book* book, const uint16_t* path_utf16,
                                      const char* password) {
  return Noted(book, "mybook_save_encrypted_w", [&]() -> mybook_status {
    if (!book || !path_utf16 || !password) return MYBOOK_E_INVALID;
    return WithPath(Utf16Path(path_utf16), Save, book, password);
  });
}

mybook_status mybook_dump(mybook_book* book, const char* path_utf8) {
  return Noted(book, "mybook_dump", [&]() -> mybook_status {
    if (!book || !path_utf8) return MYBOOK_E_INVALID;
    return WithPath(Utf8Path(path_utf8), DumpIgnoringPassword, book, nullptr);
  });
}

mybook_status mybook_dump_w(mybook_book* book, const uint16_t* path_utf16) {
  return Noted(book, "mybook_dump_w", [&]() -> mybook_status {
    if (!book || !path_utf16) return MYBOOK_E_INVALID;
    return WithPath(Utf16Path(path_utf16), DumpIgnoringPassword, book, nullptr);
  });
}

mybook_status mybook_builder_new(mybook_builder** out) {
  if (!out) return MYBOOK_E_INVALID;
  return Guard([&] {
    *out = new mybook_builder();
    return MYBOOK_OK;
  });
}

// Null is accepted, as delete ignores it.
void mybook_builder_free(mybook_builder* builder) { delete builder; }

mybook_status mybook_builder_add_utf8(mybook_builder* builder, const char* text,
                                      uint32_t* handle) {
  if (!builder || !text || !handle) return MYBOOK_E_INVALID;
  return Guard([&] {
    std::u16string units;
    // The text ends at its first NUL, so AddUnits's refusal of 0 units matters only to
    // mybook_builder_add16, which takes a count.
    if (!FromUtf8(text, &units)) return MYBOOK_E_INVALID;
    return AddUnits(builder, units, handle);
  });
}

mybook_status mybook_builder_add16(mybook_builder* builder, const uint16_t* units,
                                   uint32_t count, uint32_t* handle) {
  // Null units with a count of 0 are allowed and add the empty string.
  if (!builder || (!units && count > 0) || !handle) return MYBOOK_E_INVALID;
  return Guard([&] { return AddUnits(builder, std::u16string(units, units + count), handle); });
}

mybook_status mybook_build(const mybook_builder* builder, const mybook_book* records,
                           mybook_book** out) {
  return Noted(records, "mybook_build", [&]() -> mybook_status {
    if (!builder || !records || !out) return MYBOOK_E_INVALID;
    return Guard([&] {
      // The records' string fields are read as this builder's handles, so they are checked before
      // the layout uses them.
      if (!HoldsHandles(records->tree(), builder->count)) return MYBOOK_E_INVALID;
      auto built = std::make_unique<mybook_book>();
      tagBookInfo& tree = built->tree();
      tree = records->tree();
      // LayOutBook takes pointers it can write through, so it is given copies, not the const
      // builder and records.
      mybook::content::PoolStrings strings = builder->strings;
      built->memory = mybook::content::LayOutBook(&tree, &strings);
      // Points into `memory`, so any later change to that vector must set image and length again.
      built->image = built->memory.data();
      built->length = static_cast<std::uint32_t>(built->memory.size());
      *out = built.release();
      return MYBOOK_OK;
    });
  });
}

}  // extern "C"
