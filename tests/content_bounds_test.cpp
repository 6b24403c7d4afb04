// The book work's cost grows with its input alone, counted in the work it
// does rather than timed: strings found once however many references share
// them, a pool layout in a bounded number of rounds for a chain of
// references into the records, and JSON nested without end refused where it
// goes too deep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/book_diff.h"
#include "content/book_error.h"
#include "content/book_json.h"
#include "content/image_strings.h"
#include "content/lint.h"
#include "content/pool_layout.h"
#include "image/book_builder.h"
#include "image/book_parser.h"
#include "image/image_layout.h"

namespace mybook {
namespace {

TEST(ImageStringFinderTest, ReadsALongStringOnceForAnyNumberOfReferences) {
  // One string of 512 Ki units, then a second one, both terminated.
  const std::size_t units = 512 * 1024;
  std::vector<unsigned char> image;
  for (std::size_t i = 0; i < units; ++i) image.insert(image.end(), {'a', 0});
  image.insert(image.end(), {0, 0, 'b', 0, 0, 0});
  const auto length = static_cast<std::uint32_t>(image.size());
  content::ImageStringFinder finder(image.data(), length);
  // References at its start, at every unit inside it from the end back to
  // the start (each a scan that ends on the stretch already known), and at
  // odd offsets, which are strings of their own.
  for (int i = 0; i < 10000; ++i) {
    const content::ImageStringBytes s = finder.Find(0);
    ASSERT_TRUE(s.terminated);
    ASSERT_EQ(s.size, 2 * units);
  }
  for (std::size_t at = 2 * units; at > 0; at -= 2) {
    const content::ImageStringBytes s = finder.Find(static_cast<std::uint32_t>(at));
    ASSERT_TRUE(s.terminated) << at;
    ASSERT_EQ(s.size, 2 * units - at) << at;
  }
  // An odd offset reads the units (0, 'a') up to the NUL that the last 'a'
  // and the terminator make together.
  for (std::size_t at = 1; at < 2 * units; at += 2) {
    ASSERT_EQ(finder.Find(static_cast<std::uint32_t>(at)).size, 2 * units - 1 - at) << at;
  }
  const std::uint64_t finds = 10000 + 2 * units;
  EXPECT_LE(finder.bytes_scanned(),
            2 * image.size() + finds * content::ImageStringFinder::kShortBytes);
  EXPECT_EQ(finder.Find(static_cast<std::uint32_t>(2 * units + 2)).size, 2u);
  EXPECT_FALSE(finder.Find(length).inside);
}

TEST(ImageStringFinderTest, AgreesWithTheScanAtEveryOffset) {
  // No NUL at the end, a last odd byte, NULs at odd places.
  const std::vector<unsigned char> image = {'x', 0, 0, 'y', 0, 0, 'z', 0, 'w'};
  const auto length = static_cast<std::uint32_t>(image.size());
  for (std::uint32_t first = 0; first <= length; ++first) {
    content::ImageStringFinder finder(image.data(), length);
    finder.Find(first);  // an order of finds other than the natural one
    for (std::uint32_t at = 0; at <= length; ++at) {
      const content::ImageStringBytes s = finder.Find(at);
      const content::ImageStringBytes expected = content::FindImageString(image.data(), length, at);
      EXPECT_EQ(s.inside, expected.inside) << first << " " << at;
      EXPECT_EQ(s.terminated, expected.terminated) << first << " " << at;
      EXPECT_EQ(s.size, expected.size) << first << " " << at;
    }
  }
}

// A book whose references point at every unit of one long string, and a
// reference that reads the whole of it.
struct LongStringBook {
  tagBookInfo tree;
  std::vector<unsigned char> image;
  std::size_t units = 0;
  std::size_t references = 0;
};

LongStringBook ManyOffsetsIntoOneString(std::size_t units) {
  LongStringBook book;
  BookImageBuilder b;
  const std::uint32_t at = b.AddString(std::u16string(units, u'a'));
  book.tree.Lessons.emplace_back();
  auto& sentences = book.tree.Lessons[0].KeySentences;
  for (std::size_t i = 0; i < units; i += 2) {
    tagSentenceBinary s;
    s.SentenceId = static_cast<std::int32_t>(i);
    s.English.Offset = s.PartEnglish.Offset = s.Chinese.Offset =
        at + 2 * static_cast<std::uint32_t>(i);
    s.AsrBnf.Offset = s.WaveFileName.Offset = at + 2 * static_cast<std::uint32_t>(i + 1);
    sentences.push_back(s);
  }
  book.units = units;
  book.references = 5 * sentences.size();
  book.image = b.Build(&book.tree);
  return book;
}

TEST(LintBoundsTest, ReadsALongStringOnceForAnyNumberOfOffsetsInsideIt) {
  const LongStringBook book = ManyOffsetsIntoOneString(32 * 1024);
  content::MediaIndex media;
  media.Add(u"a.wav");
  content::LintOptions options;
  options.media = &media;
  std::uint64_t read = 0;
  options.units_read = &read;
  const std::vector<content::LintFinding> findings = content::LintBook(
      book.tree, book.image.data(), static_cast<std::uint32_t>(book.image.size()), options);
  EXPECT_FALSE(findings.empty());  // every wave name is missing
  // Each finding shows a text of at most 81 units; a wave name's first 5
  // are read for a device name.
  EXPECT_LE(read, 2 * book.units + book.references * (content::LintFinding::kShownUnits + 1 + 5));
}

// Two books whose references point at every other unit of a long string,
// the second's string placed elsewhere and changed at one unit: the texts
// that reach that unit differ, the others are the same.
TEST(DiffBoundsTest, LongStringsInsideOthersAreComparedByTheirOwnUnits) {
  const std::size_t units = 600, changed = 301;
  std::u16string text(units, u'a');
  for (std::size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  struct Side {
    tagBookInfo tree;
    std::vector<unsigned char> image;
  } sides[2];
  for (int side = 0; side < 2; ++side) {
    BookImageBuilder b;
    b.AddString(u"s");  // the references left at 0
    if (side == 1) b.AddString(u"moves the long string");
    std::u16string own = text;
    if (side == 1) own[changed] = u'Z';
    const std::uint32_t at = b.AddString(own);
    sides[side].tree.Lessons.emplace_back();
    for (std::size_t i = 0; i < units; i += 2) {
      tagSentenceBinary s;
      s.SentenceId = static_cast<std::int32_t>(i);
      s.English.Offset = at + 2 * static_cast<std::uint32_t>(i);
      sides[side].tree.Lessons[0].KeySentences.push_back(s);
    }
    if (side == 0) {
      // A lesson of the first book alone points between those units, so
      // that the two books' strings are hashed in other pieces.
      tagLessonInfo& more = sides[side].tree.Lessons.emplace_back();
      more.LessonId = 7;
      for (std::size_t i = 1; i < units; i += 3) {
        tagSentenceBinary s;
        s.English.Offset = at + 2 * static_cast<std::uint32_t>(i);
        more.KeySentences.push_back(s);
      }
    }
    sides[side].image = b.Build(&sides[side].tree);
  }
  auto content = [](const Side& s) {
    return content::BookContent{&s.tree, s.image.data(), static_cast<std::uint32_t>(s.image.size())};
  };
  std::vector<std::int32_t> differ;
  for (const content::BookChange& c : content::DiffBooks(content(sides[0]), content(sides[1]))) {
    if (c.kind == content::BookChange::kRemoved) continue;  // the lesson of one book
    ASSERT_EQ(c.kind, content::BookChange::kChanged);
    ASSERT_EQ(c.fields.size(), 1u);
    EXPECT_EQ(c.fields[0].field, "English");
    differ.push_back(c.place.back().id);
  }
  std::vector<std::int32_t> expected;
  for (std::size_t i = 0; i <= changed; i += 2) expected.push_back(static_cast<std::int32_t>(i));
  EXPECT_EQ(differ, expected);
  EXPECT_TRUE(content::DiffBooks(content(sides[1]), content(sides[1])).empty());
}

TEST(DiffBoundsTest, ReadsALongStringOnceForAnyNumberOfOffsetsInsideIt) {
  const LongStringBook a = ManyOffsetsIntoOneString(32 * 1024);
  const LongStringBook b = ManyOffsetsIntoOneString(32 * 1024);
  std::uint64_t read = 0;
  const std::vector<content::BookChange> changes = content::DiffBooks(
      {&a.tree, a.image.data(), static_cast<std::uint32_t>(a.image.size())},
      {&b.tree, b.image.data(), static_cast<std::uint32_t>(b.image.size())}, &read);
  EXPECT_TRUE(changes.empty());
  EXPECT_LE(read, 2 * (a.units + b.units) +
                      a.references * content::ImageStringFinder::kShortBytes);
}

// Sentence i's English asks for the offset of sentence i-1's English
// Offset field in the record region, with the unit written there as its
// text: it holds until sentence i-1's reference moves, which breaks it.
TEST(PoolLayoutTest, ChainIntoTheRecordsSettlesInBoundedRounds) {
  const std::uint32_t first = kBookHeaderSize + kKeySentenceCountAt + 4;
  const std::uint32_t english_at = 10;  // in the sentence record
  const int n = 900;                    // offsets below 65536: one unit each
  std::string json = R"({"Lessons": [{"KeySentences": [)";
  for (int i = 0; i < n; ++i) {
    const std::uint32_t own = first + 66 * static_cast<std::uint32_t>(i) + english_at;
    const std::uint32_t asked = i == 0 ? own : own - 66;
    // Sentence 0 asks for its own field with a text it never holds there.
    const std::uint32_t unit = i == 0 ? 1 : asked - 66;
    if (i) json += ",";
    json += R"({"SentenceId": )" + std::to_string(i) + R"(, "English": {"Offset": )" +
            std::to_string(asked) + R"(, "Text": [)" + std::to_string(unit) + "]}}";
  }
  json += "]}]}";
  content::ImportedBook book;
  content::ImportBook(json.data(), json.size(), &book);
  std::size_t rounds = 0;
  const std::vector<unsigned char> image = content::LayOutBook(&book.tree, &book.strings, &rounds);
  EXPECT_LE(rounds, 4u);
  tagBookInfo tree;
  ASSERT_TRUE(ParseBookImage(image.data(), static_cast<std::uint32_t>(image.size()), &tree));
  for (int i = 0; i < n; ++i) {
    const std::uint32_t own = first + 66 * static_cast<std::uint32_t>(i) + english_at;
    const std::u16string expected(1, static_cast<char16_t>(i == 0 ? 1 : own - 132));
    EXPECT_EQ(content::ReadImageString(image.data(), static_cast<std::uint32_t>(image.size()),
                                       tree.Lessons[0].KeySentences[i].English.Offset)
                  .units,
              expected)
        << i;
  }
}

TEST(JsonImportBoundsTest, DeepNestingIsRefusedWhereItGoesTooDeep) {
  for (const std::string& open : {std::string("["), std::string(R"({"a":)")}) {
    std::string json;
    for (int i = 0; i < 100000; ++i) json += open;
    content::ImportedBook book;
    try {
      content::ImportBook(json.data(), json.size(), &book);
      ADD_FAILURE() << "imported " << open;
    } catch (const content::BookError& e) {
      EXPECT_NE(std::string(e.what()).find("nested deeper than 128 levels"), std::string::npos)
          << e.what();
    }
  }
}

TEST(JsonImportBoundsTest, UnknownKeysAreNamedOnceAndRepeatsRefused) {
  std::string json = R"({"BookId": 1)";
  for (int i = 0; i < 100000; ++i) json += ", \"k" + std::to_string(i) + "\": 0";
  content::ImportedBook book;
  try {
    content::ImportBook(json.data(), json.size() , &book);
    ADD_FAILURE() << "unterminated document imported";
  } catch (const content::BookError& e) {
    EXPECT_NE(std::string(e.what()).find("unexpected end of input"), std::string::npos)
        << e.what();
  }
  json += "}";
  try {
    content::ImportBook(json.data(), json.size(), &book);
    ADD_FAILURE() << "unknown keys imported";
  } catch (const content::BookError& e) {
    EXPECT_EQ(std::string(e.what()), "k0: unknown key");
  }
  json.insert(json.size() - 1, ", \"k99999\": 1");
  try {
    content::ImportBook(json.data(), json.size(), &book);
    ADD_FAILURE() << "a repeated unknown key imported";
  } catch (const content::BookError& e) {
    EXPECT_EQ(std::string(e.what()), "k99999: the key is given twice");
  }
}

}  // namespace
}  // namespace mybook
