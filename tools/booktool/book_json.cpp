// Tree to JSON and back, record by record, each field under its name in
// the field list, in image order.
//
// Titles: the text up to the first 0 unit; when units other than 0 follow
// it, an object {"Text", "Tail"} whose Tail lists the units behind the
// terminator (trailing zeros dropped). Aux2: a hexadecimal string, since
// 64-bit numbers lose bits in many JSON readers.
#include "tools/booktool/book_json.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "image/record_fields.h"
#include "tools/booktool/image_strings.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// ---- Export ----

Json TitleToJson(const MyBookChar* title) {
  const MyBookChar* end = title + kMyBookTitleUnits;
  const MyBookChar* nul = std::find(title, end, MyBookChar{0});
  const Json text = TextToJson(std::u16string(title, nul));
  // A title may fill the whole array without a terminator; then there is nothing behind the text
  // to keep.
  if (nul == end) return text;
  // Trim zeros from the back, but not past the unit after the terminator. The units A, 0, 0, 5, 0,
  // 0... give Text "A" and Tail [0, 5]: the inner zero stays because it fixes the position of the
  // 5.
  const MyBookChar* tail_end = end;
  while (tail_end > nul + 1 && tail_end[-1] == 0) --tail_end;
  if (tail_end == nul + 1) return text;
  Json tail = Json::array();
  for (const MyBookChar* u = nul + 1; u < tail_end; ++u) {
    tail.push_back(static_cast<unsigned>(*u));
  }
  return Json{{"Text", text}, {"Tail", tail}};
}

// The cast keeps the bit pattern, so -1 is handed on as 0xFFFFFFFFFFFFFFFF; Importer::Aux2 casts
// back the same way.
Json Aux2ToJson(std::int64_t aux2) {
  return Json(HexText(static_cast<std::uint64_t>(aux2)));
}

// Every record becomes an object keyed by its field list's names, in image
// order; a reference adds its Text.
class Exporter {
 public:
  Exporter(const unsigned char* image, std::uint32_t length)
      : image_(image), length_(length) {}

  // The overloads are chosen by the static type of the field and call each other to descend the
  // tree. For a StringRef the plain overload wins over the Record template, which is how
  // references get their Text.
  Json Value(std::int32_t v) const { return Json(v); }
  Json Value(std::uint32_t v) const { return Json(v); }
  Json Value(std::int64_t v) const { return Aux2ToJson(v); }
  Json Value(MyBookChar unit) const { return Json(static_cast<unsigned>(unit)); }
  // Taking the array by reference keeps its length in the type, so a title is not mistaken for a
  // bare pointer.
  Json Value(const MyBookChar (&title)[kMyBookTitleUnits]) const {
    return TitleToJson(title);
  }

  Json Value(const StringRef& ref) const {
    Json j = Fields(ref);
    j["Text"] = TextToJson(ReadImageString(image_, length_, ref.Offset).units);
    return j;
  }

  template <class T>
  Json Value(const std::vector<T>& list) const {
    Json j = Json::array();
    for (const T& element : list) j.push_back(Value(element));
    return j;
  }

  template <class Record>
  Json Value(const Record& record) const {
    return Fields(record);
  }

 private:
  template <class Record>
  Json Fields(const Record& record) const {
    Json j = Json::object();
    VisitFields(record, [&](const char* name, const auto& value) {
      j[name] = Value(value);
    });
    return j;
  }

  const unsigned char* image_;
  std::uint32_t length_;
};

// Writes the same text as Exporter's tree dumped with an indent of 2,
// straight from the records, so that no tree of the whole book is built.
// The text goes to the sink in blocks.
class JsonTextWriter {
 public:
  // A threshold, not a limit: the size is checked only when a record ends, so a block can be
  // longer than this.
  static constexpr std::size_t kBlockBytes = 1 << 20;

  // Image, sink and progress are borrowed, progress even by reference, so all of them must outlive
  // the writer.
  JsonTextWriter(const unsigned char* image, std::uint32_t length,
                 ByteSink* sink, const LessonProgress& progress)
      : image_(image), length_(length), sink_(sink), progress_(progress) {}

  template <class Record>
  void Book(const Record& record) {
    Value(record, 0);
    text_ += '\n';
    // Sends what is left below the block threshold; without it the end of the book would be lost.
    Flush();
  }

 private:
  void Flush() {
    // The sink gets a view of text_, which is cleared and refilled afterwards, so the bytes are
    // valid only during Put.
    sink_->Put(reinterpret_cast<const unsigned char*>(text_.data()), text_.size());
    text_.clear();
  }

  void Indent(int level) { text_.append(2 * static_cast<std::size_t>(level), ' '); }

  // A small value through the tree, for the rare shapes: titles, and texts
  // that are not valid UTF-16.
  void Dumped(const Json& j, int level) {
    // The dump is laid out as if it stood at level 0, so the outer indent is added after each line
    // break. A line break inside a string is escaped in the dump and cannot be hit here. At level
    // 1, a member the dump indents by 2 ends up at 4.
    const std::string dumped = j.dump(2, ' ', /*ensure_ascii=*/false);
    for (const char c : dumped) {
      text_ += c;
      if (c == '\n') Indent(level);
    }
  }

  // The name is written without escaping, so field names must not contain quotes, backslashes or
  // control characters.
  void Key(const char* name, int level) {
    Indent(level);
    text_ += '"';
    text_ += name;
    text_ += "\": ";
  }

  // The numeric overloads ignore the level; they take it so that the generic lambdas can call
  // Value the same way for each field type.
  void Value(std::int32_t v, int) { text_ += std::to_string(v); }
  void Value(std::uint32_t v, int) { text_ += std::to_string(v); }
  void Value(std::int64_t v, int level) { Dumped(Aux2ToJson(v), level); }
  void Value(MyBookChar unit, int) { text_ += std::to_string(static_cast<unsigned>(unit)); }
  void Value(const MyBookChar (&title)[kMyBookTitleUnits], int level) {
    Dumped(TitleToJson(title), level);
  }

  void Value(const StringRef& ref, int level) {
    text_ += "{\n";
    VisitFields(ref, [&](const char* name, const auto& v) {
      Key(name, level + 1);
      Value(v, level + 1);
      // The comma can follow each field unconditionally because Text comes last in the object.
      text_ += ",\n";
    });
    Key("Text", level + 1);
    const std::u16string units = ReadImageString(image_, length_, ref.Offset).units;
    // utf8_ is a member so that its storage is reused from one string to the next. It is read only
    // if the conversion succeeds.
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
    // The library dumps an empty array as [] on one line, so the line breaks below must be skipped
    // to keep the text identical.
    if (list.empty()) {
      text_ += "[]";
      return;
    }
    text_ += "[\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) text_ += ",\n";
      Indent(level + 1);
      Value(list[i], level + 1);
      // Only the list of lessons reports progress, as a count from 1. The lesson has been
      // formatted by then, but its last bytes may still wait in text_.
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
    // Nested records check this too, so a flush can fall in the middle of an enclosing object.
    // Code here must therefore only append to text_ and not go back to change or remove earlier
    // output.
    if (text_.size() >= kBlockBytes) Flush();
  }

  // A JSON string of valid UTF-8, escaped as the JSON library escapes;
  // the runs that need no escape are appended whole.
  void String(const std::string& utf8) {
    static const char kHex[] = "0123456789abcdef";
    text_ += '"';
    // Bytes from run up to i need no escape and are not yet written. For a"b the quote at index 1
    // first writes a, then the escape, and sets run to 2; the append after the loop writes b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // Without the unsigned cast, bytes of multi-byte UTF-8 characters could be negative and be
      // taken for control characters.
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

std::int64_t IntegerFromJson(const Json& v, const std::string& where,
                             std::int64_t min, std::int64_t max) {
  bool fits = false;
  std::int64_t n = 0;
  // The library also reports unsigned numbers as integers, so they are tested first. Comparing as
  // unsigned refuses values above INT64_MAX before the cast could turn them negative. The lower
  // bound is not checked here, so min must not be above 0. Fractional numbers such as 1.5 match
  // neither branch and are refused.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    fits = u <= static_cast<std::uint64_t>(max);
    n = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    n = v.get<std::int64_t>();
    fits = n >= min && n <= max;
  }
  if (!fits) {
    throw BookError(where + ": must be an integer from " + std::to_string(min) +
                    " to " + std::to_string(max));
  }
  return n;
}

// Reads the members of one JSON object; Finish refuses the keys no one
// asked for, which catches misspelt field names.
class ObjectReader {
 public:
  // Keeps a reference to the value, which must outlive the reader. An empty path stands for the
  // book itself, so its keys are reported without a leading dot.
  ObjectReader(const Json& value, std::string path)
      : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) {
      throw BookError((path_.empty() ? "the book" : path_) +
                      ": must be an object");
    }
  }

  std::string Where(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
  }

  const Json* Get(const char* key) {
    // Noted even when the key is absent; Finish accepts exactly the keys listed here. Only the
    // pointer is stored, so the name must live as long as the reader.
    asked_.push_back(key);
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  // A missing key leaves *out as it was.
  void Int32(const char* key, std::int32_t* out) {
    if (const Json* v = Get(key)) {
      *out = static_cast<std::int32_t>(
          IntegerFromJson(*v, Where(key), INT32_MIN, INT32_MAX));
    }
  }

  void Title(const char* key, MyBookChar* title) {
    // Clearing first makes a missing key an all-zero title and fills the units behind a short one
    // with 0.
    std::fill(title, title + kMyBookTitleUnits, MyBookChar{0});
    const Json* v = Get(key);
    if (!v) return;
    std::u16string units;
    std::u16string tail;
    if (v->is_object()) {
      ObjectReader parts(*v, Where(key));
      if (const Json* text = parts.Get("Text")) {
        units = TextFromJson(*text, parts.Where("Text"));
      }
      if (const Json* t = parts.Get("Tail")) {
        if (!t->is_array()) throw BookError(parts.Where("Tail") + ": must be an array");
        for (const Json& unit : *t) {
          tail.push_back(static_cast<char16_t>(
              IntegerFromJson(unit, parts.Where("Tail"), 0, 0xFFFF)));
        }
      }
      // The inner reader has its own list of asked keys, so it needs its own check.
      parts.Finish();
    } else {
      units = TextFromJson(*v, Where(key));
    }
    // Puts back the terminator that the export left out between the parts: Text "A" with Tail [0,
    // 5] becomes A, 0, 0, 5. The terminator counts towards the size limit when there is a tail; a
    // plain text may fill the whole array.
    if (!tail.empty()) units += u'\0' + tail;
    if (units.size() > kMyBookTitleUnits) {
      throw BookError(Where(key) + ": a title holds at most 100 code units");
    }
    std::copy(units.begin(), units.end(), title);
  }

  // Calls fn(element, path) for each element of the array at `key`.
  template <class Fn>
  void Array(const char* key, Fn&& fn) {
    // A missing key reads as an empty list, while null or another type is an error.
    const Json* v = Get(key);
    if (!v) return;
    if (!v->is_array()) throw BookError(Where(key) + ": must be an array");
    for (std::size_t i = 0; i < v->size(); ++i) {
      fn((*v)[i], Where(key) + "[" + std::to_string(i) + "]");
    }
  }

  // Call it after the last Get, or keys still to be read would be refused as unknown.
  void Finish() const {
    for (auto it = value_.begin(); it != value_.end(); ++it) {
      if (std::none_of(asked_.begin(), asked_.end(), [&](const char* asked) {
            return it.key() == asked;
          })) {
        throw BookError(Where(it.key()) + ": unknown key");
      }
    }
  }

 private:
  const Json& value_;
  std::string path_;
  std::vector<const char*> asked_;  // a record has a dozen fields at most
};

// Every record is read from an object keyed by its field list's names.
class Importer {
 public:
  explicit Importer(ImportedStrings* strings) : strings_(strings) {}

  template <class Record>
  Record Object(const Json& j, const std::string& path) {
    ObjectReader r(j, path);
    Record record;
    // Fields are visited in field list order, not in the order of the JSON keys, and that order
    // also decides how strings_ is filled. Missing scalar fields keep the value the record was
    // constructed with.
    VisitFields(record, [&](const char* key, auto& value) { Field(r, key, value); });
    r.Finish();
    return record;
  }

 private:
  void Field(ObjectReader& r, const char* key, std::int32_t& v) {
    r.Int32(key, &v);
  }
  void Field(ObjectReader& r, const char* key, std::int64_t& v) {
    if (const Json* j = r.Get(key)) v = Aux2(*j, r.Where(key));
  }
  void Field(ObjectReader& r, const char* key, MyBookChar& unit) {
    if (const Json* j = r.Get(key)) unit = Role(*j, r.Where(key));
  }
  void Field(ObjectReader& r, const char* key,
             MyBookChar (&title)[kMyBookTitleUnits]) {
    r.Title(key, title);
  }

  // An object of the reference's fields and its Text, or the bare text.
  void Field(ObjectReader& r, const char* key, StringRef& ref) {
    // Exactly one entry goes to strings_ per reference, even when the key is missing, so the list
    // runs parallel to the references in visiting order. Skipping an entry would shift all later
    // ones.
    ImportedString s;
    ref = StringRef();
    if (const Json* v = r.Get(key)) {
      if (v->is_object()) {
        ObjectReader fields(*v, r.Where(key));
        if (const Json* offset = fields.Get("Offset")) {
          // The flag tells an explicit offset of 0 from an offset that was not given.
          s.has_offset = true;
          s.offset = static_cast<std::uint32_t>(
              IntegerFromJson(*offset, fields.Where("Offset"), 0, UINT32_MAX));
        }
        if (const Json* extra = fields.Get("Extra")) {
          ref.Extra = static_cast<std::uint32_t>(
              IntegerFromJson(*extra, fields.Where("Extra"), 0, UINT32_MAX));
        }
        if (const Json* text = fields.Get("Text")) {
          s.text = TextFromJson(*text, fields.Where("Text"));
        }
        fields.Finish();
      } else {
        s.text = TextFromJson(*v, r.Where(key));
      }
    }
    ref.Offset = s.offset;
    strings_->push_back(std::move(s));
  }

  template <class T>
  void Field(ObjectReader& r, const char* key, std::vector<T>& list) {
    r.Array(key, [&](const Json& j, const std::string& path) {
      list.push_back(Element<T>(j, path));
    });
  }

  template <class T>
  T Element(const Json& j, const std::string& path) {
    // Recurses for nested lists, so a paragraph's sentence gets a path with one index per level,
    // such as Paragraphs[2][0].
    if constexpr (IsList<T>::value) {  // a paragraph: an array of sentences
      if (!j.is_array()) throw BookError(path + ": must be an array");
      T list;
      for (std::size_t i = 0; i < j.size(); ++i) {
        list.push_back(Element<typename IsList<T>::Element>(
            j[i], path + "[" + std::to_string(i) + "]"));
      }
      return list;
    } else {
      return Object<T>(j, path);
    }
  }

  // A number, or a string of one code unit ("A").
  static MyBookChar Role(const Json& v, const std::string& where) {
    if (v.is_string()) {
      const std::u16string units = TextFromJson(v, where);
      // Both "A" and 65 give the same unit. A character outside the basic plane takes two units
      // and is refused.
      if (units.size() != 1) {
        throw BookError(where + ": a role is one UTF-16 code unit");
      }
      return units[0];
    }
    return static_cast<MyBookChar>(IntegerFromJson(v, where, 0, 0xFFFF));
  }

  // A number, or a string of up to 16 hexadecimal digits after "0x".
  static std::int64_t Aux2(const Json& v, const std::string& where) {
    if (!v.is_string()) return IntegerFromJson(v, where, INT64_MIN, INT64_MAX);
    const std::string& s = v.get_ref<const std::string&>();
    // 18 characters are the prefix and 16 digits, which fit 64 bits, so stoull cannot overflow;
    // more than 2 ensures at least one digit. Checking the digits here also keeps out signs and
    // spaces, which stoull would accept. 0xffffffffffffffff comes back as -1.
    const bool hex = s.size() > 2 && s.size() <= 18 && s[0] == '0' &&
                     (s[1] == 'x' || s[1] == 'X') &&
                     s.find_first_not_of("0123456789abcdefABCDEF", 2) ==
                         std::string::npos;
    if (!hex) throw BookError(where + ": must be 0x and up to 16 hex digits");
    return static_cast<std::int64_t>(std::stoull(s.substr(2), nullptr, 16));
  }

  ImportedStrings* strings_;
};

}  // namespace

Json ExportBook(const tagBookInfo& book, const unsigned char* image,
                std::uint32_t length) {
  return Exporter(image, length).Value(book);
}

void WriteBookJson(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, ByteSink* out,
                   const LessonProgress& progress) {
  // The temporary writer lives to the end of this statement, so the references it holds stay valid
  // throughout.
  JsonTextWriter(image, length, out, progress).Book(book);
}

void ImportLesson(const Json& lesson, const std::string& path,
                  ImportedBook* book) {
  // Call once per lesson in book order: the lesson and its strings are both appended, which keeps
  // the two lists in step. A refused lesson is not added to the tree.
  book->tree.Lessons.push_back(
      Importer(&book->strings).Object<tagLessonInfo>(lesson, path));
}

void ImportHeader(const Json& header, ImportedBook* book) {
  // The assignment below replaces the whole tree, so lessons imported earlier are set aside and
  // put back. The header can thus come before or after the lessons.
  std::vector<tagLessonInfo> lessons = std::move(book->tree.Lessons);
  book->tree = Importer(&book->strings).Object<tagBookInfo>(header, "");
  book->tree.Lessons = std::move(lessons);
}

}  // namespace mybook::booktool
