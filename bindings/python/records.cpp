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
  static auto* kept = new std::deque<std::string>;  // never destroyed
  kept->push_back(std::move(text));
  return kept->back().c_str();
}

// ---- The classes' names ------------------------------------------------

template <class T>
struct Names;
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

template <>
struct Names<tagBookInfo> {
  static constexpr const char* kClass = "Book";
};

template <class T>
std::string ListClassName() {
  return std::string(Names<T>::kClass) + "List";
}

// ---- Field values ------------------------------------------------------

// A packed record's fields are copied in and out, never referenced.
template <class R, class V>
V ReadField(const R& record, V R::*member) {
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
  if (!PyIndex_Check(key.ptr())) {
    throw py::type_error(std::string("list indices must be integers or slices, not ") +
                         Py_TYPE(key.ptr())->tp_name);
  }
  const Py_ssize_t i = PyNumber_AsSsize_t(key.ptr(), PyExc_IndexError);
  if (i == -1 && PyErr_Occurred()) throw py::error_already_set();
  return i;
}

template <class V>
V ToNumber(const py::handle& value, const char* name) {
  PyObject* index = PyNumber_Index(value.ptr());
  if (!index) throw py::error_already_set();  // TypeError: not an integer
  const py::object owned = py::reinterpret_steal<py::object>(index);
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || v < static_cast<long long>(std::numeric_limits<V>::min()) ||
      (v > 0 && static_cast<unsigned long long>(v) > std::numeric_limits<V>::max())) {
    const char* kind = std::is_signed_v<V> ? "signed" : "unsigned";
    throw py::value_error(std::string(name) + ": " + py::repr(value).cast<std::string>() +
                          " does not fit a " + std::to_string(8 * sizeof(V)) + "-bit " +
                          kind + " field");
  }
  return static_cast<V>(v);
}

py::str RoleText(MyBookChar unit) {
  if (unit == 0) return py::str("");
  return UnitsText(&unit, 1);
}

MyBookChar ToRole(const py::handle& value, const char* name) {
  const std::u16string units = TextUnits(value);
  if (units.empty()) return 0;
  if (units.size() != 1 || units[0] == 0) {
    throw py::value_error(std::string(name) +
                          ": a role is one UTF-16 code unit (one character up to U+FFFF), or ''");
  }
  return units[0];
}

void SetTitle(MyBookChar (&title)[kMyBookTitleUnits], const py::handle& value,
              const char* name) {
  const std::u16string units = TextUnits(value);
  if (units.size() > kMyBookTitleUnits) {
    throw py::value_error(std::string(name) + ": a title holds at most " +
                          std::to_string(kMyBookTitleUnits) + " UTF-16 code units, not " +
                          std::to_string(units.size()));
  }
  if (units.find(u'\0') != std::u16string::npos) {
    throw py::value_error(std::string(name) + ": a title holds no NUL character");
  }
  MyBookChar fresh[kMyBookTitleUnits] = {};
  std::copy(units.begin(), units.end(), fresh);
  std::memcpy(title, fresh, sizeof fresh);
}

py::str TitleText(const MyBookChar (&title)[kMyBookTitleUnits]) {
  std::size_t n = 0;
  while (n < kMyBookTitleUnits && title[n] != 0) ++n;
  return UnitsText(title, n);
}

// The image a record's strings are read from: none outside any book.
const unsigned char* ImageOf(const Node& node, std::uint32_t* length) {
  if (!node.state()) {
    *length = 0;
    return nullptr;
  }
  *length = node.state()->length;
  return node.state()->image;
}

// ---- A string reference ------------------------------------------------

// One reference of a sentence, found through the sentence's node.
struct RefView {
  std::shared_ptr<ElementNode<Sentence>> sentence;
  StringRef Sentence::*member;

  StringRef Get() const { return ReadField(*sentence->Get(), member); }
  void Set(const StringRef& ref) const {
    sentence->CheckWritable();
    WriteField(*sentence->Get(), member, ref);
  }
};

StringRef ToRef(const py::handle& value, const char* name) {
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
  const std::string text = std::string(attr) + ": " + status.message();
  switch (status.code()) {
    case StatusCode::kTooLarge: {
      const py::object cls = py::module_::import("mybook").attr("BookError");
      PyErr_SetObject(cls.ptr(), cls(text).ptr());
      throw py::error_already_set();
    }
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
  node.CheckNotBusy();
  Place place;
  if (!PlaceOf(node, &place) || place.kind != RecordKind::kSentence) {
    throw py::value_error(std::string(attr) +
                          ": a sentence outside a book has no string pool for its texts; "
                          "set them once it is in a book's list");
  }
  BookState& state = *node.state();
  state.CheckImageFree();
  const Status set = state.Editor().SetText(place, field, units);
  state.TakeImage();
  if (!set.ok()) RaiseEdit(set, attr);
}

// ---- A list ------------------------------------------------------------

// The list `slot` of the record of `owner`.
template <class T>
struct ListView {
  std::shared_ptr<Node> owner;
  const Slot<T>* slot;

  std::vector<T>& List() const { return *slot->In(owner->Record()); }
  std::size_t size() const { return List().size(); }

  py::object At(std::size_t i) const { return py::cast(ChildNode(owner, slot, i)); }

  std::size_t Index(py::ssize_t i) const {
    const py::ssize_t n = static_cast<py::ssize_t>(size());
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
    if (node.state() && node.state() != owner->state()) {
      throw py::value_error(std::string("the ") + Names<T>::kClass +
                            " belongs to another book: its texts are offsets into that "
                            "book's image (move texts through to_dict() and build())");
    }
    return *node.Get();
  }

  std::vector<T> ValuesOf(const py::handle& items) const {
    std::vector<T> values;
    for (const py::handle x : py::iter(items)) values.push_back(ValueOf(x));
    return values;
  }

  void Insert(std::size_t at, std::vector<T> values) const {
    owner->CheckWritable();
    std::vector<T>& list = List();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    owner->ShiftChildren(slot, at, static_cast<std::ptrdiff_t>(values.size()));
  }

  void Erase(std::size_t at, std::size_t n) const {
    owner->CheckWritable();
    if (n == 0) return;
    owner->DetachChildren(slot, at, n);
    std::vector<T>& list = List();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at),
               list.begin() + static_cast<std::ptrdiff_t>(at + n));
    owner->ShiftChildren(slot, at + n, -static_cast<std::ptrdiff_t>(n));
  }

  void Replace(std::size_t at, T value) const {
    owner->CheckWritable();
    owner->DetachChildren(slot, at, 1);
    List()[at] = std::move(value);
  }

  void Assign(const py::handle& items) const {
    std::vector<T> values = ValuesOf(items);
    Erase(0, size());
    Insert(0, std::move(values));
  }
};

template <class T>
struct ListIterator {
  ListView<T> view;
  std::size_t next = 0;
};

// ---- The fields of a record class --------------------------------------

template <class R, class V>
struct FieldKind {
  static constexpr bool kRole = std::is_same_v<V, MyBookChar>;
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
  static std::map<std::string, Setter<NodeT>> setters;
  return setters;
}

template <class NodeT, class Cls, class Get>
void AddProperty(Cls& cls, const char* attr, Get get, Setter<NodeT> set, const std::string& doc) {
  Setters<NodeT>()[attr] = set;
  cls.def_property(attr, get, set, Keep(doc));
}

template <class NodeT, class R, class Cls, class V, class... Views>
void AddField(Cls& cls, const Field<R, V, Views...>& field) {
  using Kind = FieldKind<R, V>;
  using Self = std::shared_ptr<NodeT>;
  const char* attr = Keep(SnakeName(field.name));
  const auto member = field.member;
  if constexpr (Kind::kNumber) {
    AddProperty<NodeT>(
        cls, attr, [member](NodeT& self) { return ReadField(*self.Get(), member); },
        [member, attr](const Self& self, const py::handle& value) {
          const V v = ToNumber<V>(value, attr);
          self->CheckWritable();
          WriteField(*self->Get(), member, v);
        },
        std::string("int: ") + field.name + ", a " + std::to_string(8 * sizeof(V)) + "-bit " +
            (std::is_signed_v<V> ? "signed" : "unsigned") + " number of the record.");
  } else if constexpr (Kind::kRole) {
    AddProperty<NodeT>(
        cls, attr, [member](NodeT& self) { return RoleText(ReadField(*self.Get(), member)); },
        [member, attr](const Self& self, const py::handle& value) {
          const MyBookChar unit = ToRole(value, attr);
          self->CheckWritable();
          WriteField(*self->Get(), member, unit);
        },
        std::string("str: ") + field.name +
            ", the speaker's one UTF-16 code unit ('A'); '' when it is 0.");
  } else if constexpr (Kind::kTitle) {
    AddProperty<NodeT>(
        cls, attr, [member](NodeT& self) { return TitleText(self.Get()->*member); },
        [member, attr](const Self& self, const py::handle& value) {
          self->CheckWritable();
          SetTitle(self->Get()->*member, value, attr);
        },
        std::string("str: ") + field.name +
            ", a title of up to 100 UTF-16 code units, up to its first NUL. Setting it "
            "writes the units and zeroes the rest.");
  } else if constexpr (Kind::kRef) {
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
    AddProperty<NodeT>(
        cls, ref_attr, [member](const Self& self) { return RefView{self, member}; },
        [member, ref_attr](const Self& self, const py::handle& value) {
          RefView{self, member}.Set(ToRef(value, ref_attr));
        },
        std::string("StringRef: the reference of ") + field.name +
            " (offset, extra); set it from a StringRef or an (offset, extra) tuple.");
  } else if constexpr (Kind::kList) {
    using E = typename IsList<V>::Element;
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
      if (len > 2 && std::strcmp(name + len - 2, "Id") == 0) item(name, std::to_string(value));
    } else if constexpr (kIsTitle<V>) {
      item(name, py::repr(TitleText(value)).template cast<std::string>());
    } else if constexpr (std::is_same_v<V, StringRef>) {
      if (std::strcmp(name, "English") == 0) {
        std::uint32_t length = 0;
        const unsigned char* image = ImageOf(node, &length);
        item(name, py::repr(ImageText(image, length, value.Offset)).template cast<std::string>());
      }
    } else if constexpr (IsList<V>::value) {
      item(name, std::to_string(value.size()));
    }
  });
  return text + ")";
}


// ---- The sequence methods of a list class ------------------------------

template <class T, class Cls, class ViewOf>
void AddSequence(Cls& cls, ViewOf view_of) {
  using Self = typename Cls::type;
  const std::string element = Names<T>::kClass;
  cls.def("__len__", [view_of](Self& self) { return view_of(self).size(); },
          "The number of elements.");
  cls.def(
      "__getitem__",
      [view_of](Self& self, const py::object& key) -> py::object {
        const ListView<T> view = view_of(self);
        if (py::isinstance<py::slice>(key)) {
          std::size_t start = 0, stop = 0, step = 0, n = 0;
          if (!py::reinterpret_borrow<py::slice>(key).compute(view.size(), &start, &stop, &step, &n)) {
            throw py::error_already_set();
          }
          py::list items;
          for (std::size_t i = 0; i < n; ++i) items.append(view.At(start + i * step));
          return std::move(items);
        }
        return view.At(view.Index(ToIndex(key)));
      },
      Keep("The " + element + " at an index (negative counts from the end), or a list of "
           "them for a slice. Each keeps the book alive and follows its element as the "
           "list changes."),
      py::arg("index"));
  cls.def(
      "__setitem__",
      [view_of](Self& self, const py::object& key, const py::object& value) {
        const ListView<T> view = view_of(self);
        if (!py::isinstance<py::slice>(key)) {
          view.Replace(view.Index(ToIndex(key)), view.ValueOf(value));
          return;
        }
        std::size_t start = 0, stop = 0, step = 0, n = 0;
        if (!py::reinterpret_borrow<py::slice>(key).compute(view.size(), &start, &stop, &step, &n)) {
          throw py::error_already_set();
        }
        std::vector<T> values = view.ValuesOf(value);
        if (step == 1) {
          view.Erase(start, n);
          view.Insert(start, std::move(values));
          return;
        }
        if (values.size() != n) {
          throw py::value_error("attempt to assign a sequence of size " +
                                std::to_string(values.size()) + " to an extended slice of size " +
                                std::to_string(n));
        }
        for (std::size_t i = 0; i < n; ++i) view.Replace(start + i * step, std::move(values[i]));
      },
      Keep("Replaces the " + element + " at an index, or a slice, by copies of the "
           "values given; the views of the elements replaced keep copies of them."),
      py::arg("index"), py::arg("value"));
  cls.def(
      "__delitem__",
      [view_of](Self& self, const py::object& key) {
        const ListView<T> view = view_of(self);
        if (!py::isinstance<py::slice>(key)) {
          view.Erase(view.Index(ToIndex(key)), 1);
          return;
        }
        std::size_t start = 0, stop = 0, step = 0, n = 0;
        if (!py::reinterpret_borrow<py::slice>(key).compute(view.size(), &start, &stop, &step, &n)) {
          throw py::error_already_set();
        }
        if (step == 1) {
          view.Erase(start, n);
          return;
        }
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < n; ++i) at.push_back(start + i * step);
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
        view.Insert(view.size(), {view.ValueOf(value)});
      },
      Keep("Appends a copy of a " + element + " of this book, or of one made on its "
           "own; the new element is the list's last."),
      py::arg("value"));
  cls.def(
      "extend",
      [view_of](Self& self, const py::object& values) {
        const ListView<T> view = view_of(self);
        view.Insert(view.size(), view.ValuesOf(values));
      },
      Keep("Appends copies of the " + element + " views of an iterable."),
      py::arg("values"));
  cls.def(
      "insert",
      [view_of](Self& self, py::ssize_t index, const py::object& value) {
        const ListView<T> view = view_of(self);
        const py::ssize_t n = static_cast<py::ssize_t>(view.size());
        if (index < 0) index = std::max<py::ssize_t>(0, index + n);
        index = std::min(index, n);
        view.Insert(static_cast<std::size_t>(index), {view.ValueOf(value)});
      },
      Keep("Inserts a copy of a " + element + " before an index, as list.insert does."),
      py::arg("index"), py::arg("value"));
  cls.def(
      "pop",
      [view_of](Self& self, py::ssize_t index) {
        const ListView<T> view = view_of(self);
        if (view.size() == 0) throw py::index_error("pop from empty list");
        const std::size_t at = view.Index(index);
        py::object element = view.At(at);
        view.Erase(at, 1);
        return element;
      },
      Keep("Removes the " + element + " at an index (the last by default) and returns "
           "its view, which keeps a copy of it outside the book."),
      py::arg("index") = -1);
  cls.def(
      "clear", [view_of](Self& self) { const ListView<T> view = view_of(self); view.Erase(0, view.size()); },
      "Removes every element.");
  cls.def(
      "add",
      [view_of](Self& self, const py::kwargs& fields) {
        const ListView<T> view = view_of(self);
        if constexpr (std::is_same_v<T, Sentence>) {
          if (view.owner->state()) view.owner->state()->CheckImageFree();
        }
        const std::size_t at = view.size();
        view.Insert(at, {T{}});
        py::object element = view.At(at);
        // The new element and whatever its fields put into the image go
        // again, together, when one of them is refused.
        const std::shared_ptr<BookState>& state = view.owner->state();
        Place place;
        BookEditor* editor = nullptr;
        if (state && PlaceOf(*element.cast<std::shared_ptr<ElementNode<T>>>(), &place)) {
          editor = &state->Editor();
          editor->Begin();
        }
        try {
          if constexpr (std::is_same_v<T, Sentence>) {
            // Empty texts of the pool, never the header's bytes at offset 0.
            if (editor) {
              const Sentence blank{};
              VisitFieldsOfType<StringRef>(blank, [&](const char* name, const StringRef&) {
                const Status set = editor->SetText(place, name, u"");
                if (!set.ok()) RaiseEdit(set, name);
              });
            }
          }
          for (const auto& item : fields) py::setattr(element, item.first, item.second);
        } catch (...) {
          if (editor) editor->Rollback();
          view.Erase(at, 1);
          if (state) state->TakeImage();
          throw;
        }
        if (editor) editor->Commit();
        if (state) state->TakeImage();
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
            if (self.next >= self.view.size()) throw py::stop_iteration();
            return self.view.At(self.next++);
          },
          "The next element.");
}

template <class T>
std::string ListRepr(const ListView<T>& view) {
  const std::size_t n = view.size();
  std::string text = "<" + ListClassName<T>() + " of " + std::to_string(n) + " [";
  const std::size_t shown = std::min<std::size_t>(n, 3);
  for (std::size_t i = 0; i < shown; ++i) {
    text += (i ? ", " : "") + py::repr(view.At(i)).template cast<std::string>();
  }
  if (n > shown) text += ", ...";
  return text + "]>";
}

template <class T>
void AddListClass(py::module_& m) {
  py::class_<ListView<T>> cls(m, Keep(ListClassName<T>()),
                              Keep(std::string("A list of the book's tree, a view: a sequence of ") +
                                   Names<T>::kClass + " views (len, index, slices, iteration) "
                                   "that changes the book in place."));
  AddSequence<T>(cls, [](const ListView<T>& self) { return self; });
  cls.def("__repr__", [](const ListView<T>& self) { return ListRepr(self); });
  AddIterator<T>(m);
}

// Constructs an element outside any book, its fields set by keyword.
template <class T, class Cls>
void AddConstructor(Cls& cls) {
  cls.def(py::init([](const py::kwargs& fields) {
            auto node = std::make_shared<ElementNode<T>>(nullptr, T{});
            for (const auto& item : fields) {
              const std::string name = py::str(item.first);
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
    if (std::isupper(u)) {
      if (c != name && !std::isupper(static_cast<unsigned char>(c[-1]))) snake += '_';
      snake += static_cast<char>(std::tolower(u));
    } else {
      snake += *c;
    }
  }
  return snake;
}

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

  AddFields<BookNode, tagBookInfo>(book);
  AddRecordMembers(lesson);
  AddRecordMembers(dialog);
  AddRecordMembers(article);
  AddRecordMembers(sentence);

  // A paragraph is its own list of sentences.
  static const auto* paragraph_slot = new SelfSlot<Sentence>;  // lives as the module
  AddSequence<Sentence>(paragraph, [](ElementNode<Paragraph>& self) {
    return ListView<Sentence>{self.shared_from_this(), paragraph_slot};
  });
  AddConstructor<Paragraph>(paragraph);
  paragraph.def("__repr__", [](ElementNode<Paragraph>& self) {
    const std::string list =
        ListRepr(ListView<Sentence>{self.shared_from_this(), paragraph_slot});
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
    return py::iter(py::make_tuple(r.Offset, r.Extra));
  }, "Unpacks as (offset, extra).");
}

}  // namespace mybook::python
