// Utf16Text: decimals, titles and pool strings as UTF-16LE bytes, the bounds
// of every read, and the draining of long text into a sink in order.
#include "dump/utf16_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "testing/text.h"
#include "testing/utf16_pieces.h"

namespace mybook {
namespace {

// The units of UTF-16LE `bytes`; an odd length is a failure.
std::u16string Units(const unsigned char* bytes, std::size_t n) {
  EXPECT_EQ(n % 2, 0u) << "half a unit";
  std::u16string out;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

std::u16string Units(const Utf16Text& text) {
  return Units(text.data(), text.size());
}

// Counts the first `skip` bytes put into it and keeps the rest.
class TailSink final : public ByteSink {
 public:
  explicit TailSink(std::size_t skip) : skip_(skip) {}
  void Put(const unsigned char* bytes, std::size_t n) override {
    const std::size_t skipped = std::min(n, skip_ - skipped_);
    skipped_ += skipped;
    tail_.insert(tail_.end(), bytes + skipped, bytes + n);
  }
  std::size_t skipped() const { return skipped_; }
  const std::vector<unsigned char>& tail() const { return tail_; }

 private:
  std::size_t skip_;
  std::size_t skipped_ = 0;
  std::vector<unsigned char> tail_;
};

// Whether UTF-16LE `bytes` hold `units`; cheaper than Units for long texts.
bool HoldUnits(const unsigned char* bytes, std::size_t n,
               const std::u16string& units) {
  if (n != 2 * units.size()) return false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if ((bytes[2 * i] | bytes[2 * i + 1] << 8) != units[i]) return false;
  }
  return true;
}

TEST(Utf16TextTest, UnitsAreStoredLowByteFirst) {
  Utf16Text text;
  test::Append(&text, u"A\u4E2D");
  test::AppendUnit(&text, 0xD800);
  test::AppendUnit(&text, 0);
  const std::vector<unsigned char> bytes(text.data(),
                                         text.data() + text.size());
  EXPECT_EQ(bytes, (std::vector<unsigned char>{0x41, 0, 0x2D, 0x4E, 0, 0xD8,
                                               0, 0}));
}

TEST(Utf16TextTest, DecimalIsSignedWithoutPadding) {
  const struct {
    std::int32_t value;
    const char16_t* text;
  } cases[] = {
      {0, u"0"},
      {7, u"7"},
      {10, u"10"},
      {-7, u"-7"},
      {-1, u"-1"},  // all 32 bits set
      {INT32_MAX, u"2147483647"},
      {INT32_MIN, u"-2147483648"},
  };
  for (const auto& c : cases) {
    Utf16Text text;
    test::AppendDecimal(&text, c.value);
    EXPECT_EQ(Units(text), c.text) << c.value;
  }
}

// A labelled number is written without a branch on its width or sign where
// its label is long, and piece by piece where it is short: every width on
// both sides of each power of ten, both signs and both extremes, after a
// label of each kind and between other text, read as the standard library
// prints them.
TEST(Utf16TextTest, DecimalLineHoldsEveryWidthAndSign) {
  std::vector<std::int32_t> values = {0, 1, 9, -1, -9, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (std::int64_t power = 10; power <= INT32_MAX; power *= 10) {
    for (const std::int64_t v : {power - 1, power, power + 1, 3 * power + 7}) {
      if (v > INT32_MAX) continue;
      values.push_back(static_cast<std::int32_t>(v));
      values.push_back(static_cast<std::int32_t>(-v));
    }
  }
  // Every group of four digits, in both halves of the eight low digits,
  // below and among ten digits: each group is worked out in lanes of its own.
  for (std::int32_t group = 0; group < 10000; ++group) {
    values.push_back(group * 10001);
    values.push_back(-(group * 10001) - 2000000000);
  }
  for (const std::u16string_view label : {u"Id:", u"Reserve1:", u"SentenceId:"}) {
    Utf16Text text;
    std::u16string expected;
    for (const std::int32_t value : values) {
      test::Append(&text, u"<");
      test::AppendDecimalLine(&text, label, value);
      const std::string digits = std::to_string(value);
      expected += u"<" + std::u16string(label) + std::u16string(digits.begin(), digits.end()) +
                  u"\r\n";
    }
    EXPECT_EQ(Units(text), expected) << std::string(label.begin(), label.end());
  }
}

TEST(Utf16TextTest, TitleEndsAtItsFirstZeroOrAfterAllItsUnits) {
  // Exactly as long as a title, so that a read past it is caught.
  std::vector<MyBookChar> title(kMyBookTitleUnits, u'x');
  title[0] = u'\u95EE';
  {
    Utf16Text text;
    test::AppendTitle(&text, title.data());
    EXPECT_EQ(Units(text), u"\u95EE" + std::u16string(99, u'x'));
  }
  title[3] = 0;  // the units behind the first 0 are not printed
  {
    Utf16Text text;
    test::AppendTitle(&text, title.data());
    EXPECT_EQ(Units(text), u"\u95EExx");
  }
  title[0] = 0;
  {
    Utf16Text text;
    test::AppendTitle(&text, title.data());
    EXPECT_EQ(Units(text), u"");
  }
  // Titles are copied several units at a time: a first 0 at every place,
  // behind units that hold a zero byte but are not 0.
  for (std::size_t zero = 0; zero < kMyBookTitleUnits; ++zero) {
    std::vector<MyBookChar> units(kMyBookTitleUnits);
    std::u16string expected = u"<";
    for (std::size_t i = 0; i < kMyBookTitleUnits; ++i) {
      units[i] = static_cast<MyBookChar>(i % 2 ? 0x0100 + i : 0x00FF - i);
      if (i < zero) expected.push_back(static_cast<char16_t>(units[i]));
    }
    units[zero] = 0;
    Utf16Text text;
    test::Append(&text, u"<");
    test::AppendTitle(&text, units.data());
    test::Append(&text, u">");
    EXPECT_EQ(Units(text), expected + u">") << "0 at " << zero;
  }
}

TEST(Utf16TextTest, PoolStringNeverLeavesTheImage) {
  // Exactly the image's bytes, so that a read past them is caught.
  const std::vector<unsigned char> image = {
      'H', 0, 'i', 0, 0, 0,                 // 0: "Hi"
      '\r', 0, '\n', 0, 0x00, 0xD8, 0, 0,   // 6: CR LF, unpaired surrogate
      'A', 0, 'B', 0, 'C'};                 // 14: no NUL, odd end
  const std::uint32_t len = static_cast<std::uint32_t>(image.size());
  const struct {
    std::uint32_t image_len;
    std::uint32_t offset;
    std::u16string text;
  } cases[] = {
      {len, 0, u"Hi"},
      {len, 1, u"\u6900"},  // an odd offset pairs the bytes it finds
      {len, 4, u""},        // at a NUL unit
      {len, 6, u"\r\n\xD800"},
      {len, 14, u"AB"},  // the last odd byte is half a unit
      {len, 16, u"B"},
      {len, 18, u""},
      {len, len, u""},
      {len, 0xFFFFFFFF, u""},
      {18, 14, u"AB"},  // runs to the image's end without a NUL
      {17, 14, u"A"},
      {0, 0, u""},
  };
  for (const auto& c : cases) {
    Utf16Text text;
    test::AppendPoolString(&text, image.data(), c.image_len, c.offset);
    EXPECT_EQ(Units(text), c.text)
        << "length " << c.image_len << ", offset " << c.offset;
  }
  Utf16Text none;
  test::AppendPoolString(&none, nullptr, 0, 0);
  test::AppendPoolString(&none, nullptr, 100, 2);
  EXPECT_EQ(none.size(), 0u);
}

// The NUL is looked for several units at a time: strings of every length
// around those blocks, at even and odd offsets, with units that hold a zero
// byte but are not 0, ending at a NUL or at the image's end.
TEST(Utf16TextTest, PoolStringEndsAtItsFirstNulUnitAtEveryLength) {
  const std::uint16_t kNonZero[] = {0x0100, 0x0001, 0xFF00, 0x00FF, 0x8000, u'a'};
  for (std::size_t length = 0; length <= 40; ++length) {
    for (const std::uint32_t offset : {0u, 1u, 6u, 7u}) {
      for (const bool nul : {true, false}) {
        std::u16string expected;
        std::vector<unsigned char> image(offset, 0xEE);
        for (std::size_t i = 0; i < length; ++i) {
          const std::uint16_t unit = kNonZero[(i * 5 + offset) % 6];
          expected.push_back(static_cast<char16_t>(unit));
          image.push_back(static_cast<unsigned char>(unit));
          image.push_back(static_cast<unsigned char>(unit >> 8));
        }
        if (nul) image.insert(image.end(), {0, 0, 'x', 0, 0, 0});
        Utf16Text text;
        test::AppendPoolString(&text, image.data(), static_cast<std::uint32_t>(image.size()), offset);
        EXPECT_EQ(Units(text), expected)
            << "length " << length << ", offset " << offset << (nul ? ", NUL" : ", no NUL");
      }
    }
  }
}

// Pool strings are copied a chunk at a time, and the room can run out
// inside one: wherever the end of the room falls in a string (one that ends
// at its NUL, one that runs to the image's end), the text drained into a
// sink and the text held as the buffer grows are the strings unchanged.
TEST(Utf16TextTest, StringsArriveWholeWhereverTheRoomRunsOut) {
  const std::uint16_t kUnits[] = {0x0100, 0x00FF, u'a', 0xD800, 0x8000};
  std::u16string ended(37, u'\0');
  std::u16string to_end(23, u'\0');
  for (std::size_t i = 0; i < ended.size(); ++i) ended[i] = kUnits[i % 5];
  for (std::size_t i = 0; i < to_end.size(); ++i) to_end[i] = kUnits[(i + 2) % 5];
  std::vector<unsigned char> image;
  for (const std::u16string* text : {&ended, &to_end}) {
    for (const char16_t unit : *text) {
      image.push_back(static_cast<unsigned char>(unit));
      image.push_back(static_cast<unsigned char>(unit >> 8));
    }
    if (text == &ended) image.insert(image.end(), {0, 0});
  }
  image.push_back('x');  // half a unit at the image's end
  const std::uint32_t len = static_cast<std::uint32_t>(image.size());
  const std::uint32_t to_end_offset = 2 * static_cast<std::uint32_t>(ended.size() + 1);

  const auto append_until = [&](Utf16Text* text, std::u16string* expected,
                                std::size_t units) {
    while (expected->size() < units) {
      test::AppendPoolString(text, image.data(), len, 0);
      test::AppendUnit(text, u'|');
      test::AppendPoolString(text, image.data(), len, to_end_offset);
      test::AppendUnit(text, u'|');
      *expected += ended + u'|' + to_end + u'|';
    }
  };

  // Every unit position of the two strings and their marks comes to lie at
  // the end of the room as the padding grows: for a sink, the strings run
  // from below the end of the room (kBlockBytes and a chunk or two short
  // of kDrainBytes) to past kDrainBytes, after padding that the sink only
  // counts; held, they make the buffer grow from its first size several
  // times.
  const std::size_t period = ended.size() + to_end.size() + 2;
  const std::size_t padding = Utf16Text::kDrainBytes / 2 - Utf16Text::kBlockBytes / 2 - 64;
  for (std::size_t pad = 0; pad < period; ++pad) {
    TailSink sink(2 * (padding + pad));
    Utf16Text drained(&sink);
    test::Append(&drained, std::u16string(padding + pad, u'.'));
    std::u16string expected;
    append_until(&drained, &expected, Utf16Text::kDrainBytes / 2 - padding + 4 * period);
    drained.Drain();
    EXPECT_EQ(sink.skipped(), 2 * (padding + pad));
    EXPECT_TRUE(HoldUnits(sink.tail().data(), sink.tail().size(), expected))
        << "padding " << pad;

    Utf16Text held;
    expected.assign(pad, u'.');
    test::Append(&held, expected);
    append_until(&held, &expected, 16 * 1024);
    EXPECT_TRUE(HoldUnits(held.data(), held.size(), expected)) << "padding " << pad;
  }
}

// Keeps what is put into it, and the address and size of every piece.
class PieceSink final : public ByteSink {
 public:
  struct Piece {
    std::uintptr_t address;
    std::size_t n;
  };
  void Put(const unsigned char* bytes, std::size_t n) override {
    bytes_.insert(bytes_.end(), bytes, bytes + n);
    pieces_.push_back({reinterpret_cast<std::uintptr_t>(bytes), n});
  }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  const std::vector<Piece>& pieces() const { return pieces_; }

 private:
  std::vector<unsigned char> bytes_;
  std::vector<Piece> pieces_;
};

TEST(Utf16TextTest, DrainsIntoTheSinkInOrderAndStaysSmall) {
  // A string longer than one block reaches the sink in pieces, between
  // text that was buffered before it and text that follows; every piece
  // before Drain's is whole pages from the start of a page.
  std::u16string big(Utf16Text::kDrainBytes, u'\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<char16_t>(u'a' + i % 26);
  }
  std::vector<unsigned char> image(2 * big.size() + 2, 0);
  std::memcpy(image.data(), big.data(), 2 * big.size());

  PieceSink sink;
  Utf16Text drained(&sink);
  Utf16Text held;
  std::size_t most = 0;
  for (int round = 0; round < 3; ++round) {
    for (Utf16Text* text : {&drained, &held}) {
      for (int i = 0; i < 40000; ++i) {
        test::Append(text, u"line:");
        test::AppendDecimal(text, i);
        test::AppendUnit(text, u'\n');
        most = std::max(most, drained.size());
      }
      test::AppendPoolString(text, image.data(),
                             static_cast<std::uint32_t>(image.size()), 0);
      test::AppendUnit(text, u'|');
    }
  }
  drained.Drain();
  EXPECT_EQ(drained.size(), 0u);
  EXPECT_LT(most, Utf16Text::kDrainBytes);
  ASSERT_GT(held.size(), 4 * Utf16Text::kDrainBytes);
  EXPECT_TRUE(sink.bytes() == std::vector<unsigned char>(
                                  held.data(), held.data() + held.size()));
  ASSERT_GT(sink.pieces().size(), 4u);
  for (std::size_t i = 0; i < sink.pieces().size(); ++i) {
    const PieceSink::Piece& piece = sink.pieces()[i];
    EXPECT_EQ(piece.address % Utf16Text::kDrainAlignment, 0u) << "piece " << i;
    if (i + 1 < sink.pieces().size()) {
      EXPECT_EQ(piece.n % Utf16Text::kDrainAlignment, 0u) << "piece " << i;
    }
  }
}

}  // namespace
}  // namespace mybook
