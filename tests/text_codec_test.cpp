// The tool's text codec on its own: UTF-16 to UTF-8 and JSON with unpaired
// surrogates kept, the escapes that keep a terminal safe, the quoted form,
// the streamed shower against the whole-text one, and Aux2's hex.
#include "content/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mybook {
namespace {

using content::Controls;
using content::Json;

struct TextCase {
  const char* name;
  std::u16string units;
  const char* utf8;        // AppendUtf8's, unpaired surrogates as U+FFFD
  bool valid;              // AppendUtf8's result
  const char* shown;       // ShowText as it is
  const char* escaped;     // ShowText for a terminal
  const char* quoted;      // QuotedText
};

const TextCase kTexts[] = {
    {"empty", u"", "", true, "", "", "\"\""},
    {"ASCII", u"Red.", "Red.", true, "Red.", "Red.", "\"Red.\""},
    {"Chinese", u"红色", "红色", true, "红色", "红色", "\"红色\""},
    {"a pair", u"\xD83D\xDE00", "😀", true, "😀", "😀", "\"😀\""},
    {"a lone high surrogate", u"a\xD800", "a\xEF\xBF\xBD", false, "a\\uD800", "a\\uD800",
     "\"a\\uD800\""},
    {"a lone low surrogate", u"\xDC00z", "\xEF\xBF\xBDz", false, "\\uDC00z", "\\uDC00z",
     "\"\\uDC00z\""},
    {"a pair the wrong way round", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", false,
     "\\uDE00\\uD83D", "\\uDE00\\uD83D", "\"\\uDE00\\uD83D\""},
    {"C0 controls", u"a\x1B[2Jb\r", "a\x1B[2Jb\r", true, "a\x1B[2Jb\r",
     "a\\u001B[2Jb\\u000D", "\"a\\u001B[2Jb\\u000D\""},
    {"DEL and a C1 control", u"\x7F\x85", "\x7F\xC2\x85", true, "\x7F\xC2\x85",
     "\\u007F\\u0085", "\"\\u007F\\u0085\""},
    {"tab and line feed", u"a\tb\nc", "a\tb\nc", true, "a\tb\nc", "a\\u0009b\\u000Ac",
     "\"a\\tb\\nc\""},
    {"quote and backslash", u"\"\\", "\"\\", true, "\"\\", "\"\\", "\"\\\"\\\\\""},
    {"a bidi override and a zero width space", u"\x202E\x200B", "\xE2\x80\xAE\xE2\x80\x8B",
     true, "\xE2\x80\xAE\xE2\x80\x8B", "\xE2\x80\xAE\xE2\x80\x8B", "\"\\u202E\\u200B\""},
    {"the joiners", u"\x200C\x200D", "\xE2\x80\x8C\xE2\x80\x8D", true,
     "\xE2\x80\x8C\xE2\x80\x8D", "\xE2\x80\x8C\xE2\x80\x8D",
     "\"\xE2\x80\x8C\xE2\x80\x8D\""},
};

TEST(TextCodecTest, EachFormOfAText) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    std::string utf8;
    EXPECT_EQ(content::AppendUtf8(c.units, &utf8), c.valid);
    EXPECT_EQ(utf8, c.utf8);
    EXPECT_EQ(content::ShowText(c.units), c.shown);
    EXPECT_EQ(content::ShowText(c.units, Controls::kEscaped), c.escaped);
    EXPECT_EQ(content::QuotedText(c.units), c.quoted);
    // JSON keeps every unit: a string when the text is valid, else its units.
    const Json json = content::TextToJson(c.units);
    if (c.valid) {
      EXPECT_EQ(json, Json(c.utf8));
    } else {
      EXPECT_EQ(json, Json(std::vector<unsigned>(c.units.begin(), c.units.end())));
    }
  }
}

TEST(TextCodecTest, KeptUnitsAndUtf8ControlsOnATerminal) {
  std::string out;
  content::AppendShown(u"a\nb\x1B", Controls::kEscaped, &out, u"\n");
  EXPECT_EQ(out, "a\nb\\u001B");
  // UTF-8 text as it reaches a terminal: C0, DEL and C1 escaped, line feed
  // and tab kept, other characters untouched.
  EXPECT_EQ(content::EscapeControls("a\tb\n\x1B\x7F\xC2\x9B\xC3\xA9"),
            "a\tb\n\\u001B\\u007F\\u009B\xC3\xA9");
}

// The streamed form gives the whole text's, wherever the bytes are split:
// between the bytes of a unit, between the units of a pair, and with a lone
// high surrogate or an odd byte at the end.
TEST(TextCodecTest, StreamedTextIsTheWholeTextAtEverySplit) {
  const std::u16string units = u"a\xD83D\xDE00\x1B\xD800";
  std::vector<unsigned char> bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<unsigned char>(u & 0xFF));
    bytes.push_back(static_cast<unsigned char>(u >> 8));
  }
  bytes.push_back('b');  // a last odd byte: the unit 'b'
  std::string whole;
  content::AppendShown(units + u"b", Controls::kEscaped, &whole);
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    SCOPED_TRACE(split);
    content::Utf16LeShower shower(Controls::kEscaped, u"");
    std::string out;
    shower.Feed(bytes.data(), split, &out);
    shower.Feed(bytes.data() + split, bytes.size() - split, &out);
    shower.Finish(&out);
    EXPECT_EQ(out, whole);
  }
}

TEST(TextCodecTest, HexTextShowsAll64Bits) {
  EXPECT_EQ(content::HexText(0), "0x0000000000000000");
  EXPECT_EQ(content::HexText(0x8000000000000001ull), "0x8000000000000001");
  EXPECT_EQ(content::HexText(~0ull), "0xffffffffffffffff");
}

}  // namespace
}  // namespace mybook
