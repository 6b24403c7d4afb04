// The JSON of a book against the field lists: export names every field of
// every record under its list name, in list order, with its value; import
// reads each of those keys back, and takes a missing one as 0 or empty.
// The expectations come from the lists, so a field added to a record needs
// no new expected text here.
#include "content/book_json.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "content/book_error.h"
#include "content/pool_layout.h"
#include "content/text_codec.h"
#include "image/book_parser.h"
#include "image/record_fields.h"
#include "testing/memory_sink.h"
#include "testing/sample_books.h"
#include "testing/text.h"

namespace mybook {
namespace {

using content::Json;

Json Export(const tagBookInfo& tree, const std::vector<unsigned char>& image) {
  std::vector<unsigned char> bytes;
  MemorySink sink(&bytes);
  content::WriteBookJson(tree, image.data(), static_cast<std::uint32_t>(image.size()),
                         &sink);
  return Json::parse(bytes.begin(), bytes.end());
}

// The book a JSON document builds: imported, laid out and parsed again.
test::SampleBook Import(const Json& document) {
  const std::string text = document.dump();
  content::ImportedBook imported;
  content::ImportBook(text.data(), text.size(), &imported);
  test::SampleBook book;
  book.image = content::LayOutBook(&imported.tree, &imported.strings);
  EXPECT_TRUE(ParseBookImage(book.image.data(), static_cast<std::uint32_t>(book.image.size()),
                             &book.tree));
  return book;
}

std::string Utf8(const std::u16string& units) {
  std::string out;
  content::AppendUtf8(units, &out);
  return out;
}

// Checks the JSON of `record` (and of everything it holds) field by field
// against its list: the keys are the list's names in its order, and each
// value is the field's as the export writes that type.
class ExportChecker {
 public:
  explicit ExportChecker(const test::SampleBook& book) : book_(book) {}

  template <class Record>
  void Check(const Record& record, const Json& json, const std::string& where) {
    ASSERT_TRUE(json.is_object()) << where;
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    std::vector<std::string> names;
    VisitFields(record, [&](const char* name, const auto&) { names.push_back(name); });
    EXPECT_EQ(keys, names) << where;
    VisitFields(record, [&](const char* name, const auto& value) {
      if (json.contains(name)) Value(value, json.at(name), where + "." + name);
    });
  }

 private:
  template <class T>
  void Value(const T& value, const Json& json, const std::string& where) {
    if constexpr (IsList<T>::value) {
      ASSERT_TRUE(json.is_array()) << where;
      ASSERT_EQ(json.size(), value.size()) << where;
      for (std::size_t i = 0; i < value.size(); ++i) {
        Value(value[i], json[i], where + "[" + std::to_string(i) + "]");
      }
    } else if constexpr (std::is_same_v<T, StringRef>) {
      const Json expected = {{"Offset", value.Offset},
                             {"Extra", value.Extra},
                             {"Text", Utf8(book_.strings.at(value.Offset))}};
      EXPECT_EQ(json, expected) << where;
    } else if constexpr (IsRecord<T>::value) {
      Check(value, json, where);
    } else if constexpr (kIsTitle<T>) {
      EXPECT_EQ(json, Json(Utf8(test::TitleText(value)))) << where;
    } else if constexpr (std::is_same_v<T, MyBookChar>) {
      // A role is its unit's number or the one-unit text; build takes both.
      const auto unit = static_cast<char16_t>(value);
      EXPECT_TRUE(json == Json(static_cast<unsigned>(unit)) ||
                  json == content::TextToJson(std::u16string(1, unit)))
          << where << ": " << json;
    } else if constexpr (sizeof(T) == 8) {
      EXPECT_EQ(json, Json(content::HexText(static_cast<std::uint64_t>(value)))) << where;
    } else {
      EXPECT_EQ(json, Json(value)) << where;
    }
  }

  const test::SampleBook& book_;
};

TEST(BookJsonTest, ExportNamesEveryFieldAsItsListDoes) {
  const test::SampleBook book = test::EveryFieldBook();
  ExportChecker(book).Check(book.tree, Export(book.tree, book.image), "");
}

TEST(BookJsonTest, ImportReadsBackEveryFieldExportWrites) {
  const test::SampleBook book = test::EveryFieldBook();
  const Json exported = Export(book.tree, book.image);
  const test::SampleBook built = Import(exported);
  EXPECT_EQ(built.image, book.image);
  EXPECT_EQ(Export(built.tree, built.image), exported);
}

// Where the first record of each kind stands in the export.
template <class Record>
const char* kFirstOf = nullptr;
template <>
const char* kFirstOf<tagBookInfo> = "";
template <>
const char* kFirstOf<tagLessonInfo> = "/Lessons/0";
template <>
const char* kFirstOf<tagDialogInfo> = "/Lessons/0/Dialogs/0";
template <>
const char* kFirstOf<tagReadingArticleInfo> = "/Lessons/0/ReadingArticles/0";
template <>
const char* kFirstOf<tagSentenceBinary> = "/Lessons/0/KeySentences/0";

// For each field of Record in turn: the document without it builds a book
// whose field is 0, empty or an empty text, and whose record keeps every
// other field that is no reference (a reference's offset may move).
template <class Record>
void ExpectEachMissingFieldEmpty(const Json& exported) {
  const Json::json_pointer at(kFirstOf<Record>);
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const char* name) {
          SCOPED_TRACE(std::string(kFirstOf<Record>) + "/" + name);
          Json document = exported;
          document.at(at).erase(name);
          const test::SampleBook built = Import(document);
          const Json record = Export(built.tree, built.image).at(at);
          const Json& value = record.at(name);
          if (value.is_object() && value.contains("Text")) {
            EXPECT_EQ(value.at("Text"), "");
            EXPECT_EQ(value.at("Extra"), 0);
          } else {
            EXPECT_TRUE(value == 0 || value == "" || value == Json::array() ||
                        value == "0x0000000000000000")
                << value;
          }
          for (const auto& item : exported.at(at).items()) {
            if (item.key() != name && !(item.value().is_object() && item.value().contains("Offset"))) {
              EXPECT_EQ(record.at(item.key()), item.value()) << item.key();
            }
          }
        };
        (one(field.name), ...);
      },
      FieldList<Record>::kFields);
}

TEST(BookJsonTest, ImportTakesEachMissingFieldAsEmpty) {
  const test::SampleBook book = test::EveryFieldBook();
  const Json exported = Export(book.tree, book.image);
  ExpectEachMissingFieldEmpty<tagBookInfo>(exported);
  ExpectEachMissingFieldEmpty<tagLessonInfo>(exported);
  ExpectEachMissingFieldEmpty<tagDialogInfo>(exported);
  ExpectEachMissingFieldEmpty<tagReadingArticleInfo>(exported);
  ExpectEachMissingFieldEmpty<tagSentenceBinary>(exported);
}

// A key beside the list's names is refused in every kind of record, and the
// message names the record's place and the key.
TEST(BookJsonTest, ImportRefusesAKeyNoListNames) {
  const test::SampleBook book = test::EveryFieldBook();
  const Json exported = Export(book.tree, book.image);
  for (const char* at : {kFirstOf<tagBookInfo>, kFirstOf<tagLessonInfo>,
                         kFirstOf<tagDialogInfo>, kFirstOf<tagReadingArticleInfo>,
                         kFirstOf<tagSentenceBinary>}) {
    SCOPED_TRACE(at);
    Json document = exported;
    document.at(Json::json_pointer(at))["Colour"] = 1;
    const std::string text = document.dump();
    content::ImportedBook imported;
    try {
      content::ImportBook(text.data(), text.size(), &imported);
      ADD_FAILURE() << "imported";
    } catch (const content::BookError& e) {
      EXPECT_NE(std::string(e.what()).find("Colour"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace mybook
