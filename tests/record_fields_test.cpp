// The field lists against the public records: every member of a record is
// in its list, once, and the field-by-field encoding that big-endian hosts
// use gives the same bytes as the whole-record copy of little-endian ones.
#include "image/record_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "image/field_codec.h"
#include "image/image_layout.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"

namespace mybook {
namespace {

struct Member {
  std::size_t offset;
  std::size_t size;
  std::size_t align;
  std::string name;
};

template <class Record>
std::vector<Member> MembersOf(const Record& r) {
  std::vector<Member> members;
  std::apply(
      [&](const auto&... field) {
        (members.push_back(Member{
             static_cast<std::size_t>(
                 reinterpret_cast<const char*>(&(r.*field.member)) -
                 reinterpret_cast<const char*>(&r)),
             sizeof(typename std::decay_t<decltype(field)>::Type),
             kIsPacked<Record>
                 ? 1
                 : alignof(typename std::decay_t<decltype(field)>::Type),
             field.name}),
         ...);
      },
      FieldList<Record>::kFields);
  return members;
}

// Laid out in memory order, the listed members must leave no room but
// padding: a member missing from the list shows as a gap or a larger
// sizeof. (A member small enough to hide in padding would not show; the
// packed records, which have none, are also checked byte for byte.)
template <class Record>
void ExpectListCoversRecord(const char* record_name) {
  SCOPED_TRACE(record_name);
  const Record record{};
  std::vector<Member> members = MembersOf(record);
  std::set<std::string> names;
  for (const Member& m : members) {
    EXPECT_TRUE(names.insert(m.name).second) << m.name << " listed twice";
  }
  std::sort(members.begin(), members.end(),
            [](const Member& a, const Member& b) { return a.offset < b.offset; });
  std::size_t end = 0;
  for (const Member& m : members) {
    const std::size_t at = (end + m.align - 1) / m.align * m.align;
    EXPECT_EQ(m.offset, at) << "a member in front of " << m.name
                            << " is not in the field list";
    end = m.offset + m.size;
  }
  const std::size_t size =
      (end + alignof(Record) - 1) / alignof(Record) * alignof(Record);
  EXPECT_EQ(sizeof(Record), size) << "a member at the end is not in the list";
}

TEST(RecordFieldsTest, EveryMemberOfEveryRecordIsListed) {
  ExpectListCoversRecord<StringRef>("StringRef");
  ExpectListCoversRecord<tagSentenceBinary>("tagSentenceBinary");
  ExpectListCoversRecord<tagDialogInfo>("tagDialogInfo");
  ExpectListCoversRecord<tagReadingArticleInfo>("tagReadingArticleInfo");
  ExpectListCoversRecord<tagLessonInfo>("tagLessonInfo");
  ExpectListCoversRecord<tagBookInfo>("tagBookInfo");
}

// The packed records are their image: each field at its image offset.
TEST(RecordFieldsTest, PackedRecordsHoldEachFieldAtItsImageOffset) {
  const tagSentenceBinary s{};
  for (const Member& m : MembersOf(s)) {
    EXPECT_EQ(m.offset, ImageOffsetOf<tagSentenceBinary>(m.name.c_str()))
        << m.name;
  }
  const StringRef ref{};
  for (const Member& m : MembersOf(ref)) {
    EXPECT_EQ(m.offset, ImageOffsetOf<StringRef>(m.name.c_str())) << m.name;
  }
}

// The build decides the byte order once; a wrong decision would make the
// whole-record copies below write big-endian records.
TEST(RecordFieldsTest, BuildKnowsTheHostByteOrder) {
  const std::uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  EXPECT_EQ(kHostIsLittleEndian, first == 1);
}

TEST(RecordFieldsTest, FieldByFieldCodecMatchesTheWholeRecordCopy) {
  const test::SampleBook sample = test::VariedBook();
  int sentences = 0;
  ForEachSentence(sample.tree, [&](const tagSentenceBinary& s) {
    ++sentences;
    unsigned char by_field[kSentenceSize];
    unsigned char scratch[kSentenceSize];
    EncodeValue(s, by_field);
    const unsigned char* whole = EncodeSentence(s, scratch);
    EXPECT_TRUE(std::equal(by_field, by_field + kSentenceSize, whole));
    tagSentenceBinary back;
    DecodeValue(by_field, back);
    EXPECT_TRUE(back == s);
  });
  EXPECT_GT(sentences, 5);
}

// The view a descriptor belongs to and the label it gives its field, or
// null: the page's items and headings show the field's name.
struct Labelled {
  const char* view;
  const char* label;
};
Labelled LabelOf(const show::Report& r) { return {"report", r.label}; }
Labelled LabelOf(const show::SentenceReport& r) { return {"report", r.label}; }
Labelled LabelOf(const show::Info& r) { return {"info", r.label}; }
Labelled LabelOf(const show::View& r) { return {"view", r.label}; }
Labelled LabelOf(const show::Page&) { return {"page", nullptr}; }
Labelled LabelOf(const show::Column& c) { return {"page column", c.head}; }

// The fields of Record that a view labels "Reserved" while their name says
// they are no longer reserved.
template <class Record>
std::vector<std::string> ReservedLabelsOfOtherFields(const char* record_name) {
  std::vector<std::string> wrong;
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          if (std::string(f.name).rfind("Reserve", 0) == 0) return;
          std::apply(
              [&](const auto&... view) {
                auto check = [&](const Labelled& l) {
                  if (l.label && std::string(l.label) == "Reserved") {
                    wrong.push_back(std::string(record_name) + "::" + f.name + " in the " +
                                    l.view);
                  }
                };
                (check(LabelOf(view)), ...);
              },
              f.views);
        };
        (one(field), ...);
      },
      FieldList<Record>::kFields);
  return wrong;
}

// A reserved slot that a field takes over is shown under the field's own
// label in every view; nothing else ties the labels to the new name.
TEST(RecordFieldsTest, OnlyReservedFieldsAreShownAsReserved) {
  std::vector<std::string> wrong;
  for (const std::vector<std::string>& found :
       {ReservedLabelsOfOtherFields<tagBookInfo>("tagBookInfo"),
        ReservedLabelsOfOtherFields<tagLessonInfo>("tagLessonInfo"),
        ReservedLabelsOfOtherFields<tagDialogInfo>("tagDialogInfo"),
        ReservedLabelsOfOtherFields<tagReadingArticleInfo>("tagReadingArticleInfo"),
        ReservedLabelsOfOtherFields<tagSentenceBinary>("tagSentenceBinary")}) {
    wrong.insert(wrong.end(), found.begin(), found.end());
  }
  EXPECT_EQ(wrong, std::vector<std::string>());
}

}  // namespace
}  // namespace mybook
