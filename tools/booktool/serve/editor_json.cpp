// One walk over the field lists for every record: what a field is follows
// from its type, how the page shows it from its descriptors.
#include "tools/booktool/serve/editor_json.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "content/shown_text.h"
#include "image/record_fields.h"

namespace mybook::booktool::serve {

namespace {

// Turns the book's records into JSON values and into a schema of their fields. RecordWriter picks
// each value's form from its C++ type and calls itself for lists and nested records; texts end in
// TextJson, which decides between a plain string and marked pieces. Schema follows the same types
// without needing a book. HeaderJson first strips the lists with HeaderOnly, so the lessons are
// not walked for a header.
template <class T>
const char* TypeName() {
  if constexpr (IsList<T>::value) {
    return "list";
  } else if constexpr (kIsTitle<T>) {
    return "title";
  } else if constexpr (std::is_same_v<T, StringRef>) {
    return "text";
  } else if constexpr (std::is_same_v<T, MyBookChar>) {
    return "unit";
  } else {
    // A type that is none of the above and no integer, such as a record nested outside a list,
    // stops the build here instead of reaching the page under a wrong name.
    static_assert(std::is_integral_v<T>, "a field is a number");
    return sizeof(T) == 8 ? "int64" : "int32";
  }
}

const char* PageName(show::Page page) {
  switch (page.where) {
    case show::Page::kHeading: return "heading";
    case show::Page::kItem: return "item";
    case show::Page::kNone: break;
  }
  return "none";
}

// A null pointer must be caught here: building a JSON string from it would read through null.
Json Nullable(const char* text) { return text ? Json(text) : Json(nullptr); }

template <class Record, std::size_t I>
Json FieldSchema() {
  using T = typename std::decay_t<decltype(kFieldAt<Record, I>)>::Type;
  Json field = {{"Name", kFieldAt<Record, I>.name}, {"Type", TypeName<T>()}};
  if constexpr (std::is_same_v<Record, tagSentenceBinary>) {
    constexpr show::Column c = Shown<show::Column, Record, I>();
    // Place 0 means the sentence table has no column for the field, which the page sees as null.
    field["Column"] = c.place == 0
                          ? Json(nullptr)
                          : Json{{"Place", c.place}, {"Head", c.head}, {"Class", c.css_class},
                                 {"Width", c.width}, {"Lang", Nullable(c.lang)},
                                 {"Folded", Nullable(c.folded)}};
  } else {
    field["Page"] = PageName(Shown<show::Page, Record, I>());
  }
  return field;
}

template <class Record, std::size_t... I>
Json RecordSchema(std::index_sequence<I...>) {
  // Starts as an array so that a record without fields gives [] and not null; the comma fold then
  // runs left to right, which keeps list order.
  Json fields = Json::array();
  (fields.push_back(FieldSchema<Record, I>()), ...);
  return fields;
}

template <class Record>
Json RecordSchema() {
  return RecordSchema<Record>(std::make_index_sequence<kFieldCount<Record>>());
}

// Borrows the string finder and reuses `units_` between strings, so one writer must not serve two
// threads at once. The finder may be null only when the record walked holds no StringRef.
class RecordWriter {
 public:
  RecordWriter(content::ImageStringFinder* strings, std::uint32_t image_size)
      : strings_(strings), image_size_(image_size) {}

  template <class T>
  Json Value(const T& value) {
    if constexpr (IsList<T>::value) {
      Json list = Json::array();
      for (const auto& element : value) list.push_back(Value(element));
      return list;
    } else if constexpr (kIsTitle<T>) {
      return TextJson(content::TitleText(value));
    } else if constexpr (std::is_same_v<T, StringRef>) {
      return String(value);
    } else if constexpr (IsRecord<T>::value) {
      Json record = Json::object();
      VisitFields(value, [&](const char* name, const auto& field) {
        record[name] = Value(field);
      });
      return record;
    } else if constexpr (std::is_same_v<T, MyBookChar>) {
      return static_cast<std::uint16_t>(value);
    } else if constexpr (sizeof(T) == 8) {
      // JavaScript numbers are exact only up to 2^53. The cast keeps the bits of a negative value:
      // -1 is passed on as 2^64 - 1.
      return content::HexText(static_cast<std::uint64_t>(value));
    } else {
      return value;
    }
  }

 private:
  Json String(const StringRef& ref) {
    const content::ImageStringBytes s = strings_->Find(ref.Offset);
    if (!s.inside) {
      return Json{{"T", ""}, {"S", Json::array()},
                  {"Bad", "offset " + std::to_string(ref.Offset) + " lies outside the image (" +
                              std::to_string(image_size_) + " bytes)"}};
    }
    // AppendUnits adds to the buffer, so the previous string has to be cleared first.
    units_.clear();
    content::AppendUnits(s, &units_);
    Json text = TextJson(units_);
    if (!s.terminated) {
      // Only an object can carry "Bad", so a plain string is wrapped as a single unescaped piece:
      // "abc" becomes {"T": "abc", "S": [[false, "abc"]]}. A text that already came back as an
      // object just gains the key.
      if (text.is_string()) text = Json{{"T", text}, {"S", Json::array({Json::array({false, text})})}};
      text["Bad"] = "no NUL before the image ends";
    }
    return text;
  }

  content::ImageStringFinder* strings_;
  std::uint32_t image_size_;
  std::u16string units_;
};

}  // namespace

Json TextJson(std::u16string_view units) {
  const std::vector<content::ShownPiece> pieces = content::ShownPieces(units);
  if (pieces.empty()) return "";
  if (pieces.size() == 1 && !pieces[0].escape) return pieces[0].text;
  return Json{{"T", content::TextToJson(std::u16string(units))},
              {"S", content::ShownPiecesToJson(pieces)}};
}

Json HeaderJson(const tagBookInfo& book) {
  // The null finder holds only as long as no field of tagBookInfo outside its lists is a
  // StringRef; String would call through it.
  RecordWriter writer(nullptr, 0);
  Json header = writer.Value(HeaderOnly(book));
  // HeaderOnly empties the list but the walk still writes its key, so it is removed here.
  header.erase("Lessons");
  return header;
}

Json LessonJson(const tagLessonInfo& lesson, content::ImageStringFinder* strings,
                std::uint32_t image_size) {
  RecordWriter writer(strings, image_size);
  return writer.Value(lesson);
}

Json SentenceJson(const tagSentenceBinary& sentence, content::ImageStringFinder* strings,
                  std::uint32_t image_size) {
  RecordWriter writer(strings, image_size);
  return writer.Value(sentence);
}

Json Schema() {
  return Json{{"Book", RecordSchema<tagBookInfo>()},
              {"Lesson", RecordSchema<tagLessonInfo>()},
              {"Dialog", RecordSchema<tagDialogInfo>()},
              {"Article", RecordSchema<tagReadingArticleInfo>()},
              {"Sentence", RecordSchema<tagSentenceBinary>()}};
}

namespace {

// `record` with every field but its lists.
template <class Record>
Record WithoutLists(const Record& record) {
  Record copy;
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          using T = typename std::decay_t<decltype(f)>::Type;
          if constexpr (!IsList<T>::value) {
            // Copies raw bytes, so a field outside the lists must be trivially copyable. A list
            // stays as Record's constructor left it, since a byte copy would bypass its own copy
            // constructor.
            std::memcpy(&(copy.*f.member), &(record.*f.member), sizeof(T));
          }
        };
        (one(field), ...);
      },
      FieldList<Record>::kFields);
  return copy;
}

}  // namespace

tagBookInfo HeaderOnly(const tagBookInfo& book) { return WithoutLists(book); }

tagLessonInfo LessonHeaderOnly(const tagLessonInfo& lesson) { return WithoutLists(lesson); }

}  // namespace mybook::booktool::serve
