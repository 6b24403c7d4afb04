// Tree to JSON and back, record by record, each field under its name in
// the field list, in image order.
//
// Titles: the text up to the first 0 unit; when units other than 0 follow
// it, an object {"Text", "Tail"} whose Tail lists the units behind the
// terminator (trailing zeros dropped). Aux2: a hexadecimal string, since
// 64-bit numbers lose bits in many JSON readers.
#include "content/book_json.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <type_traits>
#include <unordered_set>

#include <utf8.h>

#include "content/book_error.h"
#include "content/image_strings.h"
#include "content/json_reader.h"
#include "content/suggest.h"
#include "image/record_fields.h"
#include "image/sentence_walk.h"

namespace mybook::content {

// ---- Export ----

Json TitleToJson(const MyBookChar* title) {
  const MyBookChar* end = title + kMyBookTitleUnits;
  const MyBookChar* nul = std::find(title, end, MyBookChar{0});
  const Json text = TextToJson(std::u16string(title, nul));
  if (nul == end) return text;
  const MyBookChar* tail_end = end;
  while (tail_end > nul + 1 && tail_end[-1] == 0) --tail_end;
  if (tail_end == nul + 1) return text;
  Json tail = Json::array();
  for (const MyBookChar* u = nul + 1; u < tail_end; ++u) {
    tail.push_back(static_cast<unsigned>(*u));
  }
  return Json{{"Text", text}, {"Tail", tail}};
}

Json RoleToJson(MyBookChar unit) {
  const auto u = static_cast<char16_t>(unit);
  if (u == 0 || (u >= 0xD800 && u < 0xE000)) return Json(static_cast<unsigned>(u));
  return TextToJson(std::u16string(1, u));
}

namespace {

Json Aux2ToJson(std::int64_t aux2) {
  return Json(HexText(static_cast<std::uint64_t>(aux2)));
}

// Writes the JSON text of the book, indented by 2 as nlohmann's dump(2)
// writes a tree,
// straight from the records, so that no tree of the whole book is built.
// The text goes to the sink in blocks.
class JsonTextWriter {
 public:
  static constexpr std::size_t kBlockBytes = 1 << 20;

  JsonTextWriter(const unsigned char* image, std::uint32_t length,
                 ByteSink* sink, const LessonProgress& progress)
      : image_(image), length_(length), sink_(sink), progress_(progress) {}

  template <class Record>
  void Book(const Record& record) {
    Value(record, 0);
    text_ += '\n';
    Flush();
  }

 private:
  void Flush() {
    sink_->Put(reinterpret_cast<const unsigned char*>(text_.data()), text_.size());
    text_.clear();
  }

  void Indent(int level) { text_.append(2 * static_cast<std::size_t>(level), ' '); }

  // A small value through the tree, for the rare shapes: titles, and texts
  // that are not valid UTF-16.
  void Dumped(const Json& j, int level) {
    const std::string dumped = j.dump(2, ' ', /*ensure_ascii=*/false);
    for (const char c : dumped) {
      text_ += c;
      if (c == '\n') Indent(level);
    }
  }

  void Key(const char* name, int level) {
    Indent(level);
    text_ += '"';
    text_ += name;
    text_ += "\": ";
  }

  void Value(std::int32_t v, int) { text_ += std::to_string(v); }
  void Value(std::uint32_t v, int) { text_ += std::to_string(v); }
  void Value(std::int64_t v, int level) { Dumped(Aux2ToJson(v), level); }
  void Value(MyBookChar unit, int level) { Dumped(RoleToJson(unit), level); }
  void Value(const MyBookChar (&title)[kMyBookTitleUnits], int level) {
    Dumped(TitleToJson(title), level);
  }

  void Value(const StringRef& ref, int level) {
    text_ += "{\n";
    VisitFields(ref, [&](const char* name, const auto& v) {
      Key(name, level + 1);
      Value(v, level + 1);
      text_ += ",\n";
    });
    Key("Text", level + 1);
    const std::u16string units = ReadImageString(image_, length_, ref.Offset).units;
    utf8_.clear();
    if (AppendUtf8(units, &utf8_)) {
      String(utf8_);
    } else {
      Dumped(TextToJson(units), level + 1);
    }
    text_ += '\n';
    Indent(level);
    text_ += '}';
  }

  template <class T>
  void Value(const std::vector<T>& list, int level) {
    if (list.empty()) {
      text_ += "[]";
      return;
    }
    text_ += "[\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) text_ += ",\n";
      Indent(level + 1);
      Value(list[i], level + 1);
      if constexpr (std::is_same_v<T, tagLessonInfo>) {
        if (progress_) progress_(i + 1, list.size());
      }
    }
    text_ += '\n';
    Indent(level);
    text_ += ']';
  }

  template <class Record>
  void Value(const Record& record, int level) {
    text_ += "{\n";
    bool first = true;
    VisitFields(record, [&](const char* name, const auto& v) {
      if (!first) text_ += ",\n";
      first = false;
      Key(name, level + 1);
      Value(v, level + 1);
    });
    text_ += '\n';
    Indent(level);
    text_ += '}';
    if (text_.size() >= kBlockBytes) Flush();
  }

  // A JSON string of valid UTF-8, escaped as the JSON library escapes;
  // the runs that need no escape are appended whole.
  void String(const std::string& utf8) {
    static const char kHex[] = "0123456789abcdef";
    text_ += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto u = static_cast<unsigned char>(utf8[i]);
      if (u >= 0x20 && u != '"' && u != '\\') continue;
      text_.append(utf8, run, i - run);
      run = i + 1;
      switch (u) {
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        case '\b': text_ += "\\b"; break;
        case '\f': text_ += "\\f"; break;
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        default: {
          const char escape[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
          text_.append(escape, sizeof(escape));
        }
      }
    }
    text_.append(utf8, run, std::string::npos);
    text_ += '"';
  }

  const unsigned char* image_;
  std::uint32_t length_;
  ByteSink* sink_;
  const LessonProgress& progress_;
  std::string text_;
  std::string utf8_;
};

// ---- Import ----

// What the importer makes of the values of an open container.
enum class Expect {
  kBook, kLesson, kDialog, kArticle, kSentence,         // a record's fields
  kLessons, kDialogs, kArticles, kSentences, kParagraphs,  // a list's elements
  kTitle,  // {"Text", "Tail"}
  kTail,   // the units behind a title's terminator
  kRef,    // {"Offset", "Extra", "Text"}
  kUnits,  // a text given as its code units
  kSkip,   // a value past a fault: only its keys are checked
};

// The frames of a record and of a list of it.
template <class T>
struct ExpectOf;
template <>
struct ExpectOf<tagLessonInfo> {
  static constexpr Expect kRecord = Expect::kLesson, kList = Expect::kLessons;
};
template <>
struct ExpectOf<tagDialogInfo> {
  static constexpr Expect kRecord = Expect::kDialog, kList = Expect::kDialogs;
};
template <>
struct ExpectOf<tagReadingArticleInfo> {
  static constexpr Expect kRecord = Expect::kArticle, kList = Expect::kArticles;
};
template <>
struct ExpectOf<tagSentenceBinary> {
  static constexpr Expect kRecord = Expect::kSentence, kList = Expect::kSentences;
};
template <>
struct ExpectOf<std::vector<tagSentenceBinary>> {  // a paragraph
  static constexpr Expect kList = Expect::kParagraphs;
};

// The importer turns the parser's events straight into records: each value
// is checked against the field it fills as it comes, and each sentence's
// texts go to the pool when the sentence ends. Any field missing is 0 (or
// empty); a reference given as bare text has no offset; unknown keys, keys
// given twice and values that do not fit their fields are refused.
//
// A fault is named where the whole document would be read first, lesson by
// lesson: a fault of the JSON itself (its syntax, a number no double holds,
// a key given twice) at once; one inside a lesson when the lesson ends; one
// of the rest of the book when the document has been read to its end.
class Importer final : public JsonEvents {
 public:
  explicit Importer(ImportedBook* book) : book_(book) {}

  bool null() override { return Scalar({}); }
  bool boolean(bool) override { return Scalar({}); }
  bool number_integer(number_integer_t v) override {
    Value s;
    s.type = Value::kInteger;
    s.integer = v;
    return Scalar(s);
  }
  bool number_unsigned(number_unsigned_t v) override {
    Value s;
    s.type = Value::kUnsigned;
    s.unsigned_integer = v;
    return Scalar(s);
  }
  bool number_float(number_float_t, const string_t&) override { return Scalar({}); }
  bool string(string_t& text) override {
    Value s;
    s.type = Value::kString;
    s.text = &text;
    return Scalar(s);
  }
  bool binary(binary_t&) override { return Scalar({}); }

  bool start_object(std::size_t) override {
    Deeper();
    Open(Event::kObject);
    place_.Open(true);
    return true;
  }
  bool start_array(std::size_t) override {
    Deeper();
    Open(Event::kArray);
    place_.Open(false);
    return true;
  }
  bool key(string_t& key) override {
    Frame& f = stack_.back();
    if (f.expect == Expect::kSkip) {
      if (!f.keys.insert(key).second) Twice(key);
    } else {
      const int field = FieldOf(f, key);
      f.field = field;  // -1: the value is skipped
      if (field >= 0) {
        if (f.given & (1u << field)) Twice(key);
        f.given |= 1u << field;
      } else {
        if (!f.keys.insert(key).second) Twice(key);
        if (!HasFault()) {
          const std::string meant = ClosestName(key, KeysOf(f.expect));
          Fault(JsonPlace::Join(place_.Path(), key) + ": unknown key" +
                (meant.empty() ? std::string() : "; did you mean '" + meant + "'?"));
        }
      }
    }
    place_.Key(key);
    return true;
  }

  // The fault of the rest of the book, once the document has been read.
  void Finish() const {
    if (!book_fault_.empty()) throw BookError(book_fault_);
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) override {
    throw BookError(place_.ParseFault(position, e));
  }

 private:
  enum class Event { kScalar, kObject, kArray };

  struct Value {
    enum Type { kOther, kInteger, kUnsigned, kString } type = kOther;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    const std::string* text = nullptr;
  };

  struct Frame {
    Expect expect;
    void* target;             // the record, list, title or text filled
    std::uint32_t given = 0;  // bit i: the key of field i was given
    int field = -1;           // the field of the current key
    bool title = false;       // kUnits: the units are a whole title
    // The keys given that no field takes: all of them in a skipped value,
    // else the unknown ones.
    std::unordered_set<std::string> keys;
  };

  // A reference of the open sentence, until the sentence ends.
  struct PendingRef {
    std::u16string text;
    bool has_offset = false;
    std::uint32_t offset = 0;
    std::uint32_t extra = 0;
  };

  // A book's document nests ten containers deep at most (a text's code
  // units in a reference of a sentence of a paragraph of an article); far
  // deeper is refused before it costs memory.
  void Deeper() const {
    if (place_.Depth() < kMaxJsonDepth) return;
    throw BookError(place_.Here() + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                    " levels, where a book needs 10");
  }

  [[noreturn]] void Twice(const std::string& key) const {
    throw BookError(JsonPlace::Join(place_.Path(), key) + ": the key is given twice");
  }

  // Keeps the first fault of a lesson, or of the rest of the book.
  void Fault(const std::string& message) {
    std::string& fault = FaultHere();
    if (fault.empty()) fault = message;
  }

  // Whether the fault that a fault here would set is set already, so that
  // its message need not be made.
  bool HasFault() { return !FaultHere().empty(); }

  std::string& FaultHere() {
    const bool in_lesson = stack_.size() >= 2 && stack_[1].expect == Expect::kLessons;
    return in_lesson ? lesson_fault_ : book_fault_;
  }

  // A value complete in the innermost container: when that is the list of
  // lessons, a lesson is.
  void Completed() {
    if (!lesson_fault_.empty() && stack_.size() == 2 &&
        stack_[1].expect == Expect::kLessons) {
      throw BookError(lesson_fault_);
    }
  }

  bool Scalar(const Value& v) {
    if (stack_.empty()) {
      Fault("the book: must be an object");
    } else {
      try {
        Dispatch(Event::kScalar, v);
      } catch (const BookError& e) {
        Fault(e.what());
      }
    }
    place_.Placed();
    Completed();
    return true;
  }

  // A container opens: the frame that takes its values, or one that skips
  // them when it is not what the field takes.
  void Open(Event event) {
    const std::size_t depth = stack_.size();
    if (stack_.empty()) {
      if (event == Event::kObject) {
        Push(Expect::kBook, &book_->tree);
      } else {
        Fault("the book: must be an object");
      }
    } else {
      try {
        Dispatch(event, Value());
      } catch (const BookError& e) {
        Fault(e.what());
      }
    }
    if (stack_.size() == depth) Push(Expect::kSkip, nullptr);
  }

  void Push(Expect expect, void* target, bool title = false) {
    stack_.push_back({expect, target, 0, -1, title, {}});
  }

  bool Close() {
    Frame f = std::move(stack_.back());
    try {
      Finished(f);
    } catch (const BookError& e) {
      Fault(e.what());
    }
    stack_.pop_back();
    place_.Close();
    Completed();
    return true;
  }

  // The work a container leaves for its end.
  void Finished(const Frame& f) {
    switch (f.expect) {
      case Expect::kSentence:
        AddRefs(static_cast<tagSentenceBinary*>(f.target));
        break;
      case Expect::kTitle:
        FinishTitle(place_.Path());
        break;
      case Expect::kUnits: {
        const auto* units = static_cast<const std::u16string*>(f.target);
        if (units->find(u'\0') != std::u16string::npos) {
          throw BookError(place_.Path() + ": text holds a NUL unit");
        }
        if (f.title) FinishTitle(place_.Path());
        break;
      }
      default:
        break;
    }
  }

  // ---- Keys ----

  static int KeyIndex(const std::string& key, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* name : names) {
      if (key == name) return i;
      ++i;
    }
    return -1;
  }

  // The keys of `Record`, in field order.
  template <class Record>
  static const std::vector<std::string_view>& RecordKeys() {
    static const std::vector<std::string_view> names = [] {
      std::vector<std::string_view> list;
      const Record record{};
      VisitFields(record, [&](const char* name, const auto&) { list.push_back(name); });
      return list;
    }();
    return names;
  }

  // The keys an object of `expect` takes.
  static std::vector<std::string_view> KeysOf(Expect expect) {
    switch (expect) {
      case Expect::kBook:
        return RecordKeys<tagBookInfo>();
      case Expect::kLesson:
        return RecordKeys<tagLessonInfo>();
      case Expect::kDialog:
        return RecordKeys<tagDialogInfo>();
      case Expect::kArticle:
        return RecordKeys<tagReadingArticleInfo>();
      case Expect::kSentence:
        return RecordKeys<tagSentenceBinary>();
      case Expect::kTitle:
        return {"Text", "Tail"};
      case Expect::kRef:
        return {"Offset", "Extra", "Text"};
      default:
        return {};
    }
  }

  // The field of `Record` named `key`, or -1; the one after `last` is
  // tried first, since keys mostly come in field order.
  template <class Record>
  static int RecordField(int last, const std::string& key) {
    const std::vector<std::string_view>& names = RecordKeys<Record>();
    const auto n = static_cast<int>(names.size());
    if (last + 1 < n && names[static_cast<std::size_t>(last + 1)] == key) return last + 1;
    for (int i = 0; i < n; ++i) {
      if (names[static_cast<std::size_t>(i)] == key) return i;
    }
    return -1;
  }

  int FieldOf(const Frame& f, const std::string& key) const {
    switch (f.expect) {
      case Expect::kBook:
        return RecordField<tagBookInfo>(f.field, key);
      case Expect::kLesson:
        return RecordField<tagLessonInfo>(f.field, key);
      case Expect::kDialog:
        return RecordField<tagDialogInfo>(f.field, key);
      case Expect::kArticle:
        return RecordField<tagReadingArticleInfo>(f.field, key);
      case Expect::kSentence:
        return RecordField<tagSentenceBinary>(f.field, key);
      case Expect::kTitle:
        return KeyIndex(key, {"Text", "Tail"});
      case Expect::kRef:
        return KeyIndex(key, {"Offset", "Extra", "Text"});
      default:
        return -1;  // not an object
    }
  }

  // ---- Values ----

  void Dispatch(Event event, const Value& v) {
    Frame& f = stack_.back();
    const bool keyed = f.expect <= Expect::kSentence || f.expect == Expect::kTitle ||
                       f.expect == Expect::kRef;
    if (f.expect == Expect::kSkip || (keyed && f.field < 0)) return;  // past a fault
    switch (f.expect) {
      case Expect::kBook:
        return RecordValue(static_cast<tagBookInfo*>(f.target), f.field, event, v);
      case Expect::kLesson:
        return RecordValue(static_cast<tagLessonInfo*>(f.target), f.field, event, v);
      case Expect::kDialog:
        return RecordValue(static_cast<tagDialogInfo*>(f.target), f.field, event, v);
      case Expect::kArticle:
        return RecordValue(static_cast<tagReadingArticleInfo*>(f.target), f.field, event, v);
      case Expect::kSentence:
        return RecordValue(static_cast<tagSentenceBinary*>(f.target), f.field, event, v);
      case Expect::kLessons:
        return Element(static_cast<std::vector<tagLessonInfo>*>(f.target), event);
      case Expect::kDialogs:
        return Element(static_cast<std::vector<tagDialogInfo>*>(f.target), event);
      case Expect::kArticles:
        return Element(static_cast<std::vector<tagReadingArticleInfo>*>(f.target), event);
      case Expect::kSentences:
        return Element(static_cast<std::vector<tagSentenceBinary>*>(f.target), event);
      case Expect::kParagraphs: {
        auto* paragraphs = static_cast<std::vector<std::vector<tagSentenceBinary>>*>(f.target);
        if (event != Event::kArray) throw BookError(place_.Here() + ": must be an array");
        paragraphs->emplace_back();
        return Push(Expect::kSentences, &paragraphs->back());
      }
      case Expect::kTitle:
        if (f.field == 0) return Text(event, v, &title_text_);
        if (event != Event::kArray) throw BookError(place_.Here() + ": must be an array");
        return Push(Expect::kTail, nullptr);
      case Expect::kTail:
        title_tail_.push_back(static_cast<char16_t>(Integer(event, v, 0, 0xFFFF, true)));
        return;
      case Expect::kRef: {
        PendingRef& ref = pending_[pending_ref_];
        if (f.field == 0) {
          ref.has_offset = true;
          ref.offset = static_cast<std::uint32_t>(Integer(event, v, 0, UINT32_MAX));
        } else if (f.field == 1) {
          ref.extra = static_cast<std::uint32_t>(Integer(event, v, 0, UINT32_MAX));
        } else {
          Text(event, v, &ref.text);
        }
        return;
      }
      case Expect::kSkip:
        return;
      case Expect::kUnits:
        if (event != Event::kScalar ||
            !(v.type == Value::kInteger || v.type == Value::kUnsigned) ||
            (v.type == Value::kInteger && (v.integer < 0 || v.integer > 0xFFFF)) ||
            (v.type == Value::kUnsigned && v.unsigned_integer > 0xFFFF)) {
          throw BookError(place_.Path() + ": a code unit must be an integer 1..65535");
        }
        static_cast<std::u16string*>(f.target)->push_back(static_cast<char16_t>(
            v.type == Value::kInteger ? v.integer
                                      : static_cast<std::int64_t>(v.unsigned_integer)));
        return;
    }
  }

  // The value of the current field of `record`.
  template <class Record>
  void RecordValue(Record* record, int field, Event event, const Value& v) {
    int i = 0;
    std::size_t ref = 0;  // the references before the field
    VisitFields(*record, [&](const char*, auto& value) {
      if (i++ == field) FieldValue(value, ref, event, v);
      if constexpr (std::is_same_v<FieldType<decltype(value)>, StringRef>) ++ref;
    });
  }

  // An element of a list of records: an object.
  template <class Record>
  void Element(std::vector<Record>* list, Event event) {
    if (event != Event::kObject) throw BookError(place_.Here() + ": must be an object");
    list->emplace_back();
    if constexpr (std::is_same_v<Record, tagSentenceBinary>) {
      for (PendingRef& ref : pending_) {
        ref.text.clear();
        ref.has_offset = false;
        ref.offset = 0;
        ref.extra = 0;
      }
    }
    Push(ExpectOf<Record>::kRecord, &list->back());
  }

  void FieldValue(std::int32_t& n, std::size_t, Event event, const Value& v) {
    n = static_cast<std::int32_t>(Integer(event, v, INT32_MIN, INT32_MAX));
  }

  // Aux2: a number, or a string of up to 16 hexadecimal digits after "0x".
  void FieldValue(std::int64_t& n, std::size_t, Event event, const Value& v) {
    if (event != Event::kScalar || v.type != Value::kString) {
      n = Integer(event, v, INT64_MIN, INT64_MAX);
      return;
    }
    const std::string& s = *v.text;
    const bool hex = s.size() > 2 && s.size() <= 18 && s[0] == '0' &&
                     (s[1] == 'x' || s[1] == 'X') &&
                     s.find_first_not_of("0123456789abcdefABCDEF", 2) ==
                         std::string::npos;
    if (!hex) throw BookError(place_.Here() + ": must be 0x and up to 16 hex digits");
    n = static_cast<std::int64_t>(std::stoull(s.substr(2), nullptr, 16));
  }

  // A role: a number, or a string of one code unit ("A").
  void FieldValue(MyBookChar& unit, std::size_t, Event event, const Value& v) {
    if (event == Event::kScalar && v.type == Value::kString) {
      Text(event, v, &role_);
      if (role_.size() != 1) {
        throw BookError(place_.Here() + ": a role is one UTF-16 code unit");
      }
      unit = role_[0];
      return;
    }
    unit = static_cast<MyBookChar>(Integer(event, v, 0, 0xFFFF));
  }

  // A title: its text, or {"Text", "Tail"} whose Tail lists the units
  // behind the terminator.
  void FieldValue(MyBookChar (&title)[kMyBookTitleUnits], std::size_t, Event event,
                  const Value& v) {
    title_ = title;
    title_text_.clear();
    title_tail_.clear();
    if (event == Event::kObject) return Push(Expect::kTitle, title);
    Text(event, v, &title_text_, /*title=*/true);
    if (event == Event::kScalar) FinishTitle(place_.Here());
  }

  // A reference: {"Offset", "Extra", "Text"}, or its bare text. It is set
  // when its sentence ends (a sentence's fields are copies while visited).
  void FieldValue(StringRef&, std::size_t index, Event event, const Value& v) {
    pending_ref_ = index;
    if (event == Event::kObject) return Push(Expect::kRef, nullptr);
    Text(event, v, &pending_[index].text);
  }

  template <class T>
  void FieldValue(std::vector<T>& list, std::size_t, Event event, const Value&) {
    if (event != Event::kArray) throw BookError(place_.Here() + ": must be an array");
    Push(ExpectOf<T>::kList, &list);
  }

  // A text: a string, or an array of its code units 1..65535 (a book's
  // text ends at a NUL unit).
  void Text(Event event, const Value& v, std::u16string* units, bool title = false) {
    if (event == Event::kArray) {
      units->clear();
      return Push(Expect::kUnits, units, title);
    }
    if (event != Event::kScalar || v.type != Value::kString) {
      throw BookError(place_.Here() + ": text must be a string or an array of code units");
    }
    units->clear();
    // The parser has already refused invalid UTF-8.
    utf8::utf8to16(v.text->begin(), v.text->end(), std::back_inserter(*units));
    if (units->find(u'\0') != std::u16string::npos) {
      throw BookError(place_.Here() + ": text holds a NUL unit");
    }
  }

  // An integer from `min` to `max`; the fault is named at the value, or at
  // the innermost container for the elements of a list of units.
  std::int64_t Integer(Event event, const Value& v, std::int64_t min, std::int64_t max,
                       bool at_container = false) const {
    bool fits = false;
    std::int64_t n = 0;
    if (event == Event::kScalar && v.type == Value::kUnsigned) {
      fits = v.unsigned_integer <= static_cast<std::uint64_t>(max);
      n = static_cast<std::int64_t>(v.unsigned_integer);
    } else if (event == Event::kScalar && v.type == Value::kInteger) {
      n = v.integer;
      fits = n >= min && n <= max;
    }
    if (!fits) {
      throw BookError((at_container ? place_.Path() : place_.Here()) +
                      ": must be an integer from " + std::to_string(min) + " to " +
                      std::to_string(max));
    }
    return n;
  }

  // The title's text and tail into its units; `where` is the title's path.
  void FinishTitle(const std::string& where) {
    std::u16string& units = title_text_;
    if (!title_tail_.empty()) units += u'\0' + title_tail_;
    if (units.size() > kMyBookTitleUnits) {
      throw BookError(where + ": a title holds at most 100 code units");
    }
    std::fill(title_, title_ + kMyBookTitleUnits, MyBookChar{0});
    std::copy(units.begin(), units.end(), title_);
  }

  // The sentence's texts to the pool, in record order.
  void AddRefs(tagSentenceBinary* sentence) {
    std::size_t i = 0;
    ForEachStringRef(*sentence, [&](StringRef& ref) {
      const PendingRef& p = pending_[i++];
      ref.Offset = book_->strings.Add(p.text, p.has_offset, p.offset);
      ref.Extra = p.extra;
    });
  }

  ImportedBook* book_;
  JsonPlace place_;
  std::vector<Frame> stack_;
  PendingRef pending_[5];
  std::size_t pending_ref_ = 0;
  std::string lesson_fault_;
  std::string book_fault_;
  MyBookChar* title_ = nullptr;
  std::u16string title_text_;
  std::u16string title_tail_;
  std::u16string role_;
};

}  // namespace

void WriteBookJson(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, ByteSink* out,
                   const LessonProgress& progress) {
  JsonTextWriter(image, length, out, progress).Book(book);
}

void ImportBook(std::istream& in, ImportedBook* book) {
  Importer importer(book);
  ParseJson(in, &importer);
  importer.Finish();
}

void ImportBook(const char* text, std::size_t n, ImportedBook* book) {
  Importer importer(book);
  ParseJson(text, n, &importer);
  importer.Finish();
}

}  // namespace mybook::content
