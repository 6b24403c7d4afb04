// Record and list classes generated from the field lists. A field's kind
// comes from its type: a 32- or 64-bit number is an int, the role unit a
// one-character str, a title a str of up to 100 units, a string reference
// a read-only str (its text) beside a `_ref` attribute (offset, extra), a
// list a sequence view that edits the tree in place.
#include "bindings/python/records.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <type_traits>
#include <vector>

#include "bindings/python/text.h"
#include "document/book_edits.h"
#include "image/record_fields.h"
#include "image/sentence_walk.h"

namespace mybook::python {

namespace {

using Sentence = tagSentenceBinary;
using Paragraph = std::vector<tagSentenceBinary>;

// Names and docs handed to Python live as long as the module.
const char* Keep(std::string text) {
  // A deque does not move its elements when it grows at the end, so the pointers handed out
  // earlier stay valid. A vector would move its strings on growth, and a short string's characters
  // lie inside the string object.
  static auto* kept = new std::deque<std::string>;  // never destroyed
  kept->push_back(std::move(text));
  return kept->back().c_str();
}

// ---- The classes' names ------------------------------------------------

template <class T>
struct Names;
// The primary template is declared without a body, so a list or record class for a type without
// its own specialization does not compile.
template <>
struct Names<tagLessonInfo> {
  static constexpr const char* kClass = "Lesson";
  static constexpr const char* kDoc =
      "A lesson: its id, titles and numbers, and its four sections (key_sentences, "
      "dialogs, free_dialog, reading_articles).";
};
template <>
struct Names<tagDialogInfo> {
  static constexpr const char* kClass = "Dialog";
  static constexpr const char* kDoc =
      "A dialog of the dialog-practice section: its id and its sentences, each "
      "naming its speaker in role.";
};
template <>
struct Names<tagReadingArticleInfo> {
  static constexpr const char* kClass = "ReadingArticle";
  static constexpr const char* kDoc =
      "An article of the reading-comprehension section: its id, its English title "
      "and its paragraphs.";
};
template <>
struct Names<Paragraph> {
  static constexpr const char* kClass = "Paragraph";
  static constexpr const char* kDoc =
      "A paragraph of an article: a sequence of sentences, edited in place like "
      "the other lists.";
};
template <>
struct Names<Sentence> {
  static constexpr const char* kClass = "Sentence";
  static constexpr const char* kDoc =
      "A sentence: its numbers and its five texts (english, part_english, chinese, "
      "asr_bnf, wave_file_name), read from the book's image on each access. Each "
      "text's reference is at <name>_ref. Texts are changed through to_dict() and "
      "mybook.build().";
};

// No kDoc here: the Book class is created in module.cpp with its own text, and kClass serves its
// repr().
template <>
struct Names<tagBookInfo> {
  static constexpr const char* kClass = "Book";
};

// Gives for example "LessonList". The module's start-up looks these classes up by that name, so a
// change of a kClass has to be followed there.
template <class T>
std::string ListClassName() {
  return std::string(Names<T>::kClass) + "List";
}

// ---- Field values ------------------------------------------------------

// A packed record's fields are copied in and out, never referenced.
template <class R, class V>
V ReadField(const R& record, V R::*member) {
  // memcpy has no alignment requirement, whereas loading through a V pointer to a packed member
  // may need one. V must be trivially copyable, which numbers, character units and StringRef are
  // used as here.
  V value;
  std::memcpy(&value, &(record.*member), sizeof value);
  return value;
}

template <class R, class V>
void WriteField(R& record, V R::*member, const V& value) {
  std::memcpy(&(record.*member), &value, sizeof value);
}

// An index as list indexing takes it: an int, or what has __index__.
py::ssize_t ToIndex(const py::handle& key) {
  // Checked first so that a wrong key type gets the wording of Python's own lists, rather than the
  // general message of the conversion below.
  if (!PyIndex_Check(key.ptr())) {
    throw py::type_error(std::string("list indices must be integers or slices, not ") +
                         Py_TYPE(key.ptr())->tp_name);
  }
  // Passing IndexError makes an int too large for Py_ssize_t raise it; with a null there the value
  // would be clipped silently. As -1 is also a legal result, the next line asks whether an error
  // is set before treating it as a failure.
  const Py_ssize_t i = PyNumber_AsSsize_t(key.ptr(), PyExc_IndexError);
  if (i == -1 && PyErr_Occurred()) throw py::error_already_set();
  return i;
}

template <class V>
V ToNumber(const py::handle& value, const char* name) {
  // PyNumber_Index takes ints and objects with __index__ but refuses floats, so 1.5 is a TypeError
  // and not cut to 1. It returns a new reference, which the owned object below releases on each
  // way out, the throwing ones included.
  PyObject* index = PyNumber_Index(value.ptr());
  if (!index) throw py::error_already_set();  // TypeError: not an integer
  const py::object owned = py::reinterpret_steal<py::object>(index);
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  // For a 32-bit unsigned field -1 fails the comparison with the minimum and 4294967296 the one
  // with the maximum. The v > 0 guard matters for signed fields: without it -5, cast to unsigned
  // long long, would look like a huge number and be refused.
  if (overflow != 0 || v < static_cast<long long>(std::numeric_limits<V>::min()) ||
      (v > 0 && static_cast<unsigned long long>(v) > std::numeric_limits<V>::max())) {
    const char* kind = std::is_signed_v<V> ? "signed" : "unsigned";
    throw py::value_error(std::string(name) + ": " + py::repr(value).cast<std::string>() +
                          " does not fit a " + std::to_string(8 * sizeof(V)) + "-bit " +
                          kind + " field");
  }
  return static_cast<V>(v);
}

// A unit of 0 stands for no role and reads as ''. ToRole maps '' back to 0, so a value read can be
// assigned again unchanged.
py::str RoleText(MyBookChar unit) {
  if (unit == 0) return py::str("");
  return UnitsText(&unit, 1);
}

MyBookChar ToRole(const py::handle& value, const char* name) {
  const std::u16string units = TextUnits(value);
  if (units.empty()) return 0;
  // A character above U+FFFF takes two UTF-16 units and does not fit the field. A NUL is refused
  // as well, because unit 0 already has its own spelling, the empty string.
  if (units.size() != 1 || units[0] == 0) {
    throw py::value_error(std::string(name) +
                          ": a role is one UTF-16 code unit (one character up to U+FFFF), or ''");
  }
  return units[0];
}

void SetTitle(MyBookChar (&title)[kMyBookTitleUnits], const py::handle& value,
              const char* name) {
  const std::u16string units = TextUnits(value);
  // Both checks come before the title is touched, so a refused value leaves the old one whole.
  // Exactly kMyBookTitleUnits units are allowed, and such a title has no terminating NUL.
  if (units.size() > kMyBookTitleUnits) {
    throw py::value_error(std::string(name) + ": a title holds at most " +
                          std::to_string(kMyBookTitleUnits) + " UTF-16 code units, not " +
                          std::to_string(units.size()));
  }
  if (units.find(u'\0') != std::u16string::npos) {
    throw py::value_error(std::string(name) + ": a title holds no NUL character");
  }
  // The new title is laid out in a zeroed buffer and copied over whole. Writing just the units
  // given would leave the tail of a longer old title: "Hi" over "Hello" would read back as
  // "Hillo".
  MyBookChar fresh[kMyBookTitleUnits] = {};
  std::copy(units.begin(), units.end(), fresh);
  std::memcpy(title, fresh, sizeof fresh);
}

py::str TitleText(const MyBookChar (&title)[kMyBookTitleUnits]) {
  // The bound is tested before the unit is read, since a title that fills its array has no NUL to
  // stop at.
  std::size_t n = 0;
  while (n < kMyBookTitleUnits && title[n] != 0) ++n;
  return UnitsText(title, n);
}

// The image a record's strings are read from: none outside any book.
const unsigned char* ImageOf(const Node& node, std::uint32_t* length) {
  // A node has no state when its element was made on its own. An element removed from a book keeps
  // its state, so its texts are still read from that book's image, though it is no longer in the
  // tree.
  if (!node.state()) {
    *length = 0;
    return nullptr;
  }
  *length = node.state()->length;
  // This is the pointer cached by BookState::TakeImage, not one asked of the document. Code that
  // lets the editor change the image therefore has to call TakeImage afterwards, or later reads go
  // through the old address.
  return node.state()->image;
}

// ---- A string reference ------------------------------------------------

// One reference of a sentence, found through the sentence's node.
struct RefView {
  // The view holds the node and a member pointer and looks the reference up again on each use. It
  // therefore follows its sentence when the list around it grows, shrinks or is reordered, and
  // keeps the sentence's node alive.
  std::shared_ptr<ElementNode<Sentence>> sentence;
  StringRef Sentence::*member;

  StringRef Get() const { return ReadField(*sentence->Get(), member); }
  void Set(const StringRef& ref) const {
    // This write bypasses the editor. CheckWritable marks the tree as changed, so the editor
    // counts the book again and forgets its history before its next edit.
    sentence->CheckWritable();
    WriteField(*sentence->Get(), member, ref);
  }
};

StringRef ToRef(const py::handle& value, const char* name) {
  // Takes the pair of numbers as it is now; later changes to the view passed in do not follow. In
  // the tuple form each part goes through ToNumber, so a negative part or one of 4294967296 and
  // more is a ValueError.
  if (py::isinstance<RefView>(value)) return value.cast<RefView&>().Get();
  if (py::isinstance<py::tuple>(value) && py::len(value) == 2) {
    const py::tuple t = py::reinterpret_borrow<py::tuple>(value);
    StringRef ref;
    ref.Offset = ToNumber<std::uint32_t>(t[0], name);
    ref.Extra = ToNumber<std::uint32_t>(t[1], name);
    return ref;
  }
  throw py::type_error(std::string(name) +
                       ": a reference is a StringRef or an (offset, extra) tuple");
}

// ---- Setting texts through the book core ------------------------------

}  // namespace

void BookState::CheckImageFree() const {
  // The state itself holds one count of image_exports and each living export holds another. With
  // one memoryview alive the count is 2 and the edit is refused; it falls back to 1 when the last
  // one is released.
  if (image_exports.use_count() > 1) {
    throw py::buffer_error(
        "the book's image is exported (a memoryview of Book.image lives): release it "
        "before an edit that may move the image");
  }
}

namespace {

// Where `node` stands in its book, as the core's editor names places; false
// when it is not in its book's tree.
bool PlaceOf(const Node& node, Place* place) {
  // Turns the path from the root into the editor's coordinates. Lessons[2].Dialogs[1].Sentences[4]
  // gives three steps and becomes lesson 2, section kDialogs, item 1, index 4. The root has no
  // steps and yields false here; EditPlace deals with it.
  std::vector<std::pair<const char*, std::size_t>> steps;
  if (!node.StepsFromRoot(&steps) || steps.empty()) return false;
  auto index = [&](std::size_t i) { return static_cast<std::uint32_t>(steps[i].second); };
  auto is = [&](std::size_t i, const char* name) { return std::strcmp(steps[i].first, name) == 0; };
  place->lesson = index(0);
  const std::size_t n = steps.size();
  if (n == 1) {
    place->kind = RecordKind::kLesson;
    return true;
  }
  // The kind assumed for what lies below a lesson; the branches for shorter paths overwrite it. A
  // path of two steps into Dialogs names a dialog, one of three a sentence in it.
  place->kind = RecordKind::kSentence;
  if (is(1, "KeySentences") || is(1, "FreeDialog")) {
    place->section = is(1, "KeySentences") ? Section::kKeySentences : Section::kFreeDialog;
    place->index = index(1);
    return n == 2;
  }
  place->item = index(1);
  if (is(1, "Dialogs")) {
    place->section = Section::kDialogs;
    if (n == 2) place->kind = RecordKind::kDialog;
    if (n == 3) place->index = index(2);
    return n <= 3;
  }
  // Whatever is not one of the three sections above is taken as a reading article, so a new list
  // in the lesson record would need its own branch before this line. A sentence here has four
  // steps: lesson, article, paragraph, and the unnamed list that the paragraph itself is.
  place->section = Section::kReading;
  if (n == 2) place->kind = RecordKind::kArticle;
  if (n == 3) place->kind = RecordKind::kParagraph;
  if (n >= 3) place->paragraph = index(2);
  if (n == 4) place->index = index(3);
  return n <= 4;
}

// The core's refusal of an edit as Python raises it: BookError for a book
// that would grow too large, ValueError for a value it does not take,
// IndexError for a record that is gone, MemoryError.
[[noreturn]] void RaiseEdit(const Status& status, const char* attr) {
  // The attribute's name goes in front, so that the Python caller sees which value was refused.
  // The case for lack of memory drops the text, as std::bad_alloc carries none.
  const std::string text = std::string(attr) + ": " + status.message();
  switch (status.code()) {
    case StatusCode::kTooLarge: ThrowBookError(text);
    case StatusCode::kRange: throw py::index_error(text);
    case StatusCode::kNoMemory: throw std::bad_alloc();
    case StatusCode::kInvalid: throw py::value_error(text);
    default: throw std::runtime_error(text);
  }
}

// Sets the text `field` of the sentence of `node` through its book's
// editor: behind the pool, once per distinct text.
void SetSentenceText(Node& node, const char* field, const char* attr,
                     const std::u16string& units) {
  // CheckNotBusy and not CheckWritable: the latter would mark the tree as changed, and Editor()
  // would then drop the history that this edit is meant to join.
  node.CheckNotBusy();
  Place place;
  if (!PlaceOf(node, &place) || place.kind != RecordKind::kSentence) {
    throw py::value_error(std::string(attr) +
                          ": a sentence outside a book has no string pool for its texts; "
                          "set them once it is in a book's list");
  }
  BookState& state = *node.state();
  // Has to come before the edit, since the new text may make the image grow and move while a
  // memoryview still points into it.
  state.CheckImageFree();
  const Status set = state.Editor().SetText(place, field, units);
  // Done before the status is looked at, because RaiseEdit throws and would otherwise skip it,
  // leaving the cached pointer at a buffer the edit may have replaced.
  state.TakeImage();
  if (!set.ok()) RaiseEdit(set, attr);
}

// Where `node` stands as the editor names it: PlaceOf, and the book
// itself for the root.
bool EditPlace(const Node& node, Place* place) {
  // PlaceOf returns false for the root, as it has no steps, yet the book's own fields are edited
  // through the editor too. A default Place stands for the book itself.
  if (node.IsRoot()) {
    *place = Place();
    return node.state() != nullptr;
  }
  return PlaceOf(node, place);
}

// Sets the number `field` of the record of `node` through its book's
// editor, or by `write` for a record outside any book's tree.
template <class Write>
void SetNumber(Node& node, const char* field, const char* attr, std::int64_t value,
               Write&& write) {
  // A record in the tree goes through the editor, which gives the change a step in the history.
  // For a record outside it the caller's write stores the value directly, since the editor has no
  // place to name it by. Exactly one of the two runs.
  Place place;
  if (!EditPlace(node, &place)) {
    node.CheckWritable();
    write();
    return;
  }
  node.CheckNotBusy();
  const Status set = node.state()->Editor().SetNumber(place, field, value);
  if (!set.ok()) RaiseEdit(set, attr);
}

// Calls fn(place, sentence) for each sentence of `record`, which stands at
// `place`.
template <class Fn>
void EachSentence(const Sentence& s, const Place& place, Fn& fn) {
  fn(place, s);
}

template <class Fn>
void EachSentenceOf(const Paragraph& list, Place place, Section section, Fn& fn) {
  // The place is taken by value, so the kind, section and index set here do not leak back into the
  // caller's copy. The lesson, item and paragraph must already be filled in by the caller. They
  // have to agree with what PlaceOf computes, as the editor finds the sentence by them.
  place.kind = RecordKind::kSentence;
  place.section = section;
  for (std::size_t i = 0; i < list.size(); ++i) {
    place.index = static_cast<std::uint32_t>(i);
    fn(place, list[i]);
  }
}

template <class Fn>
void EachSentence(const Paragraph& p, const Place& place, Fn& fn) {
  EachSentenceOf(p, place, Section::kReading, fn);
}

template <class Fn>
void EachSentence(const tagDialogInfo& d, const Place& place, Fn& fn) {
  EachSentenceOf(d.Sentences, place, Section::kDialogs, fn);
}

template <class Fn>
void EachSentence(const tagReadingArticleInfo& a, Place place, Fn& fn) {
  // An article's sentences are numbered within their paragraph: the paragraph number is set here,
  // and the index starts again at 0 for each paragraph.
  for (std::size_t p = 0; p < a.Paragraphs.size(); ++p) {
    place.paragraph = static_cast<std::uint32_t>(p);
    EachSentence(a.Paragraphs[p], place, fn);
  }
}

template <class Fn>
void EachSentence(const tagLessonInfo& l, Place place, Fn& fn) {
  // Key sentences and the free dialog hang directly on the lesson and need no item number. For
  // dialogs and articles the item is set before descending, so each sentence arrives with a
  // complete address.
  EachSentenceOf(l.KeySentences, place, Section::kKeySentences, fn);
  EachSentenceOf(l.FreeDialog, place, Section::kFreeDialog, fn);
  for (std::size_t d = 0; d < l.Dialogs.size(); ++d) {
    place.item = static_cast<std::uint32_t>(d);
    EachSentence(l.Dialogs[d], place, fn);
  }
  for (std::size_t a = 0; a < l.ReadingArticles.size(); ++a) {
    place.item = static_cast<std::uint32_t>(a);
    EachSentence(l.ReadingArticles[a], place, fn);
  }
}

// Calls fn(name) for each reference of `s` at offset 0: the header's first
// bytes, which are no text of any book.
template <class Fn>
void EachBlankRef(const Sentence& s, Fn&& fn) {
  // Passes on the field's name and not the reference, because the editor addresses a text by the
  // sentence's place and the name of the field.
  VisitFieldsOfType<StringRef>(s, [&](const char* name, const StringRef& ref) {
    if (ref.Offset == 0) fn(name);
  });
}

template <class T>
bool HasBlankRef(const std::vector<T>& values) {
  bool any = false;
  // The walk wants a place, but only the references matter here, so an empty one is passed. It is
  // bound to a name because EachSentence takes its function by lvalue reference and would not
  // accept a temporary lambda.
  auto look = [&](const Place&, const Sentence& s) { EachBlankRef(s, [&](const char*) { any = true; }); };
  for (const T& value : values) EachSentence(value, Place(), look);
  return any;
}

// ---- A list ------------------------------------------------------------

// The list `slot` of the record of `owner`.
template <class T>
struct ListView {
  std::shared_ptr<Node> owner;
  const Slot<T>* slot;

  // Finds the vector again from the owner's record on each call. Do not keep the result across
  // anything that can run Python code or change an outer list: either can move the vector or
  // remove it.
  std::vector<T>& List() const { return *slot->In(owner->Record()); }
  // Python sees RuntimeError, as for a dict changed while it is iterated.
  static std::runtime_error Changed() {
    return std::runtime_error("the list changed during the call that walked it");
  }
  std::size_t size() const { return List().size(); }

  // Element i's view. A walk of the list calls back into Python (an
  // allocation may run a finalizer), so it may find the list shorter than
  // when it started: that raises rather than naming a place past the end.
  py::object At(std::size_t i) const {
    if (i >= size()) throw Changed();
    // ChildNode returns the node that is already live for this element, and pybind11 finds the
    // Python object that wraps it. As long as a view is held, asking for the same element again
    // gives the same object.
    return py::cast(ChildNode(owner, slot, i));
  }

  std::size_t Index(py::ssize_t i) const {
    const py::ssize_t n = static_cast<py::ssize_t>(size());
    // With 3 elements -1 becomes 2 and is accepted; -4 becomes -1 and is refused, just like 3.
    if (i < 0) i += n;
    if (i < 0 || i >= n) throw py::index_error("list index out of range");
    return static_cast<std::size_t>(i);
  }

  // The value of an element handed in: one of this book, or one outside
  // any book. An element of another book names texts of that book's image.
  T ValueOf(const py::handle& x) const {
    if (!py::isinstance<ElementNode<T>>(x)) {
      throw py::type_error(std::string("a ") + Names<T>::kClass + " is expected, not " +
                           Py_TYPE(x.ptr())->tp_name);
    }
    ElementNode<T>& node = x.cast<ElementNode<T>&>();
    // A node without a state was made on its own and is accepted. So is an element removed earlier
    // from this same book: it keeps its state, and its offsets still refer to this book's image.
    if (node.state() && node.state() != owner->state()) {
      throw py::value_error(std::string("the ") + Names<T>::kClass +
                            " belongs to another book: its texts are offsets into that "
                            "book's image (move texts through to_dict() and build())");
    }
    // Returned by value, so the element no longer depends on its list. A list can therefore take
    // in one of its own elements even if the insertion moves the vector.
    return *node.Get();
  }

  std::vector<T> ValuesOf(const py::handle& items) const {
    // All values are copied out before the caller changes anything. Extending a list by itself
    // thus ends, and a wrong element late in the iterable raises while the list is still as it
    // was.
    std::vector<T> values;
    for (const py::handle x : py::iter(items)) values.push_back(ValueOf(x));
    return values;
  }

  // The edits below take places computed by their caller; a place the list
  // no longer has (it changed under a call back into Python) raises.
  // A reference at offset 0 (a fresh Sentence's) that comes into the book
  // gets the book's empty text, so that it never reads the header's bytes.
  void Insert(std::size_t at, std::vector<T> values) const {
    owner->CheckWritable();
    const std::size_t n = values.size();
    // Asked before the values are moved into the list, as moved-from records no longer tell. The
    // image check follows at once, so that an exported image refuses the insertion before the list
    // has changed.
    const bool blanks = owner->state() && HasBlankRef(values);
    if (blanks) owner->state()->CheckImageFree();
    std::vector<T>& list = List();
    if (at > list.size()) throw Changed();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    // The views behind the insertion point move along: inserting 2 elements at 1 turns the node of
    // index 1 into that of 3 and leaves index 0 alone. This must precede GiveEmptyTexts, which
    // looks nodes up by index and would otherwise take an old neighbour's node for a new element.
    owner->ShiftChildren(slot, at, static_cast<std::ptrdiff_t>(n));
    if (!blanks) return;
    try {
      GiveEmptyTexts(at, n);
    } catch (...) {
      // Takes the new elements out again and moves the nodes behind them back, so the caller's
      // error leaves the list with its former elements.
      Erase(at, n);
      throw;
    }
  }

  // The references at offset 0 of elements [at, at + n), through the
  // editor, as one group that a failure takes back whole. The elements
  // came in behind the editor, so its history goes at its next edit: an
  // undo would otherwise point them at the header again.
  void GiveEmptyTexts(std::size_t at, std::size_t n) const {
    BookState& state = *owner->state();
    BookEditor& editor = state.Editor();
    editor.Begin();
    try {
      for (std::size_t k = 0; k < n; ++k) {
        Place base;
        // The node may be made just for this question. If nobody else holds it, it dies at the end
        // of the statement and takes itself off its owner's map of children. An owner removed from
        // the book still has a state but no place, and its elements are passed over.
        if (!PlaceOf(*ChildNode(owner, slot, at + k), &base)) continue;  // not in the tree
        auto give = [&](const Place& place, const Sentence& s) {
          EachBlankRef(s, [&](const char* name) {
            const Status set = editor.SetText(place, name, u"");
            if (!set.ok()) RaiseEdit(set, name);
          });
        };
        // Setting a text writes to the very sentence being walked, and the loop over its fields
        // must not see them change underneath.
        const T value = List()[at + k];  // the walk reads a copy; the editor changes the tree
        EachSentence(value, base, give);
      }
    } catch (...) {
      // Undoes the texts set so far, not the insertion of the elements themselves: taking those
      // out, or putting the old one back, is the business of Insert and Replace, which catch this
      // exception. The image pointer is renewed first, as the edits and their undoing may have
      // moved the buffer.
      editor.Rollback();
      state.TakeImage();
      state.tree_changed = true;
      throw;
    }
    editor.Commit();
    state.TakeImage();
    state.tree_changed = true;
  }

  // Element `from` to index `to` of the same list, through the editor in a
  // book's tree; its view goes with it.
  void Move(std::size_t from, std::size_t to) const {
    // Checks without marking the tree as changed, so that the move can join the editor's history
    // instead of ending it.
    owner->CheckNotBusy();
    if (from >= size() || to >= size()) throw Changed();
    if (from == to) return;
    Place a, b;
    const std::shared_ptr<BookState>& state = owner->state();
    if (state && PlaceOf(*ChildNode(owner, slot, from), &a) &&
        PlaceOf(*ChildNode(owner, slot, to), &b)) {
      const Status moved = state->Editor().Move(a, b);
      if (!moved.ok()) RaiseEdit(moved, "move");
    } else {
      // Outside any book's tree: no history to join.
      std::vector<T>& list = List();
      auto first = list.begin();
      if (from < to) {
        // The element goes to the end of the stretch and the others close up. From 0 to 2 in [a,
        // b, c, d] rotates the first three and gives [b, c, a, d].
        std::rotate(first + from, first + from + 1, first + to + 1);
      } else {
        // The other direction: from 2 to 0 in [a, b, c, d] gives [c, a, b, d].
        std::rotate(first + to, first + from, first + from + 1);
      }
    }
    // Reached only when the records have really moved, since a refusal by the editor throws above.
    // The nodes must follow in the same way, or a view would show its neighbour.
    owner->MoveChild(slot, from, to);
  }

  void Erase(std::size_t at, std::size_t n) const {
    owner->CheckWritable();
    if (n == 0) return;
    // Written as a subtraction because at + n could wrap around for large values; the first test
    // keeps size() - at from going below zero.
    if (at > size() || n > size() - at) throw Changed();
    // Must come before the erase: each node copies its record by looking it up in the list, where
    // it still has to stand.
    owner->DetachChildren(slot, at, n);
    std::vector<T>& list = List();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at),
               list.begin() + static_cast<std::ptrdiff_t>(at + n));
    // The nodes behind the gap move down by n. After 2 elements are erased at 1, the node of index
    // 3 becomes that of index 1.
    owner->ShiftChildren(slot, at + n, -static_cast<std::ptrdiff_t>(n));
  }

  void Replace(std::size_t at, T value) const {
    owner->CheckWritable();
    if (at >= size()) throw Changed();
    // Wraps a copy in a vector to reuse the walk, and does so before value is moved into the list.
    const bool blanks = owner->state() && HasBlankRef(std::vector<T>{value});
    if (blanks) owner->state()->CheckImageFree();
    // The view of the outgoing element takes its copy now, while the old record is still in place.
    // The list keeps its length, so no other node needs a new index.
    owner->DetachChildren(slot, at, 1);
    // Kept until the empty texts are in: if the editor refuses one of them, the old element goes
    // back to its place below.
    T old = std::move(List()[at]);
    List()[at] = std::move(value);
    if (!blanks) return;
    try {
      GiveEmptyTexts(at, 1);
    } catch (...) {
      List()[at] = std::move(old);
      throw;
    }
  }

  void Assign(const py::handle& items) const {
    // The new values are copied out before the list is emptied, so assigning a list to itself, or
    // a selection of its own elements, finds them still there.
    std::vector<T> values = ValuesOf(items);
    Erase(0, size());
    Insert(0, std::move(values));
  }
};

// The elements a slice selects in a list of `size`: start, then step
// apart, n of them.
struct SliceRange {
  py::ssize_t start = 0;
  py::ssize_t step = 1;
  py::ssize_t n = 0;
  // For [::-2] on 5 elements start is 4, step -2 and n 3, which selects 4, 2 and 0. With a
  // negative step the places run downwards, so callers must not assume rising order.
  std::size_t At(py::ssize_t i) const { return static_cast<std::size_t>(start + i * step); }
};

// A slice's bounds run the __index__ methods of its start, stop and step,
// which may change the list: the bounds are fitted to the list's size only
// after they ran, and a caller takes the size with it, never before.
template <class T>
SliceRange SliceOf(const py::handle& key, const ListView<T>& view) {
  SliceRange range;
  py::ssize_t stop = 0;
  // Reads the three bounds without knowing the list's length. A step of 0 fails here with Python's
  // own ValueError.
  if (PySlice_Unpack(key.ptr(), &range.start, &stop, &range.step) < 0) {
    throw py::error_already_set();
  }
  // Clips the bounds and counts the places: [1:100] on 4 elements starts at 1 and has n = 3. A
  // slice such as [3:1] has n = 0 and selects nothing.
  range.n = PySlice_AdjustIndices(static_cast<py::ssize_t>(view.size()), &range.start, &stop,
                                  range.step);
  return range;
}

template <class T>
struct ListIterator {
  // Holds the list's owner and a number rather than a vector iterator, which an insertion during
  // the loop could leave dangling.
  ListView<T> view;
  std::size_t next = 0;
};

// ---- The fields of a record class --------------------------------------

template <class R, class V>
struct FieldKind {
  static constexpr bool kRole = std::is_same_v<V, MyBookChar>;
  // The role has to be excluded by hand, since a character type counts as integral too and would
  // otherwise become an int attribute. AddField has no last else: a field type that matches none
  // of these kinds compiles but gets no attribute.
  static constexpr bool kNumber = std::is_integral_v<V> && !kRole;
  static constexpr bool kTitle = kIsTitle<V>;
  static constexpr bool kRef = std::is_same_v<V, StringRef>;
  static constexpr bool kList = IsList<V>::value;
};

// The setters of a record class by attribute name, for its constructor's
// keywords.
template <class NodeT>
using Setter = std::function<void(const std::shared_ptr<NodeT>&, const py::handle&)>;
template <class NodeT>
std::map<std::string, Setter<NodeT>>& Setters() {
  // One map for each node type, filled while the classes are registered. AddConstructor looks its
  // keywords up here, so an attribute defined without AddProperty, such as in_book, is not
  // accepted as a keyword.
  static std::map<std::string, Setter<NodeT>> setters;
  return setters;
}

template <class NodeT, class Cls, class Get>
void AddProperty(Cls& cls, const char* attr, Get get, Setter<NodeT> set, const std::string& doc) {
  // The same setter serves the Python property and the constructor's keyword, so both check and
  // convert a value alike.
  Setters<NodeT>()[attr] = set;
  cls.def_property(attr, get, set, Keep(doc));
}

template <class NodeT, class R, class Cls, class V, class... Views>
void AddField(Cls& cls, const Field<R, V, Views...>& field) {
  using Kind = FieldKind<R, V>;
  using Self = std::shared_ptr<NodeT>;
  // Two names travel through the setters below: field.name is the record's own, by which the
  // editor finds the field, while attr is the Python spelling and goes into the error messages.
  const char* attr = Keep(SnakeName(field.name));
  const auto member = field.member;
  if constexpr (Kind::kNumber) {
    AddProperty<NodeT>(
        cls, attr, [member](NodeT& self) { return ReadField(*self.Get(), member); },
        [member, attr, name = field.name](const Self& self, const py::handle& value) {
          // Converted and range-checked before SetNumber runs, so a refused value reaches neither
          // the editor nor the record.
          const V v = ToNumber<V>(value, attr);
          SetNumber(*self, name, attr, static_cast<std::int64_t>(v),
                    [&] { WriteField(*self->Get(), member, v); });
        },
        std::string("int: ") + field.name + ", a " + std::to_string(8 * sizeof(V)) + "-bit " +
            (std::is_signed_v<V> ? "signed" : "unsigned") + " number of the record.");
  } else if constexpr (Kind::kRole) {
    AddProperty<NodeT>(
        cls, attr, [member](NodeT& self) { return RoleText(ReadField(*self.Get(), member)); },
        [member, attr, name = field.name](const Self& self, const py::handle& value) {
          // A role is stored as a number as far as the editor is concerned, so it takes the same
          // path as the integers once it has been turned into its unit.
          const MyBookChar unit = ToRole(value, attr);
          SetNumber(*self, name, attr, static_cast<std::int64_t>(unit),
                    [&] { WriteField(*self->Get(), member, unit); });
        },
        std::string("str: ") + field.name +
            ", the speaker's one UTF-16 code unit ('A'); '' when it is 0.");
  } else if constexpr (Kind::kTitle) {
    AddProperty<NodeT>(
        cls, attr, [member](NodeT& self) { return TitleText(self.Get()->*member); },
        [member, attr, name = field.name](const Self& self, const py::handle& value) {
          Place place;
          // Outside a book's tree the title is written straight into the record. Inside one it
          // goes through the editor below, so that it can be undone.
          if (!EditPlace(*self, &place)) {
            self->CheckWritable();
            SetTitle(self->Get()->*member, value, attr);
            return;
          }
          MyBookChar checked[kMyBookTitleUnits];
          // The scratch array is thrown away; the call is made for its checks. A title that is too
          // long or holds a NUL thus raises the same error whether or not the element is in a
          // book.
          SetTitle(checked, value, attr);  // the module's own refusals and words
          self->CheckNotBusy();
          const Status set = self->state()->Editor().SetText(place, name, TextUnits(value));
          if (!set.ok()) RaiseEdit(set, attr);
        },
        std::string("str: ") + field.name +
            ", a title of up to 100 UTF-16 code units, up to its first NUL. Setting it "
            "writes the units and zeroes the rest.");
  } else if constexpr (Kind::kRef) {
    // RefView holds a sentence's node, so a reference field in another record type would need a
    // different view. This turns such a field into a clear compile error.
    static_assert(std::is_same_v<NodeT, ElementNode<Sentence>>, "references are a sentence's");
    const char* ref_attr = Keep(std::string(attr) + "_ref");
    AddProperty<NodeT>(
        cls, attr,
        [member](NodeT& self) {
          std::uint32_t length = 0;
          const unsigned char* image = ImageOf(self, &length);
          return ImageText(image, length, ReadField(*self.Get(), member).Offset);
        },
        [name = field.name, attr](const Self& self, const py::handle& value) {
          SetSentenceText(*self, name, attr, TextUnits(value));
        },
        std::string("str: the text of ") + field.name +
            ", read from the image at its offset (surrogates kept; '' outside the image). "
            "Setting it puts the text behind the book's string pool (once per distinct "
            "text; one the pool holds is pointed at); a NUL is ValueError, a book past "
            "2 GiB - 1 bytes BookError.");
    // The text attribute above adds a string and joins the history. This one writes the two
    // numbers directly into the sentence and adds nothing to the image, so the next edit through
    // the editor starts a new history.
    AddProperty<NodeT>(
        cls, ref_attr, [member](const Self& self) { return RefView{self, member}; },
        [member, ref_attr](const Self& self, const py::handle& value) {
          RefView{self, member}.Set(ToRef(value, ref_attr));
        },
        std::string("StringRef: the reference of ") + field.name +
            " (offset, extra); set it from a StringRef or an (offset, extra) tuple.");
  } else if constexpr (Kind::kList) {
    using E = typename IsList<V>::Element;
    // The slot's address is part of the key under which a node stores its children, so there must
    // be one slot for each list field and it must stay where it is. It is made once at
    // registration and captured by both lambdas.
    const Slot<E>* slot = new MemberSlot<R, E>(field.name, member);  // lives as the module
    AddProperty<NodeT>(
        cls, attr, [slot](const Self& self) { return ListView<E>{self, slot}; },
        [slot](const Self& self, const py::handle& items) { ListView<E>{self, slot}.Assign(items); },
        ListClassName<E>() + ": " + field.name +
            ", edited in place; assigning an iterable replaces its elements by copies.");
  }
}

template <class NodeT, class R, class Cls>
void AddFields(Cls& cls) {
  // Unfolds the record's tuple of fields into one AddField call each. The calls run in the tuple's
  // order, and the value type deduced for each picks the branch in AddField.
  std::apply([&](const auto&... field) { (AddField<NodeT>(cls, field), ...); },
             FieldList<R>::kFields);
}

// repr(): the ids, the role, the titles, the English text and the lists'
// lengths.
template <class R>
std::string Repr(const Node& node, R& record) {
  std::string text = std::string(Names<R>::kClass) + "(";
  bool first = true;
  auto item = [&](const char* name, const std::string& value) {
    text += (first ? "" : ", ") + SnakeName(name) + "=" + value;
    first = false;
  };
  VisitFields(record, [&](const char* name, const auto& value) {
    using V = FieldType<decltype(value)>;
    const std::size_t len = std::strlen(name);
    if constexpr (std::is_same_v<V, MyBookChar>) {
      if (value != 0) item(name, py::repr(RoleText(value)).template cast<std::string>());
    } else if constexpr (std::is_integral_v<V>) {
      // Of the numbers only those whose name ends in "Id" are shown: a field called DialogId would
      // appear as dialog_id=3. One called just "Id" is left out by the length test.
      if (len > 2 && std::strcmp(name + len - 2, "Id") == 0) item(name, std::to_string(value));
    } else if constexpr (kIsTitle<V>) {
      item(name, py::repr(TitleText(value)).template cast<std::string>());
    } else if constexpr (std::is_same_v<V, StringRef>) {
      // Only this one of the sentence's texts is shown, which keeps the output short. It is looked
      // up in the image, so an element made on its own prints an empty string.
      if (std::strcmp(name, "English") == 0) {
        std::uint32_t length = 0;
        const unsigned char* image = ImageOf(node, &length);
        item(name, py::repr(ImageText(image, length, value.Offset)).template cast<std::string>());
      }
    } else if constexpr (IsList<V>::value) {
      // A list gives its length and not its elements, so printing a book does not walk the whole
      // tree.
      item(name, std::to_string(value.size()));
    }
  });
  return text + ")";
}


// ---- The sequence methods of a list class ------------------------------

template <class T, class Cls, class ViewOf>
void AddSequence(Cls& cls, ViewOf view_of) {
  using Self = typename Cls::type;
  // The methods below know their Python object only through view_of, which turns it into a
  // ListView. That lets the list classes, which are views, and Paragraph, which is a node, share
  // one set of methods.
  const std::string element = Names<T>::kClass;
  cls.def("__len__", [view_of](Self& self) { return view_of(self).size(); },
          "The number of elements.");
  cls.def(
      "__getitem__",
      [view_of](Self& self, const py::object& key) -> py::object {
        const ListView<T> view = view_of(self);
        if (py::isinstance<py::slice>(key)) {
          const SliceRange range = SliceOf(key, view);
          py::list items;
          // Each append may allocate and so run a finalizer that shortens the list; At compares
          // the place with the present size again for each element.
          for (py::ssize_t i = 0; i < range.n; ++i) items.append(view.At(range.At(i)));
          return std::move(items);
        }
        // ToIndex can run the key's __index__, which may change the list. It is therefore a
        // statement of its own, before Index reads the size.
        const py::ssize_t index = ToIndex(key);
        return view.At(view.Index(index));
      },
      Keep("The " + element + " at an index (negative counts from the end), or a list of "
           "them for a slice. Each keeps the book alive and follows its element as the "
           "list changes."),
      py::arg("index"));
  cls.def(
      "__setitem__",
      [view_of](Self& self, const py::object& key, const py::object& value) {
        // The caller's values and indexes first, as they run Python code
        // that may change the list; the list's size after them.
        const ListView<T> view = view_of(self);
        if (!py::isinstance<py::slice>(key)) {
          T element = view.ValueOf(value);
          const py::ssize_t index = ToIndex(key);
          view.Replace(view.Index(index), std::move(element));
          return;
        }
        std::vector<T> values = view.ValuesOf(value);
        const SliceRange range = SliceOf(key, view);
        // A plain slice may change the list's length: assigning one element to [1:3] of five
        // erases two, inserts one and leaves four. An empty slice such as [3:1] erases nothing and
        // inserts before index 3.
        if (range.step == 1) {
          view.Erase(range.At(0), static_cast<std::size_t>(range.n));
          view.Insert(range.At(0), std::move(values));
          return;
        }
        // With any other step the places are scattered, so each needs exactly one new value. The
        // check comes before the first replacement, so a wrong count changes nothing.
        if (values.size() != static_cast<std::size_t>(range.n)) {
          throw py::value_error("attempt to assign a sequence of size " +
                                std::to_string(values.size()) + " to an extended slice of size " +
                                std::to_string(range.n));
        }
        for (py::ssize_t i = 0; i < range.n; ++i) {
          view.Replace(range.At(i), std::move(values[static_cast<std::size_t>(i)]));
        }
      },
      Keep("Replaces the " + element + " at an index, or a slice, by copies of the "
           "values given; the views of the elements replaced keep copies of them."),
      py::arg("index"), py::arg("value"));
  cls.def(
      "__delitem__",
      [view_of](Self& self, const py::object& key) {
        const ListView<T> view = view_of(self);
        if (!py::isinstance<py::slice>(key)) {
          const py::ssize_t index = ToIndex(key);
          view.Erase(view.Index(index), 1);
          return;
        }
        const SliceRange range = SliceOf(key, view);
        if (range.step == 1) {
          view.Erase(range.At(0), static_cast<std::size_t>(range.n));
          return;
        }
        std::vector<std::size_t> at;
        for (py::ssize_t i = 0; i < range.n; ++i) at.push_back(range.At(i));
        // Removal goes from the highest place down, so that the places still to come stay right.
        // [::2] on 5 elements removes 4, 2, 0; starting with 0 would shift the others. Sorting
        // covers negative steps too, whose places arrive in falling order.
        std::sort(at.begin(), at.end());
        for (auto it = at.rbegin(); it != at.rend(); ++it) view.Erase(*it, 1);
      },
      Keep("Removes the " + element + " at an index, or a slice; the views of the "
           "elements removed keep copies of them, outside the book."),
      py::arg("index"));
  cls.def(
      "__iter__",
      [view_of](Self& self) { return ListIterator<T>{view_of(self), 0}; },
      Keep("Iterates over the " + element + " views in order."));
  cls.def(
      "append",
      [view_of](Self& self, const py::object& value) {
        const ListView<T> view = view_of(self);
        T element = view.ValueOf(value);
        view.Insert(view.size(), {std::move(element)});
      },
      Keep("Appends a copy of a " + element + " of this book, or of one made on its "
           "own; the new element is the list's last."),
      py::arg("value"));
  cls.def(
      "extend",
      [view_of](Self& self, const py::object& values) {
        // The iterable runs first: it may change the list whose end it
        // extends.
        const ListView<T> view = view_of(self);
        std::vector<T> taken = view.ValuesOf(values);
        view.Insert(view.size(), std::move(taken));
      },
      Keep("Appends copies of the " + element + " views of an iterable."),
      py::arg("values"));
  cls.def(
      "insert",
      [view_of](Self& self, py::ssize_t index, const py::object& value) {
        const ListView<T> view = view_of(self);
        T element = view.ValueOf(value);
        const py::ssize_t n = static_cast<py::ssize_t>(view.size());
        // Places past either end are clamped and not refused, unlike in indexing: in a list of 3,
        // -10 becomes 0 and 99 becomes 3.
        if (index < 0) index = std::max<py::ssize_t>(0, index + n);
        index = std::min(index, n);
        view.Insert(static_cast<std::size_t>(index), {std::move(element)});
      },
      Keep("Inserts a copy of a " + element + " before an index, as list.insert does."),
      py::arg("index"), py::arg("value"));
  cls.def(
      "pop",
      [view_of](Self& self, py::ssize_t index) {
        const ListView<T> view = view_of(self);
        if (view.size() == 0) throw py::index_error("pop from empty list");
        const std::size_t at = view.Index(index);
        // The view is made before the erase, so that a live node exists for DetachChildren to give
        // the copy to. After the erase there would be no record left to return.
        py::object element = view.At(at);
        view.Erase(at, 1);
        return element;
      },
      Keep("Removes the " + element + " at an index (the last by default) and returns "
           "its view, which keeps a copy of it outside the book."),
      py::arg("index") = -1);
  cls.def(
      "move",
      [view_of](Self& self, py::ssize_t index, py::ssize_t to) {
        const ListView<T> view = view_of(self);
        // Both indexes are read against the list as it stands before the move, and the second is
        // the place the element has afterwards: move(0, -1) makes the first element the last.
        const std::size_t from = view.Index(index);
        view.Move(from, view.Index(to));
      },
      Keep("Moves the " + element + " at index to stand at index to (both may be "
           "negative), as one edit of the book's history; its view goes with it."),
      py::arg("index"), py::arg("to"));
  cls.def(
      "clear", [view_of](Self& self) { const ListView<T> view = view_of(self); view.Erase(0, view.size()); },
      "Removes every element.");
  cls.def(
      "add",
      [view_of](Self& self, const py::kwargs& fields) {
        const ListView<T> view = view_of(self);
        if constexpr (std::is_same_v<T, Sentence>) {
          // A sentence's texts go into the image, so an exported image is refused here, before the
          // new element exists.
          if (view.owner->state()) view.owner->state()->CheckImageFree();
        }
        const std::size_t at = view.size();
        // In a book's tree the new element is the editor's insert, and it
        // and whatever its fields put into the image are one step of the
        // history, all or nothing; outside one, an element of zeros.
        const std::shared_ptr<BookState>& state = view.owner->state();
        Place place;
        BookEditor* editor = nullptr;
        // Asks for the place of an element that does not exist yet. That works because PlaceOf
        // reads lists and indexes off the nodes and does not touch the record. The temporary node
        // is gone again at the end of the condition.
        if (state && PlaceOf(*ChildNode(view.owner, view.slot, at), &place)) {
          view.owner->CheckNotBusy();
          editor = &state->Editor();
          // The group stays open over the insertion and the setters below, which work through the
          // same editor. Each way out has to end it, by Commit or by Rollback.
          editor->Begin();
          const Status inserted = editor->Insert(place);
          if (!inserted.ok()) {
            editor->Rollback();
            state->TakeImage();
            RaiseEdit(inserted, "add");
          }
        } else {
          view.Insert(at, {T{}});
        }
        py::object element = view.At(at);
        try {
          // Goes through the Python attributes, so each keyword gets the checks of an ordinary
          // assignment, and an unknown name raises AttributeError.
          for (const auto& item : fields) py::setattr(element, item.first, item.second);
        } catch (...) {
          if (editor) {
            // The view of the new element takes its copy while the record is still in the tree;
            // the rollback then removes the record underneath it.
            view.owner->DetachChildren(view.slot, at, 1);
            editor->Rollback();
            state->TakeImage();
          } else {
            view.Erase(at, 1);
          }
          throw;
        }
        if (editor) {
          editor->Commit();
          state->TakeImage();
        }
        return element;
      },
      Keep("Appends a new " + element + " whose fields are 0 or empty (a sentence's texts "
           "empty strings of the book) but for those given by keyword, texts included, and "
           "returns its view. A field refused leaves the list and the book as they were."));
}

template <class T>
void AddIterator(py::module_& m) {
  py::class_<ListIterator<T>>(m, Keep("_" + ListClassName<T>() + "Iterator"),
                              Keep("An iterator over a " + ListClassName<T>() + "."))
      .def("__iter__", [](ListIterator<T>& self) -> ListIterator<T>& { return self; },
           py::return_value_policy::reference_internal, "Itself.")
      .def(
          "__next__",
          [](ListIterator<T>& self) {
            // The size is read on each step, so elements appended during the loop are visited as
            // well and a list that got shorter ends the loop.
            if (self.next >= self.view.size()) throw py::stop_iteration();
            return self.view.At(self.next++);
          },
          "The next element.");
}

template <class T>
std::string ListRepr(const ListView<T>& view) {
  const std::size_t n = view.size();
  std::string text = "<" + ListClassName<T>() + " of " + std::to_string(n) + " [";
  // At most three elements are written out: a list of 5 shows the first three and then "...",
  // while the count before the bracket is the full one.
  const std::size_t shown = std::min<std::size_t>(n, 3);
  for (std::size_t i = 0; i < shown; ++i) {
    text += (i ? ", " : "") + py::repr(view.At(i)).template cast<std::string>();
  }
  if (n > shown) text += ", ...";
  return text + "]>";
}

template <class T>
void AddListClass(py::module_& m) {
  // No constructor is defined, so Python code gets such a view from an attribute of its owner and
  // cannot make one by itself.
  py::class_<ListView<T>> cls(m, Keep(ListClassName<T>()),
                              Keep(std::string("A list of the book's tree, a view: a sequence of ") +
                                   Names<T>::kClass + " views (len, index, slices, iteration) "
                                   "that changes the book in place."));
  // The object is already a view, so view_of just copies it: a shared pointer to the owner and the
  // slot's address.
  AddSequence<T>(cls, [](const ListView<T>& self) { return self; });
  cls.def("__repr__", [](const ListView<T>& self) { return ListRepr(self); });
  AddIterator<T>(m);
}

// Constructs an element outside any book, its fields set by keyword.
template <class T, class Cls>
void AddConstructor(Cls& cls) {
  cls.def(py::init([](const py::kwargs& fields) {
            // The null state marks the element as belonging to no book. Its numbers and titles are
            // therefore written directly, while a keyword for a sentence's text is refused by
            // SetSentenceText, as there is no image to put it in.
            auto node = std::make_shared<ElementNode<T>>(nullptr, T{});
            for (const auto& item : fields) {
              const std::string name = py::str(item.first);
              // The setters are taken from the map because the node has no Python object yet on
              // which setattr could work. Paragraph registers no fields, so its map is empty and
              // it refuses each keyword.
              const auto setter = Setters<ElementNode<T>>().find(name);
              if (setter == Setters<ElementNode<T>>().end()) {
                throw py::type_error(std::string(Names<T>::kClass) +
                                     "() got an unexpected keyword argument '" + name + "'");
              }
              setter->second(node, item.second);
            }
            return node;
          }),
          Keep(std::string("A ") + Names<T>::kClass + " outside any book, its fields 0 or "
               "empty but for those given by keyword; a list takes it as a copy."));
}

template <class T>
using ElementClass = py::class_<ElementNode<T>, std::shared_ptr<ElementNode<T>>>;

template <class T>
void AddRecordMembers(ElementClass<T>& cls) {
  AddFields<ElementNode<T>, T>(cls);
  AddConstructor<T>(cls);
  cls.def("__repr__", [](ElementNode<T>& self) { return Repr(self, *self.Get()); });
  cls.def_property_readonly(
      "in_book", [](ElementNode<T>& self) { return self.in_tree(); },
      "bool: True while the element is in a book's tree; False for one removed from "
      "it (which holds a copy) or made on its own.");
}

}  // namespace

std::string SnakeName(const char* name) {
  std::string snake;
  for (const char* c = name; *c; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    // An underscore goes before a capital that does not follow another capital: "ReadingArticles"
    // becomes "reading_articles", while in "BNFText" the run stays together and gives "bnftext".
    // These results are the public attribute names, so a change here renames attributes.
    if (std::isupper(u)) {
      if (c != name && !std::isupper(static_cast<unsigned char>(c[-1]))) snake += '_';
      snake += static_cast<char>(std::tolower(u));
    } else {
      snake += *c;
    }
  }
  return snake;
}

// Repr is a template local to this source file; this gives the rest of the module a way to call it
// for the book.
std::string RecordRepr(BookNode& book) { return Repr(book, *book.Get()); }

void AddRecordClasses(py::module_& m, py::class_<BookNode, std::shared_ptr<BookNode>>& book) {
  // Every class exists before any signature names it.
  ElementClass<tagLessonInfo> lesson(m, Names<tagLessonInfo>::kClass, Names<tagLessonInfo>::kDoc);
  ElementClass<tagDialogInfo> dialog(m, Names<tagDialogInfo>::kClass, Names<tagDialogInfo>::kDoc);
  ElementClass<tagReadingArticleInfo> article(m, Names<tagReadingArticleInfo>::kClass,
                                              Names<tagReadingArticleInfo>::kDoc);
  ElementClass<Paragraph> paragraph(m, Names<Paragraph>::kClass, Names<Paragraph>::kDoc);
  ElementClass<Sentence> sentence(m, Names<Sentence>::kClass, Names<Sentence>::kDoc);
  py::class_<RefView> ref(m, "StringRef",
                          "A sentence's reference to a string of the image: offset (bytes from the "
                          "image's first byte) and extra (carried unchanged), both editable, and "
                          "text, the string found there.");
  AddListClass<tagLessonInfo>(m);
  AddListClass<tagDialogInfo>(m);
  AddListClass<tagReadingArticleInfo>(m);
  AddListClass<Paragraph>(m);
  AddListClass<Sentence>(m);

  // The book's node is the root and has no ElementNode, so it gets the field attributes but
  // neither the keyword constructor nor in_book from here.
  AddFields<BookNode, tagBookInfo>(book);
  AddRecordMembers(lesson);
  AddRecordMembers(dialog);
  AddRecordMembers(article);
  AddRecordMembers(sentence);

  // A paragraph is its own list of sentences.
  static const auto* paragraph_slot = new SelfSlot<Sentence>;  // lives as the module
  // Paragraph gets the sequence methods directly on its node class, with itself as the owner of
  // the list. The slot has to be the same object on each call, because a sentence's node is found
  // by the slot's address; a fresh one would give a second node for the same sentence.
  AddSequence<Sentence>(paragraph, [](ElementNode<Paragraph>& self) {
    return ListView<Sentence>{self.shared_from_this(), paragraph_slot};
  });
  AddConstructor<Paragraph>(paragraph);
  paragraph.def("__repr__", [](ElementNode<Paragraph>& self) {
    const std::string list =
        ListRepr(ListView<Sentence>{self.shared_from_this(), paragraph_slot});
    // Swaps the class name in front: "<SentenceList of 2 [...]>" becomes "<Paragraph of 2 [...]>".
    // The first " of " is the one after the class name, so text inside the elements cannot be
    // matched instead.
    return "<Paragraph" + list.substr(list.find(" of "));
  });
  paragraph.def_property_readonly(
      "in_book", [](ElementNode<Paragraph>& self) { return self.in_tree(); },
      "bool: True while the paragraph is in a book's tree.");

  std::apply(
      [&](const auto&... field) {
        auto add = [&](const auto& f) {
          const char* attr = Keep(SnakeName(f.name));
          const auto member = f.member;
          ref.def_property(
              attr, [member](const RefView& self) { return ReadField(self.Get(), member); },
              [member, attr](const RefView& self, const py::handle& value) {
                // Reads the present pair, changes one of its numbers and writes both back, so
                // setting offset leaves extra as it was. The write goes through RefView::Set and
                // its check that the book may be changed.
                StringRef r = self.Get();
                WriteField(r, member, ToNumber<std::uint32_t>(value, attr));
                self.Set(r);
              },
              Keep(std::string("int: ") + f.name + ", a 32-bit unsigned number."));
        };
        (add(field), ...);
      },
      FieldList<StringRef>::kFields);
  ref.def_property_readonly(
      "text",
      [](const RefView& self) {
        // Taken anew on each access, so the text follows a change of the offset as well as an
        // image that has moved.
        std::uint32_t length = 0;
        const unsigned char* image = ImageOf(*self.sentence, &length);
        return ImageText(image, length, self.Get().Offset);
      },
      "str: the string at offset in the image ('' outside it).");
  ref.def("__repr__", [](const RefView& self) {
    const StringRef r = self.Get();
    return "StringRef(offset=" + std::to_string(r.Offset) + ", extra=" + std::to_string(r.Extra) + ")";
  });
  ref.def("__iter__", [](const RefView& self) {
    const StringRef r = self.Get();
    // Lets a caller write offset, extra = sentence.english_ref. tuple() of a reference gives the
    // form that ToRef accepts, so the pair can be kept and assigned later.
    return py::iter(py::make_tuple(r.Offset, r.Extra));
  }, "Unpacks as (offset, extra).");
}

}  // namespace mybook::python
