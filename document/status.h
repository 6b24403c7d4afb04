// The outcome of every call of the book core: a code, a message a person
// reads, the system's error number where the system failed, and, for a
// damaged book, where in its image it stops making sense. Front ends
// translate a Status (to 0/1, to mybook_status, to an exception, to an exit
// status and a line, to an HTTP answer); none of them works out a reason of
// its own.
#ifndef MYBOOK_DOCUMENT_STATUS_H_
#define MYBOOK_DOCUMENT_STATUS_H_

#include <cstdint>
#include <string>
#include <utility>

namespace mybook {

// The values are mybook_status's (include/mybook.h), which the C interface
// checks at compile time.
enum class StatusCode : int {
  kOk = 0,
  kInvalid = 1,     // a value the call does not take (a 0 unit, a bad field)
  kRange = 2,       // an index past the end of its list
  kNotFound = 3,    // no such file or directory
  kAccess = 4,      // the file or directory may not be opened so
  kIo = 5,          // the system failed a read or a write (a full disk)
  kDamaged = 6,     // the bytes are not a book: see Status::fault()
  kPassword = 7,    // an encrypted book that the password does not open
  kTooLarge = 8,    // past 2 GiB - 1 bytes, or a title past its 100 units
  kNoMemory = 9,    // memory ran out; nothing changed
  kUnsupported = 10,  // the cipher is not on offer
  kInternal = 11,   // a fault of the library itself
};

// Where a damaged book stops making sense, and what the bytes most likely
// are instead. The words are the core's; a front end adds only the name of
// its own option (booktool's "-e", Python's `password=`) to a hint.
struct BookFault {
  std::string place;          // "Lessons[2].KeySentences[0]", "" for the header
  std::uint32_t offset = 0;   // the first byte that does not fit
  std::uint64_t needed = 0;   // the bytes it needs from `offset`
  std::string description;    // "the count of KeySentences ... needs ..."
  bool cut_short = false;     // the records run past the end of the bytes
  bool looks_like_json = false;    // a JSON document, not a book
  bool may_be_encrypted = false;   // read as plain, but its size fits the cipher
};

class Status {
 public:
  Status() = default;  // kOk
  Status(StatusCode code, std::string message, int system_error = 0)
      : code_(code), message_(std::move(message)), system_error_(system_error) {}
  static Status Ok() { return Status(); }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  // Lower case, no trailing period, no file name: the front end puts the
  // name it shows in front ("book.dat: the file is cut short ...").
  const std::string& message() const { return message_; }
  // errno (or GetLastError on Windows) when the system failed; else 0.
  int system_error() const { return system_error_; }

  bool has_fault() const { return has_fault_; }
  const BookFault& fault() const { return fault_; }
  Status& WithFault(BookFault fault) {
    fault_ = std::move(fault);
    has_fault_ = true;
    return *this;
  }

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
  int system_error_ = 0;
  bool has_fault_ = false;
  BookFault fault_;
};

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_STATUS_H_
