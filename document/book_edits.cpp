// The edit model. Every edit is checked in full before it changes anything,
// then applied as one Change, which the history keeps to undo and redo it;
// the only failure after the checks is running out of memory, which puts
// the tree and the image back as they were.
#include "document/book_edits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <utf8.h>

#include "content/book_error.h"
#include "content/image_strings.h"
#include "content/pool_layout.h"
#include "crypto/wipe.h"
#include "image/book_writer.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/record_fields.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"
#include "image/tree_wipe.h"

namespace mybook {

namespace {

using Title = std::array<MyBookChar, kMyBookTitleUnits>;
using Paragraph = std::vector<tagSentenceBinary>;

// A record out of the tree: one a removal took, or one an insert puts.
using Held = std::variant<std::monostate, tagLessonInfo, tagDialogInfo, tagReadingArticleInfo,
                          Paragraph, tagSentenceBinary>;

// An empty tag that carries a record type as a value. A generic lambda gets the type back with
// decltype(kind)::Type, so no record has to be built to choose one.
template <class T>
struct Kind {
  using Type = T;
};

// Calls fn(Kind<T>()) with the record type of `kind` (not kBook).
template <class Fn>
Status WithKind(RecordKind kind, Fn&& fn) {
  // fn is compiled for all five record types, so it must accept each tag and return a Status.
  // kBook leaves the switch and gets the error below, which is how Insert, Remove and Move come to
  // refuse the book itself.
  switch (kind) {
    case RecordKind::kLesson: return fn(Kind<tagLessonInfo>());
    case RecordKind::kDialog: return fn(Kind<tagDialogInfo>());
    case RecordKind::kArticle: return fn(Kind<tagReadingArticleInfo>());
    case RecordKind::kParagraph: return fn(Kind<Paragraph>());
    case RecordKind::kSentence: return fn(Kind<tagSentenceBinary>());
    case RecordKind::kBook: break;
  }
  return Status(StatusCode::kInvalid, "the book is no record of a list");
}

// Builds a message such as "lesson 5 is past the end of its list of 3". The caller gives the size,
// since a move within one list counts that list without the moved record.
Status PastEnd(const char* what, std::uint32_t index, std::size_t size) {
  return Status(StatusCode::kRange, std::string(what) + " " + std::to_string(index) +
                                        " is past the end of its list of " +
                                        std::to_string(size));
}

// The pointer put in `out` goes straight into the vector, so it holds only until the list grows,
// shrinks or is moved.
template <class T>
Status At(std::vector<T>& list, std::uint32_t index, const char* what, T** out) {
  if (index >= list.size()) return PastEnd(what, index, list.size());
  *out = &list[index];
  return Status::Ok();
}

// The list that holds the record of type T at `place`, and its index there.
template <class T>
Status ListOf(tagBookInfo& book, const Place& place, std::vector<T>** list,
              std::uint32_t* index) {
  // Checks the records on the way to the list but not the last index, because the callers differ
  // there: Insert takes an index equal to the size, Remove does not. For a sentence of a reading
  // article the lesson, article and paragraph are checked, and `index` is handed back as it
  // stands.
  if constexpr (std::is_same_v<T, tagLessonInfo>) {
    *list = &book.Lessons;
    *index = place.lesson;
    return Status::Ok();
  } else {
    tagLessonInfo* lesson = nullptr;
    Status s = At(book.Lessons, place.lesson, "lesson", &lesson);
    if (!s.ok()) return s;
    if constexpr (std::is_same_v<T, tagDialogInfo>) {
      *list = &lesson->Dialogs;
      *index = place.item;
    } else if constexpr (std::is_same_v<T, tagReadingArticleInfo>) {
      *list = &lesson->ReadingArticles;
      *index = place.item;
    } else if constexpr (std::is_same_v<T, Paragraph>) {
      tagReadingArticleInfo* article = nullptr;
      s = At(lesson->ReadingArticles, place.item, "article", &article);
      if (!s.ok()) return s;
      *list = &article->Paragraphs;
      *index = place.paragraph;
    } else {
      static_assert(std::is_same_v<T, tagSentenceBinary>);
      *index = place.index;
      // The section decides which numbers of the place count. Key sentences and the free dialog
      // use only lesson and index, dialogs add the item, and reading adds the item and the
      // paragraph; the others are ignored.
      switch (place.section) {
        case Section::kKeySentences: *list = &lesson->KeySentences; break;
        case Section::kFreeDialog: *list = &lesson->FreeDialog; break;
        case Section::kDialogs: {
          tagDialogInfo* dialog = nullptr;
          s = At(lesson->Dialogs, place.item, "dialog", &dialog);
          if (!s.ok()) return s;
          *list = &dialog->Sentences;
          break;
        }
        case Section::kReading: {
          tagReadingArticleInfo* article = nullptr;
          s = At(lesson->ReadingArticles, place.item, "article", &article);
          if (!s.ok()) return s;
          Paragraph* paragraph = nullptr;
          s = At(article->Paragraphs, place.paragraph, "paragraph", &paragraph);
          if (!s.ok()) return s;
          *list = paragraph;
          break;
        }
        // Reached by a section number outside the four cases, such as one cast from an integer.
        // Without it the caller would go on with a null list.
        default:
          return Status(StatusCode::kInvalid, "no section " +
                                                  std::to_string(static_cast<int>(place.section)));
      }
    }
    return Status::Ok();
  }
}

template <class T>
const char* KindName() {
  if constexpr (std::is_same_v<T, tagLessonInfo>) return "lesson";
  if constexpr (std::is_same_v<T, tagDialogInfo>) return "dialog";
  if constexpr (std::is_same_v<T, tagReadingArticleInfo>) return "article";
  if constexpr (std::is_same_v<T, Paragraph>) return "paragraph";
  return "sentence";
}

// Calls fn(record) with the record at `place`, of its type.
template <class Book, class Fn>
Status WithRecord(Book& book, const Place& place, Fn&& fn) {
  // The book stands in no list and goes straight to fn. So fn is compiled for tagBookInfo as well
  // as for the five list records, and the lambdas that want a sentence test the type with if
  // constexpr.
  if (place.kind == RecordKind::kBook) return fn(book);
  return WithKind(place.kind, [&](auto kind) {
    using T = typename decltype(kind)::Type;
    std::vector<T>* list = nullptr;
    std::uint32_t index = 0;
    // ListOf takes a book it could change but only looks up in it. For a const book the record is
    // handed on as const below, so the cast gives fn no way to write.
    Status s = ListOf(const_cast<tagBookInfo&>(book), place, &list, &index);
    if (!s.ok()) return s;
    // The record has to exist here, so an index equal to the size is refused, though Insert takes
    // it.
    if (index >= list->size()) return PastEnd(KindName<T>(), index, list->size());
    if constexpr (std::is_const_v<Book>) {
      return fn(std::as_const((*list)[index]));
    } else {
      return fn((*list)[index]);
    }
  });
}

Status NoField(std::string_view field, const char* what) {
  return Status(StatusCode::kInvalid,
                std::string(what) + " has no field \"" + std::string(field) + "\"");
}

template <class T>
constexpr bool kIsNumber = std::is_integral_v<T>;

// The pool string at `offset` as far as the image holds it; `terminated`
// says whether its 0 unit lies inside.
struct PoolBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;  // bytes of whole units before the 0 unit
  bool terminated = false;
};

// Reads two bytes at a time from `offset`, which need not be even. An offset at or behind the
// image's end gives null data, size 0 and not terminated. With the bytes 41 00 00 00 left the size
// is 2 and the string is terminated; with 41 00 00 left the size is 2 too, but the single last
// byte is no 0 unit, so it is not.
PoolBytes ReadPool(const std::vector<unsigned char>& image, std::uint32_t offset) {
  PoolBytes out;
  if (offset >= image.size()) return out;
  out.data = image.data() + offset;
  const std::size_t left = image.size() - offset;
  std::size_t at = 0;
  while (at + 1 < left) {
    if (out.data[at] == 0 && out.data[at + 1] == 0) {
      out.terminated = true;
      break;
    }
    at += 2;
  }
  out.size = at;
  return out;
}

// The low byte goes first whatever the host's byte order, as the image stores it: U+0416 becomes
// 16 04. The result can therefore be compared with image bytes and appended to them directly.
std::string LeBytes(std::u16string_view text) {
  std::string bytes(2 * text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

// The way back from LeBytes. An odd last byte is dropped, and with 0 bytes `data` is not read, so
// it may be null, as ReadPool leaves it for an offset outside the image.
std::u16string Units(const unsigned char* data, std::size_t bytes) {
  std::u16string units(bytes / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = LoadLE16(data + 2 * i);
  return units;
}

// A title that fills its array has no 0 unit behind it, so the count must stop at the array's end
// as well as at a 0.
std::u16string TitleUnits(const MyBookChar (&title)[kMyBookTitleUnits]) {
  std::size_t n = 0;
  while (n < kMyBookTitleUnits && title[n] != 0) ++n;
  std::u16string units(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(title[i]);
  return units;
}

// The sentence's member of `field`'s name, or null.
StringRef tagSentenceBinary::*RefMember(std::string_view field) {
  // Walks the sentence's field list and looks only at StringRef members. The name of a number
  // field therefore gives null, which callers report as a missing field.
  StringRef tagSentenceBinary::*member = nullptr;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& each) {
          if constexpr (std::is_same_v<typename std::decay_t<decltype(each)>::Type, StringRef>) {
            if (field == each.name) member = each.member;
          }
        };
        (one(f), ...);
      },
      FieldList<tagSentenceBinary>::kFields);
  return member;
}

// The name of the title `field` of `record`, from its field list; null when
// the record has no such title.
template <class R>
const char* TitleName(const R& record, std::string_view field) {
  // The pointer returned is the field list's own name, not the caller's string. A Change can keep
  // it after the caller's text is gone, and PutTitle and GetTitle find the field again by
  // comparing pointers.
  const char* name = nullptr;
  if constexpr (IsRecord<R>::value) {
    VisitFields(record, [&](const char* n, const auto& value) {
      if constexpr (kIsTitle<FieldType<decltype(value)>>) {
        if (field == n) name = n;
      }
    });
  }
  return name;
}

template <class R>
void PutTitle(R& record, const char* name, const Title& units) {
  if constexpr (IsRecord<R>::value) {
    VisitFields(record, [&](const char* n, auto& value) {
      if constexpr (kIsTitle<FieldType<decltype(value)>>) {
        // Compares pointers, not characters, so `name` must come from TitleName for the same
        // record type. All units are copied, the zeros at the end included, so nothing of a longer
        // old title stays behind a shorter new one.
        if (n == name) std::copy(units.begin(), units.end(), value);
      }
    });
  }
}

template <class R>
Title GetTitle(const R& record, const char* name) {
  Title units{};
  if constexpr (IsRecord<R>::value) {
    VisitFields(record, [&](const char* n, const auto& value) {
      if constexpr (kIsTitle<FieldType<decltype(value)>>) {
        if (n == name) std::copy(value, value + kMyBookTitleUnits, units.begin());
      }
    });
  }
  return units;
}

// Finds the number `field` of `record`: its field-list name and its range.
template <class R>
const char* NumberName(const R& record, std::string_view field, std::int64_t* low,
                       std::int64_t* high, std::int64_t* value) {
  // The outputs are written only when the field is found; on null they keep what the caller put
  // there. The range is that of the member's type, so an unsigned 8-bit member gives 0 to 255.
  const char* name = nullptr;
  if constexpr (IsRecord<R>::value) {
    VisitFields(record, [&](const char* n, const auto& v) {
      using F = FieldType<decltype(v)>;
      if constexpr (kIsNumber<F>) {
        if (field == n) {
          name = n;
          *low = static_cast<std::int64_t>(std::numeric_limits<F>::min());
          *high = static_cast<std::int64_t>(std::numeric_limits<F>::max());
          *value = static_cast<std::int64_t>(v);
        }
      }
    });
  }
  return name;
}

template <class R>
void PutNumber(R& record, const char* name, std::int64_t value) {
  if constexpr (IsRecord<R>::value) {
    VisitFields(record, [&](const char* n, auto& v) {
      using F = FieldType<decltype(v)>;
      if constexpr (kIsNumber<F>) {
        // The cast loses nothing, because SetNumber has compared the value with this type's range,
        // and an old value was read from this same field.
        if (n == name) v = static_cast<F>(value);
      }
    });
  }
}

}  // namespace

// One edit with both its old and its new state, so that Apply can run it in either direction. Its
// places count positions in the tree as it stood when the edit was made; changes must therefore be
// undone newest first and redone oldest first, or the places name other records.
struct BookEditor::Change {
  enum class Op : std::uint8_t { kRef, kTitle, kNumber, kInsert, kRemove, kMove };
  Op op = Op::kRef;
  Place place;
  Place to;                                    // kMove
  StringRef tagSentenceBinary::*ref = nullptr;  // kRef
  StringRef ref_old;
  StringRef ref_new;
  const char* name = nullptr;  // kTitle, kNumber: the field list's name
  std::int64_t number_old = 0;
  std::int64_t number_new = 0;
  // kTitle: the old and new titles; kInsert, kRemove: the record while it
  // is out of the tree.
  struct Out {
    Title title_old{};
    Title title_new{};
    Held record;
  };
  // Null for kRef, kNumber and kMove. Kept on the heap, so that those changes do not each carry
  // two whole titles and a record.
  std::unique_ptr<Out> out;

  // What a change costs the history. An inserted record counts only while it is out of the tree,
  // so the value differs before and after Apply; Record and Rollback both ask for it while the
  // change is applied, and so get the same number.
  std::size_t Bytes() const {
    std::size_t bytes = sizeof(Change);
    if (out) {
      bytes += sizeof(Out);
      std::visit(
          [&](const auto& r) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) {
              bytes += static_cast<std::size_t>(EncodedSize(r));
            }
          },
          out->record);
    }
    return bytes;
  }
};

// The document is not owned and must outlive the editor, since every edit reads and writes its
// tree and image through this pointer.
BookEditor::BookEditor(Document* doc, std::size_t history_limit)
    : doc_(doc), history_limit_(history_limit) {
  Reset();
}

// Change is complete only in this file, and destroying the history's steps needs the complete
// type, so the destructor cannot be left to the class definition.
BookEditor::~BookEditor() = default;

// Takes the end of the record region held in the image and the size of the tree's records from a
// fresh layout. The text index is emptied, because its offsets belong to the image as it was
// before. The history is left alone, so Compact has to call Forget as well.
void BookEditor::Reset() {
  BookFileLayout layout;
  const auto& image = doc_->image_;
  LayOutBookFile(doc_->tree_, image.empty() ? nullptr : image.data(),
                 static_cast<std::uint32_t>(image.size()), &layout);
  held_end_ = layout.held_end;
  region_ = layout.region;
  texts_.clear();
  indexed_lessons_.clear();
}

std::uint64_t BookEditor::FileSize() const {
  const std::uint64_t image = doc_->image_.size();
  // Records that have outgrown their old region push the pool back. With held_end_ 1000, an image
  // of 5000 bytes and region_ 1200, the file takes 1200 + 4000 = 5200 bytes. With region_ 900 the
  // pool stays where it is and the file keeps its 5000.
  if (region_ > held_end_) return region_ + (image - held_end_);
  return std::max<std::uint64_t>(image, region_);
}

// ---- The pool ----------------------------------------------------------------

bool BookEditor::FindText(const std::string& bytes, std::uint32_t* offset) const {
  const auto& image = doc_->image_;
  // The index holds only hashes and offsets, so each candidate is compared with the image's own
  // bytes, and two texts with equal hashes are still told apart.
  auto range = texts_.equal_range(std::hash<std::string>()(bytes));
  for (auto it = range.first; it != range.second; ++it) {
    // Added up in 64 bits, so a high offset plus a long text cannot wrap. The test against the
    // image size comes first and keeps both the compare and the look at the 0 unit inside the
    // image.
    const std::uint64_t end = std::uint64_t{it->second} + bytes.size() + 2;
    if (end <= image.size() &&
        std::memcmp(image.data() + it->second, bytes.data(), bytes.size()) == 0 &&
        image[end - 2] == 0 && image[end - 1] == 0) {
      *offset = it->second;
      return true;
    }
  }
  return false;
}

// Only the pool is indexed: the record region is written anew at every
// save, so a reference into it keeps no text of its own.
void BookEditor::IndexText(std::uint32_t offset) {
  if (offset < held_end_) return;
  const PoolBytes s = ReadPool(doc_->image_, offset);
  // A string cut off by the image's end is not offered for reuse: text appended later would run on
  // from it, and it would read differently.
  if (!s.terminated) return;
  std::string bytes(reinterpret_cast<const char*>(s.data), s.size);
  std::uint32_t found = 0;
  // Of several copies of a text only the first one met is indexed, so lessons that share strings,
  // or a lesson read a second time, do not swell the index.
  if (!FindText(bytes, &found)) texts_.emplace(std::hash<std::string>()(bytes), offset);
}

// The strings an edit of a lesson most likely meets again are the lesson's
// own, so the pool is indexed a lesson at a time, as lessons are edited:
// each lesson's strings are read once, whatever the number of edits.
void BookEditor::IndexLesson(std::uint32_t lesson) {
  auto& lessons = doc_->tree_.Lessons;
  if (lesson >= lessons.size()) return;
  // New flags start as false. Lessons that are inserted, removed or moved shift these positions,
  // and Apply then clears the whole list.
  if (indexed_lessons_.size() < lessons.size()) indexed_lessons_.resize(lessons.size(), false);
  if (indexed_lessons_[lesson]) return;
  ForEachSentence(lessons[lesson], [&](const tagSentenceBinary& s) {
    ForEachStringRef(s, [&](const StringRef& ref) { IndexText(ref.Offset); });
  });
  indexed_lessons_[lesson] = true;
}

// The offset of `text` in the pool, appended behind it when the pool does
// not hold it yet. Only the last step may fail for memory, and then leaves
// the image as it was.
Status BookEditor::PoolOffset(std::u16string_view text, std::uint32_t* offset) {
  const std::string bytes = LeBytes(text);
  if (FindText(bytes, offset)) return Status::Ok();
  auto& image = doc_->image_;
  // The text's bytes and its 0 unit: "ab" adds 4 + 2 = 6 bytes. The limit is checked against
  // FileSize rather than the image, because grown records push the pool further back when the book
  // is saved.
  const std::uint64_t grow = bytes.size() + 2;
  if (FileSize() + grow > kMaxBookFileSize) {
    return Status(StatusCode::kTooLarge, "the text would make the book larger than 2 GiB - 1 bytes");
  }
  const std::size_t at = image.size();
  try {
    image.insert(image.end(), bytes.begin(), bytes.end());
    image.push_back(0);
    image.push_back(0);
    texts_.emplace(std::hash<std::string>()(bytes), static_cast<std::uint32_t>(at));
  } catch (const std::bad_alloc&) {
    // The index entry comes last, so it can fail when the text already stands in the image.
    // Cutting back to the old length removes the text or any part of it, and shrinking needs no
    // memory.
    image.resize(at);
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  *offset = static_cast<std::uint32_t>(at);
  return Status::Ok();
}

// Cuts the image back to `size` bytes, with the texts behind it that no
// reference reaches any more.
void BookEditor::DropTexts(std::size_t size) {
  auto& image = doc_->image_;
  // Nothing to cut when the edit found its text in the pool already and so appended nothing.
  if (image.size() <= size) return;
  image.resize(size);
  for (auto it = texts_.begin(); it != texts_.end();) {
    // Entries at or behind the cut go with their bytes; otherwise offsets of lost texts would pile
    // up in the index with every edit taken back.
    it = it->second >= size ? texts_.erase(it) : std::next(it);
  }
}

// ---- Texts and numbers ----------------------------------------------------------

Status BookEditor::SetTextUtf8(const Place& place, std::string_view field,
                               std::string_view utf8) {
  if (utf8.size() > kMaxBookFileSize) {
    return Status(StatusCode::kTooLarge, "the text would make the book larger than 2 GiB - 1 bytes");
  }
  if (utf8::find_invalid(utf8.begin(), utf8.end()) != utf8.end()) {
    return Status(StatusCode::kInvalid, "the text is not UTF-8");
  }
  std::u16string units;
  // The check above lets the unchecked conversion run on valid input only. A character beyond
  // U+FFFF becomes two units and so counts twice against a title's 100.
  utf8::unchecked::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(units));
  return SetText(place, field, units);
}

Status BookEditor::SetText(const Place& place, std::string_view field,
                           std::u16string_view text) {
  // The length is judged before any unit is read.
  if (text.size() >= kMaxBookFileSize / 2) {
    return Status(StatusCode::kTooLarge, "the text would make the book larger than 2 GiB - 1 bytes");
  }
  // A sentence's texts live in the pool and are set by changing a reference; the titles of the
  // other records lie inside the record and are overwritten in place.
  if (place.kind == RecordKind::kSentence) {
    StringRef tagSentenceBinary::*member = RefMember(field);
    if (!member) return NoField(field, "a sentence");
    // Readers stop at the first 0 unit, so a text with one inside would be cut short there.
    if (text.find(u'\0') != std::u16string_view::npos) {
      return Status(StatusCode::kInvalid, "a text holds no 0 unit");
    }
    return SetPoolText(place, member, text);
  }
  const char* name = nullptr;
  Title old_title{};
  Status s = WithRecord(doc_->tree_, place, [&](auto& record) {
    // This pass only reads: it finds the field and copies its old title, for the comparison below
    // and for undo.
    name = TitleName(record, field);
    if (name) old_title = GetTitle(record, name);
    return Status::Ok();
  });
  if (!s.ok()) return s;
  if (!name) return NoField(field, "the record");
  if (text.find(u'\0') != std::u16string_view::npos) {
    return Status(StatusCode::kInvalid, "a text holds no 0 unit");
  }
  // Exactly 100 units are allowed; such a title fills its array and has no 0 unit behind it.
  if (text.size() > kMyBookTitleUnits) {
    return Status(StatusCode::kTooLarge, "a title holds at most 100 units, not " +
                                             std::to_string(text.size()));
  }
  Title new_title{};
  std::copy(text.begin(), text.end(), new_title.begin());
  // Only the units before the first 0 are compared. Whatever an old title has behind its 0 unit
  // makes no difference, and setting the same text leaves it there and adds no step to the
  // history.
  std::size_t shown = 0;
  while (shown < kMyBookTitleUnits && old_title[shown] != 0) ++shown;
  if (shown == text.size() && std::equal(text.begin(), text.end(), old_title.begin())) {
    return Status::Ok();  // the title reads so already
  }
  Change change;
  change.op = Change::Op::kTitle;
  change.place = place;
  change.name = name;
  // Allocated before the tree is touched, so that a failure here leaves nothing to take back.
  try {
    change.out = std::make_unique<Change::Out>();
  } catch (const std::bad_alloc&) {
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  change.out->title_old = old_title;
  change.out->title_new = new_title;
  Apply(change, true);
  return Record(std::move(change));
}

Status BookEditor::SetPoolText(const Place& place, StringRef tagSentenceBinary::*member,
                               std::u16string_view text) {
  StringRef old_ref;
  Status s = WithRecord(doc_->tree_, place, [&](auto& record) {
    if constexpr (std::is_same_v<std::decay_t<decltype(record)>, tagSentenceBinary>) {
      // Copied byte by byte, which does not depend on how the member is aligned. The type test is
      // needed because WithRecord compiles this lambda for every record type.
      std::memcpy(&old_ref, &(record.*member), sizeof old_ref);
    }
    return Status::Ok();
  });
  if (!s.ok()) return s;
  const PoolBytes current = ReadPool(doc_->image_, old_ref.Offset);
  const std::string bytes = LeBytes(text);
  // An equal text is enough only if it lies in the pool and has its 0 unit. A reference into the
  // record region goes on and gets a pool string even for the same text, since that region is
  // written anew at every save.
  if (current.terminated && old_ref.Offset >= held_end_ && current.size == bytes.size() &&
      std::memcmp(current.data, bytes.data(), bytes.size()) == 0) {
    return Status::Ok();  // the reference shows this text already
  }
  // Indexed before the search, so that a text the lesson already uses is found and not appended
  // again.
  IndexLesson(place.lesson);
  const std::size_t image_before = doc_->image_.size();
  std::uint32_t offset = 0;
  // May grow the image and move its bytes, so `current` must not be read from here on.
  s = PoolOffset(text, &offset);
  if (!s.ok()) return s;
  Change change;
  change.op = Change::Op::kRef;
  change.place = place;
  change.ref = member;
  change.ref_old = old_ref;
  // Starts as a copy of the old reference, so that only Offset changes and undo gets back the
  // reference as it was.
  change.ref_new = old_ref;
  change.ref_new.Offset = offset;
  Apply(change, true);
  s = Record(std::move(change));
  if (!s.ok()) DropTexts(image_before);  // the text went in for this edit alone
  return s;
}

Status BookEditor::GetText(const Place& place, std::string_view field,
                           std::u16string* text) const {
  const tagBookInfo& tree = doc_->tree_;
  if (place.kind == RecordKind::kSentence) {
    StringRef tagSentenceBinary::*member = RefMember(field);
    if (!member) return NoField(field, "a sentence");
    return WithRecord(tree, place, [&](const auto& record) {
      if constexpr (std::is_same_v<std::decay_t<decltype(record)>, tagSentenceBinary>) {
        StringRef ref;
        std::memcpy(&ref, &(record.*member), sizeof ref);
        // An offset outside the image reads as an empty text, and a string without its 0 unit as
        // the whole units up to the image's end.
        const PoolBytes s = ReadPool(doc_->image_, ref.Offset);
        *text = Units(s.data, s.size);
      }
      return Status::Ok();
    });
  }
  // Tells a record without this title from one whose title is empty; both would leave an empty
  // text.
  bool found = false;
  Status s = WithRecord(tree, place, [&](const auto& record) {
    if (const char* name = TitleName(record, field)) {
      found = true;
      const Title t = GetTitle(record, name);
      MyBookChar raw[kMyBookTitleUnits];
      std::copy(t.begin(), t.end(), raw);
      *text = TitleUnits(raw);
    }
    return Status::Ok();
  });
  if (s.ok() && !found) return NoField(field, "the record");
  return s;
}

Status BookEditor::SetNumber(const Place& place, std::string_view field, std::int64_t value) {
  const char* name = nullptr;
  std::int64_t low = 0, high = 0, old = 0;
  Status s = WithRecord(doc_->tree_, place, [&](auto& record) {
    name = NumberName(record, field, &low, &high, &old);
    return Status::Ok();
  });
  if (!s.ok()) return s;
  if (!name) return NoField(field, "the record");
  // Compared in 64 bits before any narrowing: 300 for an unsigned 8-bit field is refused here,
  // where a plain cast would store 44.
  if (value < low || value > high) {
    return Status(StatusCode::kRange, std::string(name) + " takes " + std::to_string(low) +
                                          " to " + std::to_string(high) + ", not " +
                                          std::to_string(value));
  }
  // An unchanged value makes no step, so the steps waiting for redo are kept.
  if (value == old) return Status::Ok();
  Change change;
  change.op = Change::Op::kNumber;
  change.place = place;
  change.name = name;
  change.number_old = old;
  change.number_new = value;
  Apply(change, true);
  return Record(std::move(change));
}

Status BookEditor::GetNumber(const Place& place, std::string_view field,
                             std::int64_t* value) const {
  const char* name = nullptr;
  std::int64_t low = 0, high = 0;
  Status s = WithRecord(doc_->tree_, place, [&](const auto& record) {
    name = NumberName(record, field, &low, &high, value);
    return Status::Ok();
  });
  if (s.ok() && !name) return NoField(field, "the record");
  return s;
}

// ---- Records ---------------------------------------------------------------------

Status BookEditor::Insert(const Place& place) {
  Change change;
  change.op = Change::Op::kInsert;
  change.place = place;
  std::uint64_t grow = 0;
  Status s = WithKind(place.kind, [&](auto kind) {
    using T = typename decltype(kind)::Type;
    std::vector<T>* list = nullptr;
    std::uint32_t index = 0;
    Status found = ListOf(doc_->tree_, place, &list, &index);
    if (!found.ok()) return found;
    // An index equal to the size is allowed and appends the record; an empty list takes index 0.
    if (index > list->size()) return PastEnd(KindName<T>(), index, list->size());
    grow = EncodedSize(T());
    return Status::Ok();
  });
  if (!s.ok()) return s;
  // The new record counts in full, even where the old region still has room for it in front of the
  // pool, so the sum may come out higher than the file would be but not lower.
  if (FileSize() + grow > kMaxBookFileSize) {
    return Status(StatusCode::kTooLarge, "the record would make the book larger than 2 GiB - 1 bytes");
  }
  const std::size_t image_before = doc_->image_.size();
  try {
    change.out = std::make_unique<Change::Out>();
    s = WithKind(place.kind, [&](auto kind) {
      using T = typename decltype(kind)::Type;
      T record{};
      if constexpr (std::is_same_v<T, tagSentenceBinary>) {
        // Its texts are empty, each an empty string of the pool.
        IndexLesson(place.lesson);
        std::uint32_t empty = 0;
        // All of the sentence's references share one empty string. It costs two bytes when the
        // pool has none that the index knows, and nothing after that.
        Status pooled = PoolOffset(u"", &empty);
        if (!pooled.ok()) return pooled;
        ForEachStringRef(record, [&](StringRef& ref) { ref.Offset = empty; });
      }
      // The record waits in the change until Apply moves it into the list; undo brings it back
      // here for a later redo.
      change.out->record = std::move(record);
      return Status::Ok();
    });
  } catch (const std::bad_alloc&) {
    s = Status(StatusCode::kNoMemory, "memory ran out");
  }
  if (s.ok()) {
    try {
      Apply(change, true);
    } catch (const std::bad_alloc&) {
      s = Status(StatusCode::kNoMemory, "memory ran out");
    }
    if (s.ok()) s = Record(std::move(change));
  }
  // Whichever step failed, the sentence is not in the tree now, so nothing names the empty string
  // that may have been appended for it.
  if (!s.ok()) DropTexts(image_before);
  return s;
}

Status BookEditor::Remove(const Place& place) {
  Status s = WithKind(place.kind, [&](auto kind) {
    using T = typename decltype(kind)::Type;
    std::vector<T>* list = nullptr;
    std::uint32_t index = 0;
    Status found = ListOf(doc_->tree_, place, &list, &index);
    if (!found.ok()) return found;
    if (index >= list->size()) return PastEnd(KindName<T>(), index, list->size());
    return Status::Ok();
  });
  if (!s.ok()) return s;
  Change change;
  change.op = Change::Op::kRemove;
  change.place = place;
  try {
    // The place for the removed record is made first, because Apply moves it there and must not
    // fail half way. The record's texts stay in the pool, where undo finds them again; a removal
    // alone therefore does not shorten the pool.
    change.out = std::make_unique<Change::Out>();
  } catch (const std::bad_alloc&) {
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  Apply(change, true);
  return Record(std::move(change));
}

Status BookEditor::Move(const Place& from, const Place& to) {
  if (from.kind != to.kind) {
    return Status(StatusCode::kInvalid, "a record moves only to a place of its own kind");
  }
  Status s = WithKind(from.kind, [&](auto kind) {
    using T = typename decltype(kind)::Type;
    std::vector<T>* source = nullptr;
    std::vector<T>* target = nullptr;
    std::uint32_t i = 0, j = 0;
    Status found = ListOf(doc_->tree_, from, &source, &i);
    if (!found.ok()) return found;
    if (i >= source->size()) return PastEnd(KindName<T>(), i, source->size());
    found = ListOf(doc_->tree_, to, &target, &j);
    if (!found.ok()) return found;
    // Within one list the target index counts the list without the moved record: in a list of 5
    // the last place is 4, where another list of 5 would take 5 as well.
    const std::size_t room = target->size() - (source == target ? 1 : 0);
    if (j > room) return PastEnd(KindName<T>(), j, room);
    return Status::Ok();
  });
  if (!s.ok()) return s;
  Change change;
  change.op = Change::Op::kMove;
  change.place = from;
  change.to = to;
  try {
    Apply(change, true);
  } catch (const std::bad_alloc&) {
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  return Record(std::move(change));
}

// Changes a checked change makes: none of them but an insert into a list
// allocates, and vector's insert leaves the list as it was when it fails.
void BookEditor::Apply(Change& change, bool forward) {
  // Relies on the checks its callers made: the statuses of the look-ups below are ignored, so a
  // place that does not fit the tree must not get here. With `forward` false the old state comes
  // back.
  tagBookInfo& tree = doc_->tree_;
  using Op = Change::Op;
  switch (change.op) {
    case Op::kRef:
      WithRecord(tree, change.place, [&](auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, tagSentenceBinary>) {
          const StringRef& value = forward ? change.ref_new : change.ref_old;
          std::memcpy(&(record.*change.ref), &value, sizeof value);
        }
        return Status::Ok();
      });
      break;
    case Op::kTitle:
      WithRecord(tree, change.place, [&](auto& record) {
        PutTitle(record, change.name, forward ? change.out->title_new : change.out->title_old);
        return Status::Ok();
      });
      break;
    case Op::kNumber:
      WithRecord(tree, change.place, [&](auto& record) {
        PutNumber(record, change.name, forward ? change.number_new : change.number_old);
        return Status::Ok();
      });
      break;
    case Op::kInsert:
    case Op::kRemove: {
      // An insert done and a removal undone put the record into the list; an insert undone and a
      // removal done take it out.
      const bool put = (change.op == Op::kInsert) == forward;
      WithKind(change.place.kind, [&](auto kind) {
        using T = typename decltype(kind)::Type;
        std::vector<T>* list = nullptr;
        std::uint32_t index = 0;
        ListOf(tree, change.place, &list, &index);
        if (put) {
          T& record = std::get<T>(change.out->record);
          // Measured before the move, which empties the record's inner lists and would make it
          // look smaller than it is.
          const std::uint64_t size = EncodedSize(record);
          list->insert(list->begin() + index, std::move(record));
          change.out->record = std::monostate();
          // Counted only after the insert has succeeded, so that running out of memory leaves
          // region_ true to the tree.
          region_ += size;
        } else {
          region_ -= EncodedSize((*list)[index]);
          change.out->record = std::move((*list)[index]);
          list->erase(list->begin() + index);
        }
        return Status::Ok();
      });
      // The flags go by position, and every lesson behind this one has shifted. The indexed texts
      // stay good, since their offsets did not change; reading a lesson again only finds them
      // there.
      if (change.place.kind == RecordKind::kLesson) indexed_lessons_.clear();
      break;
    }
    case Op::kMove: {
      // Undoing a move is the same move with its two ends swapped.
      const Place& from = forward ? change.place : change.to;
      const Place& to = forward ? change.to : change.place;
      WithKind(from.kind, [&](auto kind) {
        using T = typename decltype(kind)::Type;
        std::vector<T>* source = nullptr;
        std::vector<T>* target = nullptr;
        std::uint32_t i = 0, j = 0;
        ListOf(tree, from, &source, &i);
        ListOf(tree, to, &target, &j);
        if (source == target) {
          // Within one list: a rotation, which allocates nothing.
          auto first = source->begin();
          if (i < j) {
            // In A B C D E, moving 1 to 3 turns the range B C D left by one and gives A C D B E.
            // Moving 3 to 1, below, turns B C D right by one and gives A D B C E.
            std::rotate(first + i, first + i + 1, first + j + 1);
          } else {
            std::rotate(first + j, first + i, first + i + 1);
          }
        } else {
          // The one step that may fail, and it grows the list as insert
          // would, so that many moves into one list stay linear.
          if (target->size() == target->capacity()) {
            // Done while the record is still in its old list. Once it has been taken out, the
            // insert finds room and cannot fail for memory, which would lose the record. A full
            // list of 16 grows to 32, an empty one to 8.
            target->reserve(std::max<std::size_t>(8, 2 * target->size()));
          }
          T record = std::move((*source)[i]);
          source->erase(source->begin() + i);
          target->insert(target->begin() + j, std::move(record));
        }
        return Status::Ok();
      });
      if (from.kind == RecordKind::kLesson) indexed_lessons_.clear();
      break;
    }
  }
}

// ---- History ---------------------------------------------------------------------

Status BookEditor::Record(Change&& change) {
  // Room first, so that a failure finds `change` where it was.
  try {
    // The edit is already applied when it gets here. Inside a group it joins the open step,
    // otherwise it becomes a step of its own.
    if (InGroup()) {
      auto& changes = open_.changes;
      if (changes.size() == changes.capacity()) changes.reserve(std::max<std::size_t>(8, 2 * changes.size()));
    } else {
      undo_.emplace_back();
      try {
        // With room for one change reserved now, the push_back further down allocates nothing, and
        // the step cannot stay behind empty.
        undo_.back().changes.reserve(1);
      } catch (...) {
        undo_.pop_back();
        throw;
      }
    }
  } catch (const std::bad_alloc&) {
    // Takes the edit back, so that the caller sees the tree as before. This needs no memory: a
    // list that has just lost a record still has its capacity.
    Apply(change, false);
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  Touched();
  if (!redo_.empty()) {
    // The waiting redo steps name places in a tree that this edit has changed, so they cannot be
    // run any more. history_bytes_ counts both lists, hence the subtraction.
    for (const Step& step : redo_) history_bytes_ -= step.bytes;
    redo_.clear();
  }
  const std::size_t bytes = change.Bytes();
  if (InGroup()) {
    // The open group's bytes are kept apart and reach history_bytes_ only when Commit closes the
    // outermost group.
    open_.changes.push_back(std::move(change));
    open_.bytes += bytes;
    return Status::Ok();
  }
  Step& step = undo_.back();
  step.bytes = bytes;
  step.changes.push_back(std::move(change));
  history_bytes_ += bytes;
  Trim();
  return Status::Ok();
}

void BookEditor::Trim() {
  // The newest step stays even when it alone is over the limit, so with a limit of 0 the last edit
  // can still be undone.
  while (history_bytes_ > history_limit_ && undo_.size() > 1) {
    history_bytes_ -= undo_.front().bytes;
    undo_.pop_front();
  }
}

// Groups nest: each mark remembers how many changes the open step had and how long the image was,
// which is all Rollback needs to return to this point.
void BookEditor::Begin() { marks_.push_back({open_.changes.size(), doc_->image_.size()}); }

void BookEditor::Commit() {
  if (marks_.empty()) return;
  marks_.pop_back();
  // Only the outermost Commit makes a step, so inner groups are undone together with it. A group
  // without changes leaves no empty step behind.
  if (!marks_.empty() || open_.changes.empty()) return;
  history_bytes_ += open_.bytes;
  undo_.push_back(std::move(open_));
  // A moved-from step still has its byte count, which would be added to the next group's.
  open_ = Step();
  Trim();
}

void BookEditor::Rollback() {
  if (marks_.empty()) return;
  const Mark mark = marks_.back();
  marks_.pop_back();
  // No edit of this group was kept, so there is neither a change nor a text to take back.
  if (open_.changes.size() == mark.changes) return;
  while (open_.changes.size() > mark.changes) {
    Change& change = open_.changes.back();
    // Subtracted before Apply, while the change weighs what Record added for it; taking it back
    // moves its record in or out and alters Bytes.
    open_.bytes -= change.Bytes();
    Apply(change, false);
    open_.changes.pop_back();
  }
  // The texts the group added are reached by nothing now (the history
  // before it points below them, and the group cleared the redo steps), so
  // the image goes back to its bytes at Begin.
  DropTexts(mark.image_size);
  Touched();
}

Status BookEditor::Undo() { return Replay(&undo_, &redo_, false); }

Status BookEditor::Redo() { return Replay(&redo_, &undo_, true); }

// Takes the newest step of `from`, undoes (or redoes) its changes and puts
// it on `to`. An insert that runs out of memory half way puts the changes
// already made back, and the step stays where it was.
Status BookEditor::Replay(std::deque<Step>* from, std::deque<Step>* to, bool forward) {
  // The open group has already changed the tree but is not in the undo list, so the places of
  // older steps may not fit until it is closed.
  if (InGroup()) return Status(StatusCode::kInvalid, "an edit group is open");
  if (from->empty()) {
    return Status(StatusCode::kRange,
                  forward ? "there is nothing to redo" : "there is nothing to undo");
  }
  try {
    // The slot on the other list is made first, so that nothing can fail once the changes have
    // been run. The step's bytes stay as recorded, and history_bytes_, which covers both lists,
    // needs no update.
    to->emplace_back();
  } catch (const std::bad_alloc&) {
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  Step& step = from->back();
  const std::size_t n = step.changes.size();
  std::size_t done = 0;
  try {
    // Redo runs the changes from first to last, undo from last to first: with three changes undo
    // takes 2, 1, 0.
    for (; done < n; ++done) Apply(step.changes[forward ? done : n - 1 - done], forward);
  } catch (const std::bad_alloc&) {
    // Takes back the changes already run, the latest of them first. If undo fails at its third
    // change of three, changes 2 and 1 have been undone, and this redoes 1 and then 2.
    while (done > 0) {
      --done;
      Apply(step.changes[forward ? done : n - 1 - done], !forward);
    }
    to->pop_back();
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  to->back() = std::move(step);
  from->pop_back();
  Touched();
  return Status::Ok();
}

// For a tree changed other than through these edits: the old steps no longer fit it and the
// records are measured anew. Unlike Reset it keeps held_end_ and the text index, and so relies on
// the image being the same.
void BookEditor::TreeChanged() {
  Forget();
  region_ = RecordRegionSize(doc_->tree_);
  indexed_lessons_.clear();
}

void BookEditor::Forget() {
  undo_.clear();
  redo_.clear();
  history_bytes_ = 0;
}

// Every reference's text, as a reader sees it, goes to the layout of a
// fresh build as a text without an offset: the pool then holds each
// distinct text once, in the order the references first name them, right
// behind the record region, and a reference into the record region gets a
// pool string of its own. The tree and image are replaced only once the
// new ones are whole.
Status BookEditor::Compact() {
  if (InGroup()) return Status(StatusCode::kInvalid, "an edit group is open");
  auto& image = doc_->image_;
  try {
    // Works on a copy, because the loop below overwrites every offset, and a failure must leave
    // the document readable.
    tagBookInfo tree = doc_->tree_;
    content::PoolStrings strings;
    content::ImageStringFinder finder(image.empty() ? nullptr : image.data(),
                                      static_cast<std::uint32_t>(image.size()));
    std::u16string units;
    ForEachSentence(tree, [&](tagSentenceBinary& s) {
      ForEachStringRef(s, [&](StringRef& ref) {
        units.clear();
        content::AppendUnits(finder.Find(ref.Offset), &units);
        // Until LayOutBook has run, Offset holds what Add returned and no longer a place in the
        // old image, so this copy must not be read against that image.
        ref.Offset = strings.Add(units, false, 0);
      });
    });
    std::vector<unsigned char> compacted = content::LayOutBook(&tree, &strings);
    // The new image is complete and only moves follow. The old bytes and titles may be plaintext,
    // so they are zeroed before their memory is given back.
    Wipe(image.data(), image.size());
    WipeTitles(doc_->tree_);
    image = std::move(compacted);
    doc_->tree_ = std::move(tree);
  } catch (const content::BookError& e) {
    return Status(StatusCode::kTooLarge, e.what());
  } catch (const std::bad_alloc&) {
    return Status(StatusCode::kNoMemory, "memory ran out");
  }
  // The recorded steps hold offsets into the old image and would show other texts in the new one,
  // so a Compact cannot be undone. Reset then measures the new layout and starts an empty index.
  Forget();
  Reset();
  Touched();
  return Status::Ok();
}

}  // namespace mybook
