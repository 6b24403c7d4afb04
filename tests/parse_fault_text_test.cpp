// The words for a refused book against the field lists: a file cut before
// any field of the header or of a record is told so by the field's list
// name and its JSON path, at the byte the list puts it; a list is named by
// a noun, whether the file is cut at its count or the count is too large
// for the file.
// The expectations come from the lists, so a field added to a record needs
// no new expected text here.
#include "content/parse_fault_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/book_parser.h"
#include "image/record_fields.h"
#include "testing/sample_books.h"

namespace mybook {
namespace {

struct Refusal {
  ParseFault fault;
  std::string path;
  std::string text;
};

Refusal Refuse(const std::vector<unsigned char>& image, std::uint32_t length) {
  Refusal r;
  tagBookInfo tree;
  EXPECT_FALSE(ParseBookImage(image.data(), length, &tree, &r.fault)) << length;
  r.path = content::ParseFaultPath(r.fault);
  r.text = content::DescribeParseFault(r.fault, length);
  return r;
}

// The refusals of the book cut at every length of its record region, by
// path and kind, each the first that says it.
std::map<std::pair<std::string, int>, Refusal> CutsOf(const test::SampleBook& book) {
  std::map<std::pair<std::string, int>, Refusal> cuts;
  for (std::uint32_t length = 0; length < book.region_size; ++length) {
    Refusal r = Refuse(book.image, length);
    cuts.emplace(std::make_pair(r.path, static_cast<int>(r.fault.kind)), std::move(r));
  }
  return cuts;
}

// Each field of Record, at `prefix` in the JSON, is refused when the file
// is cut before it: a number or title as itself, named in the words, a list
// at its count, named by a noun. The fields are where the list puts them,
// one behind the other.
template <class Record>
void ExpectFieldsCut(const std::map<std::pair<std::string, int>, Refusal>& cuts,
                     const std::string& prefix) {
  std::uint32_t at = 0;
  const Refusal* first = nullptr;
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          using T = typename std::decay_t<decltype(f)>::Type;
          const std::string path = prefix.empty() ? f.name : prefix + "." + f.name;
          SCOPED_TRACE(path);
          const int kind = IsList<T>::value ? ParseFault::kCount : ParseFault::kValue;
          const auto found = cuts.find({path, kind});
          if (found == cuts.end()) {
            ADD_FAILURE() << "no cut is refused at " << path;
            return;
          }
          const Refusal& r = found->second;
          if (first == nullptr) first = &r;
          if (at != ~0u) {
            EXPECT_EQ(r.fault.offset, first->fault.offset + at) << r.text;
          }
          at = IsList<T>::value ? ~0u : at + ImageSize<T>();
          if (IsList<T>::value) {
            EXPECT_EQ(r.text.find(f.name), std::string::npos) << r.text;
          } else {
            EXPECT_NE(r.text.find(std::string("'s ") + f.name), std::string::npos) << r.text;
          }
        };
        (one(field), ...);
      },
      FieldList<Record>::kFields);
}

TEST(ParseFaultTextTest, ACutBeforeEachFieldNamesItWhereItsListPutsIt) {
  const test::SampleBook book = test::EveryFieldBook();
  const auto cuts = CutsOf(book);
  const std::string lesson = std::string(kNameOf<&tagBookInfo::Lessons>) + "[0]";
  ExpectFieldsCut<tagBookInfo>(cuts, "");
  ExpectFieldsCut<tagLessonInfo>(cuts, lesson);
  ExpectFieldsCut<tagDialogInfo>(cuts,
                                 lesson + "." + kNameOf<&tagLessonInfo::Dialogs> + "[0]");
  ExpectFieldsCut<tagReadingArticleInfo>(
      cuts, lesson + "." + kNameOf<&tagLessonInfo::ReadingArticles> + "[0]");
}

// Every count the cuts find, set to 2^32 - 1 in the whole file. A list of
// sentences is refused at its elements, not as cut, in words that give the
// count and a noun for the list, never its field name; a list of records is
// followed to the first of its elements that does not fit.
TEST(ParseFaultTextTest, ACountTooLargeIsRefusedInsideItsList) {
  const test::SampleBook book = test::EveryFieldBook();
  int counts = 0;
  for (const auto& [key, cut] : CutsOf(book)) {
    if (cut.fault.kind != ParseFault::kCount) continue;
    ++counts;
    SCOPED_TRACE(cut.path);
    std::vector<unsigned char> image = book.image;
    std::memset(image.data() + cut.fault.offset, 0xFF, 4);
    const Refusal r = Refuse(image, static_cast<std::uint32_t>(image.size()));
    if (r.path == cut.path) {
      EXPECT_EQ(r.fault.kind, ParseFault::kElements);
      EXPECT_FALSE(content::IsCutShort(r.fault));
      EXPECT_NE(r.text.find("4294967295 "), std::string::npos) << r.text;
    } else {
      EXPECT_EQ(r.path.rfind(cut.path + "[", 0), 0u) << r.path;
    }
    if (r.fault.kind != ParseFault::kValue && *r.fault.field) {
      EXPECT_EQ(r.text.find(r.fault.field), std::string::npos) << r.text;
    }
  }
  // Every list of every record, and the sentences of a paragraph.
  int lists = 0;
  auto count_lists = [&](const auto& fields) {
    std::apply(
        [&](const auto&... f) {
          ((lists += IsList<typename std::decay_t<decltype(f)>::Type>::value), ...);
        },
        fields);
  };
  count_lists(FieldList<tagBookInfo>::kFields);
  count_lists(FieldList<tagLessonInfo>::kFields);
  count_lists(FieldList<tagDialogInfo>::kFields);
  count_lists(FieldList<tagReadingArticleInfo>::kFields);
  EXPECT_EQ(counts, lists + 1);
}

}  // namespace
}  // namespace mybook
