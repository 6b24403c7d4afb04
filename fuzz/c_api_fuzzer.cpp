// Fuzz target: the C interface driven by random calls with random indexes,
// fields, values and buffer sizes over a book opened from the input. Every
// call must answer with a status, never crash; a failed call must leave the
// book as it was and a message for mybook_errmsg; a copied string obeys
// snprintf's rule; a string set reads back as set, or as before when it is
// refused; a compaction leaves every string reading as it did; and at the
// end the edited book must save, reopen and dump, the reopened book having
// the same records.
//
// The calls are read from the input's end backwards, from the string pool,
// so that a mutation there changes the calls and leaves the book loadable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/byte_source.h"
#include "fuzz/fuzz_support.h"
#include "mybook.h"

namespace {

using mybook::fuzz::ByteSource;
using mybook::fuzz::Check;

// Upper bounds for one input. An insert grows the tree that the checks walk, and a compaction step
// reads every sentence string twice, so both have tighter limits than calls in general.
constexpr int kMaxCalls = 400;
constexpr int kMaxInserts = 64;
constexpr int kMaxCompactions = 4;

// Relies on the status codes running without a gap from MYBOOK_OK to MYBOOK_E_INTERNAL; a code
// added outside that range would fail the checks.
bool Known(mybook_status s) { return s >= MYBOOK_OK && s <= MYBOOK_E_INTERNAL; }

// Indexes near the lists' ends more often than not.
std::uint32_t Index(ByteSource& in) {
  // 240 of the 256 byte values give an index from 0 to 7, for example 0x13 (19) gives 3. The
  // remaining 16 take four more bytes and give any 32-bit index, which tests the range checks.
  const std::uint8_t b = in.Byte();
  return b < 0xF0 ? b % 8 : in.U32();
}

mybook_section Section(ByteSource& in) { return static_cast<mybook_section>(in.Byte() % 6); }

// Any field code, most often one of a record's.
mybook_field Field(ByteSource& in) {
  const std::uint8_t b = in.Byte();
  // Eight of the 256 byte values give an arbitrary 32-bit code, so the calls also have to answer
  // for fields that may not exist.
  if (b >= 0xF8) return static_cast<mybook_field>(in.U32());
  const int kinds[] = {0x100, 0x180, 0x200, 0x280, 0x300, 0x400, 0x480, 0x500};
  // The low three bits pick the base and the rest the distance from it, 0 to 17. For example 0x2B
  // (43) gives 43 % 8 = 3 and 43 / 8 = 5, so the field is 0x280 + 5 = 0x285.
  return static_cast<mybook_field>(kinds[b % 8] + (b / 8) % 18);
}

std::int64_t Value(ByteSource& in) {
  // The first byte chooses the width: -128 to 127, any signed 32-bit number, 0 to 2^32 - 1, or any
  // 64-bit pattern. The wider ones reach values that do not fit a 32-bit field.
  const std::uint8_t b = in.Byte();
  switch (b % 4) {
    case 0: return static_cast<std::int8_t>(in.Byte());
    case 1: return static_cast<std::int32_t>(in.U32());
    case 2: return in.U32();
    default: return static_cast<std::int64_t>(static_cast<std::uint64_t>(in.U32()) << 32 |
                                              in.U32());
  }
}

// Copies out a string with a random capacity and checks the rule.
template <class Call>
void CheckCopy(ByteSource& in, Call&& call) {
  const std::size_t capacity = in.Byte() % 24;
  // One byte more than the call is told about, filled with a marker. If the marker at
  // buffer[capacity] changes, the call wrote past its limit.
  std::vector<char> buffer(capacity + 1, '\x7F');
  std::size_t needed = 12345;
  // A null buffer is passed only together with capacity 0, and then for half of the flag bytes.
  // The flag byte is consumed only when the capacity is 0.
  const mybook_status s = call(capacity == 0 && (in.Byte() & 1) ? nullptr : buffer.data(),
                               capacity, &needed);
  Check(Known(s), "a known status");
  if (s != MYBOOK_OK) return;
  Check(buffer[capacity] == '\x7F', "nothing written past the capacity");
  // With no capacity there is no room for a terminator, so strlen must not run on the buffer.
  if (capacity == 0) return;
  const std::size_t n = std::strlen(buffer.data());
  // `needed` is the full length without the terminator. With capacity 8, a 5-byte text must give
  // needed 5 and n 5; a 12-byte text gives needed 12 and an n of at most 7, with no exact cut
  // demanded.
  Check(n < capacity && n <= needed, "the copy ends inside the buffer");
  if (needed < capacity) Check(n == needed, "a text that fits is copied whole");
}

// Reads every unit of a *16 result, where the sanitizers see them.
std::uint32_t Touch(const void* units, std::uint32_t count) {
  // `count` is in 16-bit units, hence twice as many bytes. Reading bytewise needs no alignment,
  // and a count of 0 never touches the pointer.
  std::uint32_t sum = 0;
  const auto* bytes = static_cast<const unsigned char*>(units);
  for (std::uint32_t i = 0; i < 2 * count; ++i) sum = sum * 31 + bytes[i];
  return sum;
}

// The shape and the numbers of a book, to compare two books by.
struct Shape {
  // Counts and sentence ids in walk order. Each count is pushed before what it counts, so the same
  // ids split differently over lists do not flatten to equal vectors.
  std::vector<std::int64_t> values;
  void Walk(const mybook_book* book) {
    std::uint32_t lessons = 0;
    Check(mybook_lesson_count(book, &lessons) == MYBOOK_OK, "lesson count");
    values.push_back(lessons);
    for (std::uint32_t l = 0; l < lessons; ++l) {
      for (int s = MYBOOK_KEY_SENTENCES; s <= MYBOOK_READING; ++s) {
        const auto section = static_cast<mybook_section>(s);
        std::uint32_t items = 0;
        Check(mybook_section_count(book, l, section, &items) == MYBOOK_OK, "section");
        values.push_back(items);
        // These two sections are a single sentence list, so their count is recorded and the list
        // is then visited once, as item 0. Without this, a section of 12 sentences would have its
        // list walked 12 times.
        if (section == MYBOOK_KEY_SENTENCES || section == MYBOOK_FREE_DIALOG) items = 1;
        for (std::uint32_t item = 0; item < items; ++item) {
          // Only reading articles have paragraphs; the other sections are addressed with paragraph
          // 0.
          std::uint32_t paragraphs = 1;
          if (section == MYBOOK_READING) mybook_paragraph_count(book, l, item, &paragraphs);
          for (std::uint32_t p = 0; p < paragraphs; ++p) {
            std::uint32_t n = 0;
            Check(mybook_sentence_count(book, l, section, item, p, &n) == MYBOOK_OK, "list");
            values.push_back(n);
            for (std::uint32_t i = 0; i < n; ++i) {
              std::int64_t v = 0;
              mybook_sentence_number(book, l, section, item, p, i, MYBOOK_SENTENCE_ID, &v);
              values.push_back(v);
            }
          }
        }
      }
    }
  }
};

// The UTF-8 of a string, or "(none)" when there is none at that place.
std::string StringAt(const mybook_book* book, std::uint32_t l, mybook_section section,
                     std::uint32_t item, std::uint32_t p, std::uint32_t i, mybook_field field) {
  // The first call has no buffer and only measures; the second fills one with room for the
  // terminator, which the resize drops. A 5-byte text takes a 6-byte buffer. Any failure gives
  // "(none)", so callers can compare the results before and after a call even where no string
  // exists.
  std::size_t needed = 0;
  if (mybook_string_utf8(book, l, section, item, p, i, field, nullptr, 0, &needed) !=
      MYBOOK_OK) {
    return "(none)";
  }
  std::string text(needed + 1, '\0');
  mybook_string_utf8(book, l, section, item, p, i, field, &text[0], text.size(), &needed);
  text.resize(needed);
  return text;
}

// Every string of every sentence, in order.
std::vector<std::string> AllStrings(const mybook_book* book) {
  // The order depends on the tree alone, so two results can be compared with == as long as no
  // record was added or removed in between.
  std::vector<std::string> strings;
  std::uint32_t lessons = 0;
  mybook_lesson_count(book, &lessons);
  for (std::uint32_t l = 0; l < lessons; ++l) {
    for (int s = MYBOOK_KEY_SENTENCES; s <= MYBOOK_READING; ++s) {
      const auto section = static_cast<mybook_section>(s);
      std::uint32_t items = 1;
      if (section == MYBOOK_DIALOGS || section == MYBOOK_READING) {
        mybook_section_count(book, l, section, &items);
      }
      for (std::uint32_t item = 0; item < items; ++item) {
        std::uint32_t paragraphs = 1;
        if (section == MYBOOK_READING) mybook_paragraph_count(book, l, item, &paragraphs);
        for (std::uint32_t p = 0; p < paragraphs; ++p) {
          std::uint32_t n = 0;
          mybook_sentence_count(book, l, section, item, p, &n);
          for (std::uint32_t i = 0; i < n; ++i) {
            // Visits every second field code from the first string field to the last, so the codes
            // in between are never asked for.
            for (int f = MYBOOK_SENTENCE_ENGLISH; f <= MYBOOK_SENTENCE_WAVE_FILE_NAME; f += 2) {
              strings.push_back(StringAt(book, l, section, item, p, i, static_cast<mybook_field>(f)));
            }
          }
        }
      }
    }
  }
  return strings;
}

// Shared by all steps of one input. An attempt is counted before its call, so a refused insert
// uses up the budget too.
struct Budget {
  int inserts = 0;
  int compactions = 0;
};

// Makes one random call. The whole address and the field are read first, whether or not the chosen
// call uses them, and then the byte that selects the call. If the input runs out midway, the
// remaining choices are 0.
void Step(mybook_book* book, ByteSource& in, Budget* budget) {
  const std::uint32_t l = Index(in);
  const mybook_section section = Section(in);
  const std::uint32_t item = Index(in);
  const std::uint32_t p = Index(in);
  const std::uint32_t i = Index(in);
  const mybook_field field = Field(in);
  std::int64_t v = 0;
  std::uint32_t n = 0;
  const void* units = nullptr;
  mybook_status s = MYBOOK_OK;
  switch (in.Byte() % 16) {
    case 0:
      s = mybook_section_count(book, l, section, &n);
      break;
    case 1:
      s = mybook_sentence_count(book, l, section, item, p, &n);
      break;
    case 2:
      s = mybook_paragraph_count(book, l, item, &n);
      break;
    case 3: {
      // A number read, set, read again: a refused value changes nothing.
      std::int64_t before = 0, after = 0;
      const std::int64_t value = Value(in);
      const mybook_status read = mybook_sentence_number(book, l, section, item, p, i, field,
                                                        &before);
      // The value must be stored exactly or refused. A set that kept only the low 32 bits of 2^32
      // + 5 would read back as 5 and fail the check below.
      s = mybook_set_sentence_number(book, l, section, item, p, i, field, value);
      if (read == MYBOOK_OK) {
        Check(mybook_sentence_number(book, l, section, item, p, i, field, &after) ==
                  MYBOOK_OK, "the number reads again");
        Check(after == (s == MYBOOK_OK ? value : before), "a set takes or leaves the value");
      }
      break;
    }
    case 4:
      s = mybook_set_lesson_number(book, l, field, Value(in));
      if (s == MYBOOK_OK) s = mybook_lesson_number(book, l, field, &v);
      break;
    case 5:
      s = mybook_set_book_number(book, field, Value(in));
      mybook_book_number(book, field, &v);
      // This status replaces those of the two calls above, so it is the one judged after the
      // switch.
      s = (in.Byte() & 1) ? mybook_set_dialog_number(book, l, item, field, Value(in))
                          : mybook_set_article_number(book, l, item, field, Value(in));
      break;
    case 6:
      s = mybook_string16(book, l, section, item, p, i, field, &units, &n);
      // The pointer and count are used only after a success.
      if (s == MYBOOK_OK) Touch(units, n);
      break;
    case 7:
      CheckCopy(in, [&](char* b, std::size_t c, std::size_t* needed) {
        return mybook_string_utf8(book, l, section, item, p, i, field, b, c, needed);
      });
      break;
    case 8: {
      // Any 32-bit offset, taken from the input and not from a record, so it may point anywhere
      // inside or outside the book.
      const std::uint32_t offset = in.U32();
      s = mybook_string_at16(book, offset, &units, &n);
      if (s == MYBOOK_OK) Touch(units, n);
      CheckCopy(in, [&](char* b, std::size_t c, std::size_t* needed) {
        return mybook_string_at_utf8(book, offset, b, c, needed);
      });
      break;
    }
    case 9:
      s = mybook_title16(book, l, item, field, &units, &n);
      if (s == MYBOOK_OK) Touch(units, n);
      CheckCopy(in, [&](char* b, std::size_t c, std::size_t* needed) {
        return mybook_title_utf8(book, l, item, field, b, c, needed);
      });
      break;
    case 10: {
      std::uint16_t title[101];
      // 0 to 101 units, so the loop can fill the array but not overrun it.
      const std::uint32_t count = in.Byte() % 102;
      for (std::uint32_t k = 0; k < count; ++k) title[k] = static_cast<std::uint16_t>(in.U32());
      s = mybook_set_title16(book, l, item, field, title, count);
      break;
    }
    case 11:
      // With the budget spent, s is still MYBOOK_OK and the step passes without a call.
      if (budget->inserts >= kMaxInserts) break;
      ++budget->inserts;
      switch (in.Byte() % 5) {
        case 0: s = mybook_insert_lesson(book, l); break;
        case 1: s = mybook_insert_dialog(book, l, item); break;
        case 2: s = mybook_insert_article(book, l, item); break;
        case 3: s = mybook_insert_paragraph(book, l, item, p); break;
        default: s = mybook_insert_sentence(book, l, section, item, p, i); break;
      }
      break;
    case 12:
      switch (in.Byte() % 5) {
        case 0: s = mybook_remove_lesson(book, l); break;
        case 1: s = mybook_remove_dialog(book, l, item); break;
        case 2: s = mybook_remove_article(book, l, item); break;
        case 3: s = mybook_remove_paragraph(book, l, item, p); break;
        default: s = mybook_remove_sentence(book, l, section, item, p, i); break;
      }
      break;
    case 13: {
      // A string set reads back as its units (a 0 unit refused), or as
      // before when refused.
      std::uint16_t text[24];
      const std::uint32_t count = in.Byte() % 25;
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t b = in.Byte();
        // Mostly letters, for example 0x1C (28) gives 28 % 26 = 2, a 'c'. Bytes from 0xE0 up bring
        // in arbitrary units, 0 and unpaired surrogates among them.
        text[k] = b < 0xE0 ? static_cast<std::uint16_t>('a' + b % 26)
                           : static_cast<std::uint16_t>(in.U32());
      }
      // Must be read before the set, as it is what a refusal is compared with.
      const std::string before = StringAt(book, l, section, item, p, i, field);
      s = mybook_set_text16(book, l, section, item, p, i, field, text, count);
      const std::string after = StringAt(book, l, section, item, p, i, field);
      if (s != MYBOOK_OK) {
        Check(after == before, "a refused string set changes nothing");
      } else {
        std::uint32_t n16 = 0;
        // Compares raw units, with no conversion in between. The length is tested first, so memcmp
        // cannot read past a shorter result.
        Check(mybook_string16(book, l, section, item, p, i, field, &units, &n16) == MYBOOK_OK &&
                  n16 == count && std::memcmp(units, text, 2 * count) == 0,
              "a string set reads back as set");
      }
      break;
    }
    case 14: {
      if (budget->compactions >= kMaxCompactions) break;
      ++budget->compactions;
      // Taken before the compaction so that both walks see the same records; only the string
      // storage may differ.
      const std::vector<std::string> before = AllStrings(book);
      s = mybook_compact(book);
      Check(s == MYBOOK_OK, "a book compacts");
      Check(AllStrings(book) == before, "a compaction keeps every string as it reads");
      break;
    }
    default:
      s = mybook_lesson_number(book, l, field, &v);
      s = mybook_dialog_number(book, l, item, field, &v);
      s = mybook_article_number(book, l, item, field, &v);
      break;
  }
  Check(Known(s), "a known status");
  // Reads the message of the book's latest failure, so a non-empty text is required only when s is
  // a failure.
  Check(s == MYBOOK_OK || *mybook_errmsg(book), "a failed call leaves its message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mybook_book* book = nullptr;
  if (mybook_open_memory(data, size, nullptr, &book) != MYBOOK_OK) {
    // Not a book: the fault is recorded, and the calls go to an empty one.
    Check(mybook_new(&book) == MYBOOK_OK, "a new book");
    Check(mybook_load_memory(book, data, size, nullptr) == MYBOOK_E_DAMAGED, "damaged");
    const char* place = nullptr;
    const char* message = nullptr;
    std::uint32_t offset = 0;
    // The offset may equal the size, which places the fault at the very end of the input.
    Check(mybook_last_fault(book, &place, &offset, &message) == MYBOOK_OK && *message &&
              offset <= size,
          "a refused book has its fault");
  }
  // Bytes A B C become C B A. ByteSource reads forward through a pointer, so the reversed bytes
  // need a copy that outlives it.
  const std::vector<std::uint8_t> calls(std::reverse_iterator<const std::uint8_t*>(data + size),
                                        std::reverse_iterator<const std::uint8_t*>(data));
  ByteSource in(calls.data(), calls.size());
  Budget budget;
  // A step takes at least seven bytes: four indexes, the section, the field and the selector.
  // Reaching all 400 calls therefore needs about 2800 bytes of input.
  for (int k = 0; k < kMaxCalls && !in.empty(); ++k) Step(book, in, &budget);

  const mybook::test::ScratchDir& dir = mybook::fuzz::FuzzScratchDir();
  const std::string path = dir.File("c_api.dat");
  // Saving must succeed after any sequence of edits, including on a book that started empty.
  Check(mybook_save(book, path.c_str()) == MYBOOK_OK, "the edited book saves");
  mybook_book* saved = nullptr;
  Check(mybook_open(path.c_str(), nullptr, &saved) == MYBOOK_OK, "the saved book opens");
  Shape before, after;
  // The edited book in memory is compared with a separate one read back from disk, so a record
  // lost or moved by saving shows as a difference.
  before.Walk(book);
  after.Walk(saved);
  Check(before.values == after.values, "the saved book has the edited records");
  Check(mybook_dump(saved, dir.File("c_api.txt").c_str()) == MYBOOK_OK, "the book dumps");
  // The two handles are independent and each is closed once; the target runs many times in one
  // process, so a handle left open would add up.
  mybook_close(saved);
  mybook_close(book);
  return 0;
}
