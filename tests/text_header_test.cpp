// book/text.h, the hosts' UTF-8 conversions: characters of every length,
// the replacement of what is not UTF-8 or UTF-16, bytewise reads of strings
// at odd offsets, titles that fill their array, and paths that Load takes.
#include "book/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "testing/scratch_dir.h"

namespace {

using mybook::text::BookString;
using mybook::text::FromUtf8;
using mybook::text::TitleToUtf8;
using mybook::text::ToUtf8;

// Takes plain numbers so a test can spell text that no valid literal could hold, such as a lone
// 0xD800. Units are appended one at a time, so a 0 in the list is kept as a character and does not
// end the string.
BookString Units(std::initializer_list<unsigned> units) {
  BookString s;
  for (unsigned u : units) s.push_back(static_cast<MyBookChar>(u));
  return s;
}

TEST(TextHeaderTest, ValidTextRoundTrips) {
  struct Case {
    const char* utf8;
    BookString units;
  };
  const Case cases[] = {
      {"", {}},
      {"Good morning.", Units({'G', 'o', 'o', 'd', ' ', 'm', 'o', 'r', 'n', 'i', 'n', 'g', '.'})},
      {"\xC3\xA9", Units({0xE9})},                        // 2 bytes
      {"\xE4\xBD\xA0\xE5\xA5\xBD", Units({0x4F60, 0x597D})},  // 3 bytes
      {"\xEF\xBF\xBF", Units({0xFFFF})},
      {"\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},      // 4 bytes: a pair
      {"\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},      // U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8), c.units);
    // The counted form and the zero-terminated form must agree. No case here holds a 0 unit, so
    // the second reads as far as the first.
    EXPECT_EQ(ToUtf8(c.units.data(), c.units.size()), c.utf8);
    EXPECT_EQ(ToUtf8(c.units.c_str()), c.utf8);
  }
}

TEST(TextHeaderTest, WhatIsNotUtf8BecomesReplacements) {
  const MyBookChar r = 0xFFFD;
  struct Case {
    const char* name;
    std::string utf8;
    BookString units;
  };
  // The number of replacements depends on how far a sequence was valid. E4 BD is a good start of a
  // three-byte character, so when 'a' follows, the two bytes become one U+FFFD. 80 can never
  // follow E0, so E0 80 80 becomes three. The literals are split before "b" and "a" because a hex
  // escape would take those letters as more digits, and the NUL case passes its length so that the
  // string does not stop at the zero.
  const Case cases[] = {
      {"stray continuation", "a\x80" "b", Units({'a', r, 'b'})},
      {"invalid leads", "\xC0\xC1\xF5\xFF", Units({r, r, r, r})},
      {"overlong 2", "\xC0\x80", Units({r, r})},
      {"overlong 3", "\xE0\x80\x80", Units({r, r, r})},
      {"overlong 4", "\xF0\x80\x80\x80", Units({r, r, r, r})},
      {"surrogate", "\xED\xA0\x80", Units({r, r, r})},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Units({r, r, r, r})},
      {"cut short, then ASCII", "\xE4\xBD" "a", Units({r, 'a'})},
      {"cut short at the end", "x\xF0\x9F\x98", Units({'x', r})},
      {"NUL kept", std::string("a\0b", 3), Units({'a', 0, 'b'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromUtf8(c.utf8), c.units);
  }
}

TEST(TextHeaderTest, LoneSurrogatesBecomeReplacements) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    BookString units;
    std::string utf8;
  };
  // With two highs and a low, the first D83D has no low after it and is replaced alone. The second
  // must still pair with DE00 and give U+1F600, so a failed pair may not swallow the unit after
  // it.
  const Case cases[] = {
      {"high alone", Units({0xD800, 'a'}), r + "a"},
      {"high at the end", Units({'a', 0xDBFF}), "a" + r},
      {"low alone", Units({0xDC00}), r},
      {"two highs, then a low", Units({0xD83D, 0xD83D, 0xDE00}), r + "\xF0\x9F\x98\x80"},
      {"low before high", Units({0xDE00, 0xD83D}), r + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(c.units.data(), c.units.size()), c.utf8);
  }
}

TEST(TextHeaderTest, StringsAtOddOffsetsAreReadBytewise) {
  // "你😀" and its NUL, little-endian, from byte 1 of the buffer.
  const unsigned char bytes[] = {0xAA, 0x60, 0x4F, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00};
  // Aligning the buffer to 2 makes buffer + 1 certain to be an odd address. From there the units
  // read 4F60, D83D, DE00 and 0000, and the AA before them must not show up.
  alignas(2) unsigned char buffer[sizeof bytes];
  std::memcpy(buffer, bytes, sizeof bytes);
  const auto* odd = reinterpret_cast<const MyBookChar*>(buffer + 1);
  EXPECT_EQ(ToUtf8(odd), "\xE4\xBD\xA0\xF0\x9F\x98\x80");
  // A count of 1 stops after 4F60, before the pair and the terminator.
  EXPECT_EQ(ToUtf8(odd, 1), "\xE4\xBD\xA0");
  EXPECT_EQ(ToUtf8(static_cast<const MyBookChar*>(nullptr)), "");
}

TEST(TextHeaderTest, TitlesEndAtTheirFirstZeroOrFillTheArray) {
  MyBookChar title[kMyBookTitleUnits] = {};
  EXPECT_EQ(TitleToUtf8(title), "");
  title[0] = u'A';
  title[1] = u'B';
  EXPECT_EQ(TitleToUtf8(title), "AB");
  // No 0 unit: all 100 units, and nothing past them; a pair cut by the
  // array's end is a lone surrogate.
  for (MyBookChar& unit : title) unit = u'x';
  // A high surrogate in the last unit has its partner, if any, outside the array. The result is 99
  // times 'x' and one U+FFFD.
  title[kMyBookTitleUnits - 1] = 0xD83D;
  EXPECT_EQ(TitleToUtf8(title), std::string(kMyBookTitleUnits - 1, 'x') + "\xEF\xBF\xBD");
}

TEST(TextHeaderTest, PathsFromUtf8OpenBooks) {
  mybook::test::ScratchDir dir;
  const std::string path = dir.path() + "/课本 😀.dat";
  CMyBook book;
  tagLessonInfo lesson;
  lesson.LessonId = 3;
  book.GetBookForFriend()->Lessons.push_back(lesson);
  book.BinToFile(FromUtf8(path).c_str());
  CMyBook loaded;
  // Stops the test when loading fails, as the lines below index the loaded lessons. The path mixes
  // Chinese, a space and a character that needs a surrogate pair.
  ASSERT_EQ(loaded.Load(FromUtf8(path).c_str(), 0, nullptr), 1);
  ASSERT_EQ(loaded.GetBook()->Lessons.size(), 1u);
  EXPECT_EQ(loaded.GetBook()->Lessons[0].LessonId, 3);
}

}  // namespace
