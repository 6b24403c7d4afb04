// Every record becomes an object keyed by its field list's names, in image
// order; a reference adds its Text.
#include "testing/json_tree.h"

#include <vector>

#include "content/book_json.h"
#include "content/image_strings.h"
#include "image/record_fields.h"

namespace mybook::test {

namespace {

using content::Json;

// Overload resolution on a field's C++ type picks its JSON form, and Fields calls Value back for
// each field, so the recursion follows the nesting of the records. The image is borrowed and must
// outlive the exporter.
class Exporter {
 public:
  Exporter(const unsigned char* image, std::uint32_t length)
      : image_(image), length_(length) {}

  Json Value(std::int32_t v) const { return Json(v); }
  Json Value(std::uint32_t v) const { return Json(v); }
  // The cast hands over the two's complement bits, so -1 becomes sixty-four set bits. As text,
  // values past 2^53 stay exact even for readers that hold JSON numbers as doubles.
  Json Value(std::int64_t v) const {
    return Json(content::HexText(static_cast<std::uint64_t>(v)));
  }
  Json Value(MyBookChar unit) const { return content::RoleToJson(unit); }
  Json Value(const MyBookChar (&title)[kMyBookTitleUnits]) const {
    return content::TitleToJson(title);
  }

  Json Value(const StringRef& ref) const {
    // Fields, not Value: Value(ref) would choose this overload again and never return.
    Json j = Fields(ref);
    j["Text"] = content::TextToJson(content::ReadImageString(image_, length_, ref.Offset).units);
    return j;
  }

  template <class T>
  Json Value(const std::vector<T>& list) const {
    // Starting from an array makes an empty list come out as an empty array.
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
    VisitFields(record, [&](const char* name, const auto& value) { j[name] = Value(value); });
    return j;
  }

  const unsigned char* image_;
  std::uint32_t length_;
};

}  // namespace

content::Json JsonTree(const tagBookInfo& book, const unsigned char* image,
                       std::uint32_t length) {
  return Exporter(image, length).Value(book);
}

}  // namespace mybook::test
