// The page is written in one pass over the tree, through a buffer that
// reaches the stream in large blocks. Element ids come from positions
// (lesson-2-dialog-1), because a book's own ids may repeat.
#include "content/html_page.h"

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <utf8.h>

#include "content/book_info.h"
#include "content/image_strings.h"
#include "content/shown_text.h"
#include "content/text_codec.h"
#include "image/record_fields.h"
#include "image/sentence_walk.h"

namespace mybook::content {

namespace {

// Chinese takes a Chinese font of each desktop (PingFang or Hiragino on
// macOS, Microsoft YaHei on Windows, Noto Sans CJK, Source Han Sans or
// WenQuanYi on Linux), first for text marked zh, so that it is drawn with
// Simplified Chinese shapes rather than whatever a Latin font falls back to.
constexpr char kStyle[] = R"css(
:root { color-scheme: light;
  --cjk: "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", "Noto Sans CJK SC",
         "Source Han Sans SC", "WenQuanYi Micro Hei", "Droid Sans Fallback"; }
body { font: 15px/1.45 system-ui, -apple-system, "Segoe UI", "Noto Sans", var(--cjk), sans-serif;
       color: #15171a; background: #fff; margin: 0 auto; max-width: 90rem;
       padding: 1rem 1.5rem 3rem; }
h1 { font-size: 1.7rem; margin: .5rem 0; }
h2 { font-size: 1.35rem; border-bottom: 2px solid #3d5a80; padding-bottom: .2rem;
     margin-top: 2.5rem; }
h3 { font-size: 1.1rem; margin: 1.4rem 0 .4rem; color: #3d5a80; }
h4 { font-size: 1rem; margin: 1rem 0 .3rem; }
.rid, .count { color: #5c6670; font-weight: normal; font-size: .85em; }
ul.fields { display: flex; flex-wrap: wrap; gap: .1rem 1.4rem; margin: .3rem 0 .8rem;
            padding: 0; list-style: none; }
ul.fields .name { color: #5c6670; margin-right: .4rem; }
nav ol { columns: 2 24rem; padding-left: 2.2rem; }
nav li { break-inside: avoid; }
a { color: #1d4f91; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; margin: .3rem 0 1rem; }
th, td { border: 1px solid #c9d1da; padding: .25rem .4rem; text-align: left;
         vertical-align: top; overflow-wrap: anywhere; white-space: pre-wrap; }
thead th { background: #e8eef5; font-weight: 600; }
)css";

// After the widths of the sentence tables' columns.
constexpr char kStyleRest[] = R"css(tbody.paragraph { border-top: 3px solid #3d5a80; }
tr.para th { background: #f4f6f8; font-weight: normal; font-style: italic; }
td.cn { font-size: 1.05em; }
:lang(zh) { font-family: var(--cjk), sans-serif; }
details summary { cursor: pointer; color: #5c6670; }
.esc { font-family: ui-monospace, monospace; font-size: .9em; color: #a0001c;
       background: #fde8ec; border-radius: 2px; padding: 0 1px; }
.bad { color: #a0001c; font-style: italic; }
.none { color: #5c6670; font-style: italic; margin: .2rem 0 .8rem; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  nav { break-after: page; }
  section.lesson { break-before: page; }
  tr { break-inside: avoid; }
  thead { display: table-header-group; }
  a { color: inherit; text-decoration: none; }
  thead th, tr.para th { background: none; }
}
)css";

// Scripts, plugins, frames, fonts and images are all refused; only the
// page's own style applies.
constexpr char kPolicy[] =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; "
    "form-action 'none'";

// The fields each section's heading names, which the page writes by hand;
// the field list gives every other field's place.
template <class Record, std::size_t N>
constexpr bool HeadingIs(const char* const (&names)[N]) {
  return FieldsShownAre<show::Page, Record, show::Page::kHeading>(names);
}
// The four arrays are read only by the assertion below. It compares them with the field list and
// cannot see the markup that WriteHtmlPage, Lesson and Article write, so a changed heading needs
// its array changed too.
constexpr const char* kBookHeading[] = {"BookName"};
constexpr const char* kLessonHeading[] = {"LessonEn", "LessonCn"};
constexpr const char* kDialogHeading[] = {"DialogId"};
constexpr const char* kArticleHeading[] = {"ReadingArticleId",
                                           "ReadingTitleEn"};
static_assert(HeadingIs<tagBookInfo>(kBookHeading) &&
                  HeadingIs<tagLessonInfo>(kLessonHeading) &&
                  HeadingIs<tagDialogInfo>(kDialogHeading) &&
                  HeadingIs<tagReadingArticleInfo>(kArticleHeading),
              "a section's heading names the fields the list gives it");

// ---- The sentence tables' columns, from the field list --------------------

using S = tagSentenceBinary;

template <std::size_t I>
constexpr show::Column kColumnOf = Shown<show::Column, S, I>();

// The argument is a compile-time constant passed as an object: its type carries the index, so the
// index can serve as a template argument.
constexpr auto kColumnPlace = [](auto i) {
  return kColumnOf<decltype(i)::value>.place;
};
// index[J] is the field shown in column J, and count is the number of columns. The tables' widths,
// heads, cell classes and cells all follow this one order, so they cannot get out of step.
constexpr auto kColumnOrder = OrderBy<S>(kColumnPlace);
static_assert(PlacesRunFromOne<S>(kColumnPlace),
              "the sentence columns have the places 1, 2, ... once each");
constexpr std::size_t kColumnCount = kColumnOrder.count;

// A pack is needed here rather than a loop, because kColumnOf takes its index as a template
// argument.
template <std::size_t... J>
constexpr std::array<show::Column, sizeof...(J)> ColumnsInOrder(
    std::index_sequence<J...>) {
  return {kColumnOf<kColumnOrder.index[J]>...};
}
constexpr std::array<show::Column, kColumnCount> kColumns =
    ColumnsInOrder(std::make_index_sequence<kColumnCount>());

// Markup::Add reads through these three pointers without a test, so a null one has to stop the
// build here. A null lang or folded is allowed, and is tested where it is used.
constexpr bool ColumnsAreNamed() {
  for (const show::Column& c : kColumns) {
    if (c.head == nullptr || c.css_class == nullptr || c.width == nullptr) {
      return false;
    }
  }
  return true;
}
static_assert(ColumnsAreNamed(), "a column has a head, a class and a width");

// Markup made at compile time: a fixed room, checked to hold it.
struct Markup {
  // Starts as all zeros, and Add leaves the last char alone, so size is at most 1023 and the text
  // stays NUL-terminated.
  char text[1024] = {};
  std::size_t size = 0;
  // Goes false at the first character that finds no room and never returns to true, so one look
  // after the last Add is enough.
  bool fits = true;

  constexpr Markup& Add(const char* s) {
    for (; *s != 0; ++s) {
      if (size + 1 < sizeof text) text[size++] = *s;
      else fits = false;
    }
    return *this;
  }
  // The digits come out lowest first and are then added in reverse: 12 is stored as '2', '1' and
  // written as 12. The do-while makes 0 come out as one digit, and 20 places hold the largest
  // 64-bit number.
  constexpr Markup& Add(std::size_t n) {
    char digits[20] = {};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count > 0) {
      const char one[2] = {digits[--count], 0};
      Add(one);
    }
    return *this;
  }
  constexpr std::string_view View() const { return {text, size}; }
};

// Columns of one width share a rule.
constexpr Markup ColumnStyle() {
  Markup m;
  for (std::size_t j = 0; j < kColumnCount; ++j) {
    m.Add("col.").Add(kColumns[j].css_class);
    // Only neighbours are joined. Classes a, b, c with widths 4%, 4%, 10% give "col.a, col.b {
    // width: 4%; }" and then "col.c { width: 10%; }"; equal widths further apart get rules of
    // their own. The test for a next column comes first, so the last column closes its rule and
    // nothing is read past the array.
    if (j + 1 < kColumnCount && SameText(kColumns[j].width, kColumns[j + 1].width)) {
      m.Add(", ");
      continue;
    }
    m.Add(" { width: ").Add(kColumns[j].width).Add("; }\n");
  }
  return m;
}

// The col elements carry the classes that ColumnStyle gives widths to. With the fixed table layout
// in kStyle those widths decide the columns, so the tables of all lessons line up whatever their
// texts.
constexpr Markup SentenceHead() {
  Markup m;
  m.Add("<colgroup>");
  for (const show::Column& c : kColumns) m.Add("<col class=\"").Add(c.css_class).Add("\">");
  m.Add("</colgroup><thead><tr>");
  for (const show::Column& c : kColumns) m.Add("<th>").Add(c.head).Add("</th>");
  return m.Add("</tr></thead>");
}

// What comes before the cell of column j of a sentence's row.
constexpr Markup BeforeCell(std::size_t j) {
  Markup m;
  // Each cell closes the one before it, and the first opens the row instead. The last cell and the
  // row stay open until Sentence closes them.
  m.Add(j == 0 ? "<tr class=\"sentence\">" : "</td>");
  m.Add("<td class=\"").Add(kColumns[j].css_class).Add("\"");
  // Besides naming the language, the attribute is what the :lang(zh) rule in kStyleRest goes by
  // when it picks the Chinese fonts.
  if (kColumns[j].lang != nullptr) m.Add(" lang=\"").Add(kColumns[j].lang).Add("\"");
  return m.Add(">");
}

template <std::size_t... J>
constexpr std::array<Markup, sizeof...(J)> BeforeCells(std::index_sequence<J...>) {
  return {BeforeCell(J)...};
}

// Ends inside the heading cell: Article adds the paragraph's number, closes the cell and the row,
// and closes the table body after the sentences.
constexpr Markup ParagraphHead() {
  Markup m;
  return m.Add("<tbody class=\"paragraph\"><tr class=\"para\"><th colspan=\"")
      .Add(kColumnCount)
      .Add("\">Paragraph ");
}

// These are built by the compiler, so writing a row copies finished text and formats only the
// values.
constexpr Markup kColumnStyle = ColumnStyle();
constexpr Markup kSentenceHead = SentenceHead();
constexpr std::array<Markup, kColumnCount> kBeforeCell =
    BeforeCells(std::make_index_sequence<kColumnCount>());
constexpr Markup kParagraphHead = ParagraphHead();
static_assert(kColumnStyle.fits && kSentenceHead.fits && kParagraphHead.fits,
              "the sentence tables' markup fits its room");

constexpr std::size_t kFlushAt = 256 * 1024;

// Collects the page in buffer_ and hands it to the sink in blocks. Raw copies its argument as it
// is, so it may be given only markup and text made here; whatever comes from the book goes through
// Text, PlainText or String, which escape it. Nothing is flushed on destruction, so the owner must
// call Flush after the last write.
class PageWriter {
 public:
  PageWriter(const unsigned char* image, std::uint32_t length, ByteSink* out)
      : length_(length), strings_(image, length), out_(out) {
    // Between calls the buffer holds less than kFlushAt bytes, so a piece of up to 4096 bytes that
    // crosses the mark still fits without a reallocation.
    buffer_.reserve(kFlushAt + 4096);
    // The two predicates are asked once per ASCII character here, and AsIs then needs only a table
    // look-up for each unit of text.
    for (char16_t u = 0; u < kAsciiEnd; ++u) {
      ascii_as_is_[u] = !IsHiddenCharacter(u) && !IsMarkup(u);
    }
  }

  // Hands over whatever has gathered, even less than a block, and starts again with an empty
  // buffer. Raw and Escaped call it when the buffer is full, WriteHtmlPage once at the end.
  void Flush() {
    out_->Put(reinterpret_cast<const unsigned char*>(buffer_.data()),
              buffer_.size());
    buffer_.clear();
  }

  PageWriter& Raw(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() >= kFlushAt) Flush();
    return *this;
  }

  PageWriter& Int(long long n) { return Raw(std::to_string(n)); }

  // Text for the body: hidden characters as marked escapes.
  PageWriter& Text(std::u16string_view units) { return Escaped(units, true); }

  // Text where no markup may go (the page's <title>): escapes unmarked.
  PageWriter& PlainText(std::u16string_view units) {
    return Escaped(units, false);
  }

  // Not const in effect: the finder remembers where long strings stop, so a second look-up of the
  // string just found, as Cell and then String make, does not scan it again.
  ImageStringBytes Find(const StringRef& ref) { return strings_.Find(ref.Offset); }

  // One sentence string, or the mark of an offset outside the image.
  PageWriter& String(const StringRef& ref) {
    const ImageStringBytes s = Find(ref);
    if (!s.inside) {
      // An offset equal to the length already counts as outside: in an image of 100 bytes, offset
      // 100 gives "offset 100 lies outside the image (100 bytes)".
      const std::uint32_t offset = ref.Offset;
      return Raw("<span class=\"bad\">offset ").Int(offset)
          .Raw(" lies outside the image (").Int(length_).Raw(" bytes)</span>");
    }
    // AppendUnits adds to what is there, so the previous string has to be cleared first; its
    // memory is reused.
    units_.clear();
    AppendUnits(s, &units_);
    Text(units_);
    // The text up to the end of the image has been written by now, and the mark follows it, so the
    // reader sees both.
    if (!s.terminated) {
      Raw("<span class=\"bad\"> (no NUL before the image ends)</span>");
    }
    return *this;
  }

 private:
  // Serves as the size of the table and as the end of the characters that UTF-8 writes in one
  // byte.
  static constexpr char16_t kAsciiEnd = 0x80;

  // A unit that is a character written as it is: neither markup, nor
  // hidden, nor a joiner, nor half of a surrogate pair.
  bool AsIs(char16_t u) const {
    // The characters that AppendCharacter replaces as markup are all ASCII, so the table covers
    // them and units beyond it need no markup test.
    if (u < kAsciiEnd) return ascii_as_is_[u];
    return !IsSurrogate(u) && !IsHiddenCharacter(u) && !IsJoiner(u);
  }

  // Runs of units written as they are go out in UTF-8 at once; any other
  // character is written by itself.
  PageWriter& Escaped(std::u16string_view units, bool marked) {
    // For "a<b" the run "a" is copied, "<" is replaced, and the run "b" is copied and ends the
    // loop. A round that does not end the loop moves i past at least one unit, so it cannot stall.
    std::size_t i = 0;
    while (i < units.size()) {
      std::size_t end = i;
      while (end < units.size() && AsIs(units[end])) ++end;
      // The run is empty when the text starts with a special character or two of them stand
      // together; AppendAsIs then returns at once.
      AppendAsIs(units.substr(i, end - i));
      // Has to come before units[end] is read below: a text that ends in a plain run has no unit
      // there.
      if (end == units.size()) break;
      // A pair takes its low half with it.
      const std::size_t length = PairStartsAt(units, end) ? 2 : 1;
      // A joiner that JoinerInWord accepts is part of how the word is written and is kept as it
      // is. Elsewhere it would be invisible, so it goes on to AppendCharacter and shows as an
      // escape.
      if (IsJoiner(units[end]) && JoinerInWord(units, end)) {
        AppendAsIs(units.substr(end, 1));
      } else {
        // Given both halves of a pair, the walk yields one character. Half a pair arrives with
        // paired false, which AppendCharacter turns into an escape.
        ForEachCodePoint(units.substr(end, length), [&](char32_t c, bool paired) {
          AppendCharacter(c, paired, marked);
        });
      }
      i = end + length;
    }
    // The append helpers write to buffer_ directly, not through Raw, so the size is checked here.
    // One text is gathered whole before it can be flushed.
    if (buffer_.size() >= kFlushAt) Flush();
    return *this;
  }

  // REQUIRES: every unit of `units` is AsIs, or a joiner inside a word.
  void AppendAsIs(std::u16string_view units) {
    if (units.empty()) return;
    const std::size_t at = buffer_.size();
    // A unit outside a surrogate pair takes one to three bytes in UTF-8. For "aé" six bytes are
    // made and three are used; the last resize cuts off the rest.
    buffer_.resize(at + 3 * units.size());  // the longest a unit takes
    char* sink = buffer_.data() + at;
    for (const char16_t u : units) {
      if (u < kAsciiEnd) {
        *sink++ = static_cast<char>(u);
      } else {
        // utf8::append throws on a surrogate, which is why the precondition keeps them out.
        sink = utf8::append(u, sink);
      }
    }
    buffer_.resize(static_cast<std::size_t>(sink - buffer_.data()));
  }

  void AppendCharacter(char32_t c, bool paired, bool marked) {
    // The tests are repeated on the whole character, because AsIs turns a surrogate pair away by
    // its halves alone and cannot tell whether the character is hidden. A joiner that gets here
    // stood outside a word.
    if (!paired || IsHiddenCharacter(c) || IsJoiner(c)) {
      if (marked) buffer_.append("<span class=\"esc\">");
      AppendUnitEscape(c, &buffer_);
      if (marked) buffer_.append("</span>");
      return;
    }
    // The replacement is made for the page title too: browsers decode character references there,
    // though tags would show as text.
    switch (c) {
      case '&': buffer_.append("&amp;"); break;
      case '<': buffer_.append("&lt;"); break;
      case '>': buffer_.append("&gt;"); break;
      case '"': buffer_.append("&quot;"); break;
      case '\'': buffer_.append("&#39;"); break;
      default:
        if (c < 0x80) {
          buffer_.push_back(static_cast<char>(c));
        } else {
          utf8::append(c, std::back_inserter(buffer_));
        }
    }
  }

  std::uint32_t length_;
  ImageStringFinder strings_;
  // Not owned; it must outlive the writer.
  ByteSink* out_;
  std::string buffer_;
  std::u16string units_;  // the string being written, reused
  bool ascii_as_is_[kAsciiEnd];
};

// Zero takes the plural: "0 sentences", "1 sentence", "2 sentences".
const char* Plural(std::size_t n, const char* one, const char* many) {
  return n == 1 ? one : many;
}

// The value is written unescaped, so callers may pass only text without markup, such as the
// numbers and sizes they pass now.
void Field(PageWriter& w, const char* name, const std::string& value) {
  w.Raw("<li><span class=\"name\">").Raw(name).Raw("</span>").Raw(value).Raw("</li>");
}

// The fields of a record its field list puts in its section's list, under
// their names; only numbers go there (8-byte ones in hex).
template <class Record, std::size_t... I>
void Items(PageWriter& w, const Record& record, std::index_sequence<I...>) {
  // The index arrives as a type, so it can pick a field at compile time. For fields that are not
  // page items the body is dropped, and the check for a number does not touch them. The fold below
  // runs left to right, so items appear in the order of the field list.
  auto add = [&](auto index) {
    if constexpr (Shown<show::Page, Record, index>().where ==
                  show::Page::kItem) {
      const auto& field = kFieldAt<Record, index>;
      using T = typename std::decay_t<decltype(field)>::Type;
      static_assert(std::is_integral_v<T>, "a page item is a number");
      const T value = record.*field.member;
      Field(w, field.name,
            sizeof(T) == 8 ? HexText(static_cast<std::uint64_t>(value))
                           : std::to_string(value));
    }
  };
  (add(std::integral_constant<std::size_t, I>()), ...);
}

// Writes the entries without the list around them. WriteHtmlPage calls this directly, because it
// adds entries of its own to the same list.
template <class Record>
void Items(PageWriter& w, const Record& record) {
  Items(w, record, std::make_index_sequence<kFieldCount<Record>>());
}

template <class Record, std::size_t... I>
constexpr bool HasItems(std::index_sequence<I...>) {
  // A fold over no fields at all is false, so a record with an empty field list has no items.
  return ((Shown<show::Page, Record, I>().where == show::Page::kItem) || ...);
}

// A section's own list of fields, for a record whose list gives it any.
template <class Record>
void ItemList(PageWriter& w, const Record& record) {
  // Decided at compile time: a record type without items gets no list, rather than an empty one.
  if constexpr (HasItems<Record>(
                    std::make_index_sequence<kFieldCount<Record>>())) {
    w.Raw("<ul class=\"fields\">");
    Items(w, record);
    w.Raw("</ul>\n");
  }
}

// The cell of column j: a number, a role (empty for none) or a string; a
// folded string that is empty shows as an empty cell rather than an empty
// box.
template <std::size_t J>
void Cell(PageWriter& w, const tagSentenceBinary& s) {
  // From the column's position to the field's index; kBeforeCell goes by the first, the field list
  // by the second.
  constexpr std::size_t kIndex = kColumnOrder.index[J];
  w.Raw(kBeforeCell[J].View());
  auto cell = [&](const char*, const auto& value) {
    using T = FieldType<decltype(value)>;
    if constexpr (std::is_same_v<T, StringRef>) {
      if constexpr (kColumnOf<kIndex>.folded != nullptr) {
        const ImageStringBytes text = w.Find(value);
        // An offset outside the image keeps its box although its size is 0, because String writes
        // the mark of the bad offset into it.
        if (!text.inside || text.size != 0) {
          w.Raw("<details><summary>").Raw(kColumnOf<kIndex>.folded)
              .Raw("</summary>").String(value).Raw("</details>");
        }
      } else {
        w.String(value);
      }
    } else if constexpr (std::is_same_v<T, MyBookChar>) {
      // Goes through Text as a string of one unit, so a role that is a markup character, a control
      // character or half a pair is escaped like any other text.
      if (value != 0) w.Text(std::u16string(1, static_cast<char16_t>(value)));
    } else {
      static_assert(std::is_integral_v<T>, "a column shows a number");
      w.Int(value);
    }
  };
  VisitField(s, kFieldAt<tagSentenceBinary, kIndex>, cell);
}

template <std::size_t... J>
void Sentence(PageWriter& w, const tagSentenceBinary& s,
              std::index_sequence<J...>) {
  (Cell<J>(w, s), ...);
  // Closes the last cell as well as the row, since BeforeCell closes only the cells that have
  // another after them.
  w.Raw("</td></tr>\n");
}

void Sentence(PageWriter& w, const tagSentenceBinary& s) {
  Sentence(w, s, std::make_index_sequence<kColumnCount>());
}

void SentenceTable(PageWriter& w, const std::vector<tagSentenceBinary>& list,
                   const char* none) {
  // An empty section gets its note instead of a table with a head and no rows. The note is written
  // as it is, so it must be text of the program, not of the book.
  if (list.empty()) {
    w.Raw("<p class=\"none\">").Raw(none).Raw("</p>\n");
    return;
  }
  w.Raw("<table>").Raw(kSentenceHead.View()).Raw("<tbody>\n");
  for (const tagSentenceBinary& s : list) Sentence(w, s);
  w.Raw("</tbody></table>\n");
}

void Article(PageWriter& w, const std::string& anchor,
             const tagReadingArticleInfo& article, std::size_t number) {
  w.Raw("<section class=\"article\" id=\"").Raw(anchor).Raw("\"><h4>Article ")
      .Int(static_cast<long long>(number)).Raw(": <span lang=\"en\">")
      .Text(TitleText(article.ReadingTitleEn))
      .Raw("</span> <span class=\"rid\">ReadingArticleId ")
      .Int(article.ReadingArticleId).Raw("</span></h4>\n");
  ItemList(w, article);
  if (article.Paragraphs.empty()) {
    w.Raw("<p class=\"none\">No paragraphs.</p></section>\n");
    return;
  }
  // All paragraphs share one table and one head, each in a table body of its own, which the
  // paragraph rule in kStyleRest sets off with a line.
  w.Raw("<table>").Raw(kSentenceHead.View());
  for (std::size_t p = 0; p < article.Paragraphs.size(); ++p) {
    const auto& paragraph = article.Paragraphs[p];
    // A paragraph without sentences still gets its heading row, so the numbers shown stay the
    // positions in the book.
    w.Raw(kParagraphHead.View()).Int(static_cast<long long>(p + 1));
    if (paragraph.empty()) w.Raw(" (no sentences)");
    w.Raw("</th></tr>\n");
    for (const tagSentenceBinary& s : paragraph) Sentence(w, s);
    w.Raw("</tbody>\n");
  }
  w.Raw("</table></section>\n");
}

void Lesson(PageWriter& w, const tagLessonInfo& lesson, std::size_t number) {
  // Must match the links that WriteHtmlPage puts in the contents. The ids inside the lesson are
  // built on it: the first article of lesson 2 is lesson-2-article-1.
  const std::string anchor = "lesson-" + std::to_string(number);
  w.Raw("<section class=\"lesson\" id=\"").Raw(anchor).Raw("\"><h2>Lesson ")
      .Int(static_cast<long long>(number)).Raw(": <span lang=\"en\">")
      .Text(TitleText(lesson.LessonEn)).Raw("</span> <span lang=\"zh-CN\">")
      .Text(TitleText(lesson.LessonCn)).Raw("</span></h2>\n");
  ItemList(w, lesson);

  w.Raw("<h3>Key sentences <span lang=\"zh-CN\">重点句子</span></h3>\n");
  SentenceTable(w, lesson.KeySentences, "No key sentences.");

  w.Raw("<h3>Dialog practice <span lang=\"zh-CN\">对话练习</span></h3>\n");
  // The loop below does nothing for an empty list, so the note stands alone.
  if (lesson.Dialogs.empty()) w.Raw("<p class=\"none\">No dialogs.</p>\n");
  for (std::size_t d = 0; d < lesson.Dialogs.size(); ++d) {
    const tagDialogInfo& dialog = lesson.Dialogs[d];
    w.Raw("<section class=\"dialog\" id=\"").Raw(anchor).Raw("-dialog-")
        .Int(static_cast<long long>(d + 1)).Raw("\"><h4>Dialog ")
        .Int(static_cast<long long>(d + 1)).Raw(" <span class=\"rid\">DialogId ")
        .Int(dialog.DialogId).Raw("</span></h4>\n");
    ItemList(w, dialog);
    SentenceTable(w, dialog.Sentences, "No sentences.");
    w.Raw("</section>\n");
  }

  w.Raw("<h3>Free dialog <span lang=\"zh-CN\">自由对话</span></h3>\n");
  SentenceTable(w, lesson.FreeDialog, "No free dialog.");

  w.Raw("<h3>Reading comprehension <span lang=\"zh-CN\">阅读理解</span></h3>\n");
  if (lesson.ReadingArticles.empty()) w.Raw("<p class=\"none\">No articles.</p>\n");
  for (std::size_t a = 0; a < lesson.ReadingArticles.size(); ++a) {
    Article(w, anchor + "-article-" + std::to_string(a + 1),
            lesson.ReadingArticles[a], a + 1);
  }
  w.Raw("</section>\n");
}

}  // namespace

void WriteHtmlPage(const tagBookInfo& book, const unsigned char* image,
                   std::uint32_t length, ByteSink* out) {
  PageWriter w(image, length, out);
  const std::u16string name = TitleText(book.BookName);
  std::size_t sentences = 0;
  // The total stands in the header, which is written before any lesson, and what has gone to the
  // sink cannot be changed later; hence a walk of its own up front.
  ForEachSentence(book, [&](const tagSentenceBinary&) { ++sentences; });

  // The character set comes first because browsers look for it only near the start of a page. The
  // policy comes before the style element, as a policy in a meta element governs only what follows
  // it.
  w.Raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"")
      .Raw(kPolicy)
      .Raw("\">\n<meta name=\"viewport\" content=\"width=device-width, "
           "initial-scale=1\">\n<title>")
      .PlainText(name);
  // Plain text here, unlike in the heading below, since a span in the title would be shown
  // literally.
  if (name.empty()) w.Raw("(a book without a name)");
  w.Raw("</title>\n<style>").Raw(kStyle).Raw(kColumnStyle.View()).Raw(kStyleRest)
      .Raw("</style>\n</head>\n<body>\n<header>\n<h1>").Text(name);
  if (name.empty()) w.Raw("<span class=\"none\">(a book without a name)</span>");
  w.Raw("</h1>\n<ul class=\"fields\">");
  Items(w, book);
  Field(w, "Lessons", std::to_string(book.Lessons.size()));
  Field(w, "Sentences", std::to_string(sentences));
  Field(w, "Image size", std::to_string(length) + " bytes");
  w.Raw("</ul>\n</header>\n<nav>\n<h2>Contents</h2>\n");
  // The list is opened only when there are lessons, and the same condition closes it after the
  // loop.
  if (book.Lessons.empty()) w.Raw("<p class=\"none\">The book has no lessons.</p>\n");
  else w.Raw("<ol>\n");
  for (std::size_t l = 0; l < book.Lessons.size(); ++l) {
    const tagLessonInfo& lesson = book.Lessons[l];
    const std::size_t n = SentenceCount(lesson);
    const std::u16string en = TitleText(lesson.LessonEn);
    const std::u16string cn = TitleText(lesson.LessonCn);
    // Counts from 1, just as the call to Lesson below does; the two must agree or the links lead
    // to the wrong lesson.
    w.Raw("<li><a href=\"#lesson-").Int(static_cast<long long>(l + 1)).Raw("\">");
    // Only when both titles are empty; with one of them present, that one is the link's text.
    if (en.empty() && cn.empty()) w.Raw("(no title)");
    w.Raw("<span lang=\"en\">").Text(en).Raw("</span> <span lang=\"zh-CN\">")
        .Text(cn).Raw("</span></a> <span class=\"count\">").Int(static_cast<long long>(n))
        .Raw(Plural(n, " sentence", " sentences")).Raw("</span></li>\n");
  }
  if (!book.Lessons.empty()) w.Raw("</ol>\n");
  w.Raw("</nav>\n<main>\n");
  for (std::size_t l = 0; l < book.Lessons.size(); ++l) {
    Lesson(w, book.Lessons[l], l + 1);
  }
  w.Raw("</main>\n</body>\n</html>\n");
  // Without this the end of the page, or all of a page smaller than kFlushAt, would never reach
  // the sink.
  w.Flush();
}

}  // namespace mybook::content
