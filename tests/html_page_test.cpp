// booktool html: the page of the sample book holds every sentence as a row
// of its section; a hostile book's markup, unpaired surrogates, control
// characters and bad offsets all arrive as visible text; output files are
// replaced only by a finished page.
#include "content/html_page.h"
#include "content/shown_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "testing/memory_sink.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/environment.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

using test::ReadFileBytes;
using test::Tool;
using test::ToolRun;
using test::WriteFileBytes;

const std::string kSample = MYBOOK_SAMPLE_JSON;
const std::string kHostile =
    std::string(MYBOOK_TOOL_TESTDATA) + "/hostile_book.json";

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++n;
  }
  return n;
}

std::string Between(const std::string& text, const std::string& from,
                    const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return "(missing " + from + ")";
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start + from.size(), end - start - from.size());
}

class HtmlPageTest : public ::testing::Test {
 protected:
  std::string Build(const std::string& json, const std::string& name) {
    const ToolRun run = Tool({"build", json, "-o", dir_.File(name)});
    EXPECT_EQ(run.status, 0) << run.err;
    return dir_.File(name);
  }

  test::ScratchDir dir_;
};

TEST_F(HtmlPageTest, SamplePageHoldsEverySentenceInItsSection) {
  const std::string book = Build(kSample, "sample.dat");
  const ToolRun run = Tool({"html", book});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& page = run.out;

  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" "
                      "content=\"default-src 'none'; style-src 'unsafe-inline'"),
            std::string::npos);
  EXPECT_EQ(Count(page, "<script"), 0u);
  EXPECT_EQ(Count(page, "src="), 0u) << "the page loads nothing";
  EXPECT_EQ(Between(page, "<title>", "</title>"), "Book One");

  // The sample: lesson 1 has 1 key sentence, a dialog of 2, 1 free dialog
  // sentence and an article of one paragraph of 2; lesson 2 has 2 key
  // sentences and nothing else.
  EXPECT_EQ(Count(page, "<tr class=\"sentence\">"), 8u);
  EXPECT_EQ(Count(page, "<section class=\"lesson\""), 2u);
  EXPECT_EQ(Count(page, "<section class=\"dialog\""), 1u);
  EXPECT_EQ(Count(page, "<tbody class=\"paragraph\">"), 1u);
  EXPECT_NE(page.find("<a href=\"#lesson-2\"><span lang=\"en\">At school</span> "
                      "<span lang=\"zh-CN\">在学校</span></a>"),
            std::string::npos);
  const std::string lesson2 = page.substr(page.find("id=\"lesson-2\""));
  EXPECT_NE(lesson2.find("No dialogs."), std::string::npos);
  EXPECT_NE(lesson2.find("No free dialog."), std::string::npos);
  EXPECT_NE(lesson2.find("No articles."), std::string::npos);

  // A row: id, role, English, Chinese, part English, wave file, grammar.
  EXPECT_NE(page.find("<tr class=\"sentence\"><td class=\"id\">201</td>"
                      "<td class=\"role\">A</td>"
                      "<td class=\"en\" lang=\"en\">Hello!</td>"
                      "<td class=\"cn\" lang=\"zh-CN\">你好！</td>"
                      "<td class=\"part\" lang=\"en\"></td>"
                      "<td class=\"wave\">d201.wav</td>"
                      "<td class=\"asr\"><details><summary>grammar</summary>hello"
                      "</details></td></tr>"),
            std::string::npos);

  // The encrypted book and the book on stdin give the same page.
  test::SetEnvironment("MYBOOK_PASSWORD", "secret");
  ASSERT_EQ(Tool({"encrypt", book, "-o", dir_.File("sample.enc")}).status, 0);
  const ToolRun encrypted = Tool({"html", "-e", dir_.File("sample.enc")});
  test::RemoveEnvironment("MYBOOK_PASSWORD");
  EXPECT_EQ(encrypted.status, 0) << encrypted.err;
  EXPECT_EQ(encrypted.out, page);
  const std::vector<unsigned char> bytes = ReadFileBytes(book);
  const ToolRun piped = Tool({"html", "-"}, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, page);
  std::remove(dir_.File("sample.enc").c_str());

  // -o writes the same page; a page that cannot be written leaves nothing.
  ASSERT_EQ(Tool({"html", book, "-o", dir_.File("sample.html")}).status, 0);
  const std::vector<unsigned char> file = ReadFileBytes(dir_.File("sample.html"));
  EXPECT_EQ(std::string(file.begin(), file.end()), page);
  EXPECT_EQ(Tool({"html", book, "-o", dir_.File("no/such/dir.html")}).status, 1);
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"sample.dat", "sample.html"}));
}

TEST_F(HtmlPageTest, HostileTextArrivesAsText) {
  CMyBook book;
  ASSERT_TRUE(book.Load(test::P(test::Path16(Build(kHostile, "hostile.dat"))),
                        0, nullptr));
  MyBookULong length = 0;
  const unsigned char* image = book.GetBaseAddrForFriend(&length);
  // One offset past the image, one whose string runs into its end.
  tagSentenceBinary& first = book.GetBookForFriend()->Lessons[0].KeySentences[0];
  first.English.Offset = 0xFFFFFFF0u;
  first.WaveFileName.Offset = length - 1;
  std::vector<unsigned char> bytes;
  MemorySink out(&bytes);
  content::WriteHtmlPage(*book.GetBook(), image, length, &out);
  const std::string page(bytes.begin(), bytes.end());

  EXPECT_EQ(Count(page, "<script"), 0u);
  EXPECT_EQ(Count(page, "<img"), 0u);
  EXPECT_EQ(Count(page, "<svg"), 0u);
  EXPECT_EQ(Count(page, "<style>"), 1u) << "the page's own style only";
  EXPECT_EQ(Count(page, "<b>"), 0u);
  EXPECT_EQ(Count(page, "&lt;script&gt;document.title=&#39;pwned&#39;&lt;/script&gt;"),
            // title, h1, English, Chinese and the grammar
            5u);
  EXPECT_EQ(Between(page, "<title>", "</title>"),
            "&lt;/title&gt;&lt;script&gt;document.title=&#39;pwned&#39;"
            "&lt;/script&gt;");
  EXPECT_NE(page.find("&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;"), std::string::npos);
  EXPECT_NE(page.find("&quot;&gt;&lt;svg onload=&quot;"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; &#39;single&#39;"),
            std::string::npos);
  EXPECT_NE(page.find("&amp;amp; is not an ampersand"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"role\">&lt;</td>"), std::string::npos);

  // Units that cannot be seen for what they are show as marked escapes.
  const std::string esc = "<span class=\"esc\">";
  EXPECT_NE(page.find("<td class=\"part\" lang=\"en\">" + esc + "\\uD800</span>A</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"role\">" + esc + "\\uDC00</span></td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"cn\" lang=\"zh-CN\">" + esc + "\\uDC00</span></td>"),
            std::string::npos);
  EXPECT_NE(page.find("bell" + esc + "\\u0007</span> escape" + esc + "\\u001B</span>[2J"),
            std::string::npos);
  EXPECT_NE(page.find("a" + esc + "\\u202E</span>wav.exe"), std::string::npos);

  // Bad offsets are marked, never dropped.
  EXPECT_NE(page.find("<td class=\"en\" lang=\"en\"><span class=\"bad\">offset "
                      "4294967280 lies outside the image (" +
                      std::to_string(length) + " bytes)</span></td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"wave\"><span class=\"bad\"> (no NUL before the "
                      "image ends)</span></td>"),
            std::string::npos);

  // An empty paragraph keeps its place.
  EXPECT_NE(page.find("Paragraph 2 (no sentences)"), std::string::npos);
  EXPECT_EQ(Count(page, "<tr class=\"sentence\">"), 4u);
}

// A sentence's text however its characters, pairs and lone halves of pairs
// meet: each comes out by itself, whatever stands before and after it.
TEST(HtmlPageTextTest, EveryCharacterComesOutByItsOwnRule) {
  const std::string esc = "<span class=\"esc\">";
  const struct {
    std::u16string units;
    std::string shown;
  } kCases[] = {
      {u"plain text", "plain text"},
      {u"tab\tand\nline", "tab\tand\nline"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
      {u"\U0001F600\U0001F600", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {u"\xD83Dx", esc + "\\uD83D</span>x"},
      {std::u16string{0xDE00, 0xD83D}, esc + "\\uDE00</span>" + esc + "\\uD83D</span>"},
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, esc + "\\uD83D</span>\xF0\x9F\x98\x80"},
      {std::u16string{'e', 0xD83D}, "e" + esc + "\\uD83D</span>"},
      {u"\u4E2D&\u0085\uFFFF\u00E9<", "\xE4\xB8\xAD&amp;" + esc + "\\u0085</span>" + esc +
                                            "\\uFFFF</span>\xC3\xA9&lt;"},
      {u"\u202Dx\u2069", esc + "\\u202D</span>x" + esc + "\\u2069</span>"},
      // Every direction mark, and the invisible format characters and
      // separators, show as what they are.
      {u"a\u200Eb\u200Fc\u061Cd", "a" + esc + "\\u200E</span>b" + esc + "\\u200F</span>c" +
                                        esc + "\\u061C</span>d"},
      {u"\uFEFFzero\u200Bwidth\u2028line\u2029para\u2060",
       esc + "\\uFEFF</span>zero" + esc + "\\u200B</span>width" + esc + "\\u2028</span>line" +
           esc + "\\u2029</span>para" + esc + "\\u2060</span>"},
      // Joiners stay inside a word, and show anywhere else.
      {u"\U0001F469\u200D\U0001F4BB \u0915\u094D\u200C\u0937",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB \xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7"},
      {u"\u200Dx \u200C y\u200D", esc + "\\u200D</span>x " + esc + "\\u200C</span> y" + esc +
                                      "\\u200D</span>"},
  };
  for (const auto& c : kCases) {
    // The image: an empty string at 0 for the other fields, the text at 2.
    std::vector<unsigned char> image(2, 0);
    for (const char16_t u : c.units) {
      image.push_back(static_cast<unsigned char>(u & 0xFF));
      image.push_back(static_cast<unsigned char>(u >> 8));
    }
    image.insert(image.end(), {0, 0});
    tagBookInfo book;
    book.Lessons.resize(1);
    book.Lessons[0].KeySentences.resize(1);
    book.Lessons[0].KeySentences[0].English.Offset = 2;
    std::vector<unsigned char> bytes;
    MemorySink out(&bytes);
    content::WriteHtmlPage(book, image.data(), static_cast<std::uint32_t>(image.size()),
                            &out);
    const std::string page(bytes.begin(), bytes.end());
    EXPECT_EQ(Between(page, "<td class=\"en\" lang=\"en\">", "</td>"), c.shown)
        << "case " << (&c - kCases);
  }
}

// The editor's page shows a text by the pieces content/shown_text.h cuts
// it into, by the same rule as this page: a table of what each becomes.
TEST(ShownPieces, EscapeWhatThePageEscapes) {
  using content::ShownPiece;
  struct Case {
    std::u16string units;
    std::vector<ShownPiece> pieces;
  };
  const Case cases[] = {
      {u"", {}},
      {u"<b>Hi</b> & \"you\"", {{false, "<b>Hi</b> & \"you\""}}},  // markup is text
      {u"a\u200Bb", {{false, "a"}, {true, "\\u200B"}, {false, "b"}}},
      {u"\u202Eevil", {{true, "\\u202E"}, {false, "evil"}}},
      {std::u16string(u"x\xD800y"), {{false, "x"}, {true, "\\uD800"}, {false, "y"}}},
      {std::u16string(u"\xDC00"), {{true, "\\uDC00"}}},
      {u"\U0001F600!", {{false, "\xF0\x9F\x98\x80!"}}},                  // a pair is one character
      {u"\U0001F468\u200D\U0001F469", {{false, "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"}}},
      {u"\u200Dword", {{true, "\\u200D"}, {false, "word"}}},            // a joiner outside a word
      {u"tab\tand\nline", {{false, "tab\tand\nline"}}},
      {u"bell\u0007", {{false, "bell"}, {true, "\\u0007"}}},
  };
  for (const Case& c : cases) {
    const std::vector<ShownPiece> pieces = content::ShownPieces(c.units);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << content::QuotedText(c.units);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].escape, c.pieces[i].escape) << content::QuotedText(c.units) << " " << i;
      EXPECT_EQ(pieces[i].text, c.pieces[i].text) << content::QuotedText(c.units) << " " << i;
    }
  }
}

}  // namespace
}  // namespace mybook
