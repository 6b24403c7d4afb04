// The workbook, XLIFF and PO: each gives back the same image unedited; a
// file written from a book with other texts, applied to the first, gives
// the second byte for byte (so every edited text comes back, and nothing
// else moves); units and rows out of place or missing, a changed id, and
// what a program made of a cell are refused with their place; the workbook
// is read as other programs write it (shared strings, rich text runs).
#include "content/table_formats.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <functional>
#include <string>
#include <vector>

#include "content/book_error.h"
#include "content/csv.h"
#include "content/table_rows.h"
#include "content/text_table.h"
#include "image/book_parser.h"
#include "testing/memory_sink.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/applied_table.h"
#include "tests/support/tool_run.h"

namespace mybook {
namespace {

using content::TableFormat;

std::uint32_t Size(const std::vector<unsigned char>& image) {
  return static_cast<std::uint32_t>(image.size());
}

// The file of `format` for the book of `tree` and `image`.
std::string Export(TableFormat format, const tagBookInfo& tree,
                   const std::vector<unsigned char>& image) {
  test::ScratchDir dir;
  std::vector<unsigned char> bytes;
  MemorySink sink(&bytes);
  switch (format) {
    case TableFormat::kCsv:
      content::WriteTextTable(tree, image.data(), Size(image), &sink);
      break;
    case TableFormat::kXliff:
      content::WriteTableXliff(tree, image.data(), Size(image), {}, &sink);
      break;
    case TableFormat::kWorkbook:
      content::WriteTableWorkbook(tree, image.data(), Size(image), dir.File("t"));
      bytes = test::ReadFileBytes(dir.File("t"));
      break;
    case TableFormat::kPo:
      content::WriteTablePo(tree, image.data(), Size(image), {}, dir.File("t"));
      bytes = test::ReadFileBytes(dir.File("t"));
      break;
  }
  return std::string(bytes.begin(), bytes.end());
}

std::vector<content::TableChange> Read(TableFormat format, const test::SampleBook& book,
                                       const std::string& file) {
  const unsigned char* image = book.image.data();
  switch (format) {
    case TableFormat::kCsv:
      return content::ReadTextTable(book.tree, image, Size(book.image), file);
    case TableFormat::kXliff:
      return content::ReadTableXliff(book.tree, image, Size(book.image), file);
    case TableFormat::kWorkbook:
      return content::ReadTableWorkbook(book.tree, image, Size(book.image), file);
    case TableFormat::kPo: {
      test::ScratchDir dir;
      test::WriteFileBytes(dir.File("t.po"), std::vector<unsigned char>(file.begin(), file.end()));
      return content::ReadTablePo(book.tree, image, Size(book.image), dir.File("t.po"));
    }
  }
  return {};
}

// The book the file makes of `book`, through the edit model.
std::vector<unsigned char> Apply(TableFormat format, const test::SampleBook& book,
                                 const std::string& file) {
  return test::AppliedImage(book.image, Read(format, book, file));
}

// The message Apply throws, or "applied".
std::string Refusal(TableFormat format, const test::SampleBook& book, const std::string& file) {
  try {
    Apply(format, book, file);
    return "applied";
  } catch (const content::BookError& e) {
    return e.what();
  }
}

constexpr TableFormat kFormats[] = {TableFormat::kWorkbook, TableFormat::kXliff,
                                    TableFormat::kPo};

// `book` with the texts of `edits` (CSV text replacements), made through the
// CSV, which its own test holds true.
test::SampleBook Edited(const test::SampleBook& book,
                        const std::vector<std::pair<std::string, std::string>>& edits) {
  std::vector<content::CsvRecord> records =
      content::ReadCsv(Export(TableFormat::kCsv, book.tree, book.image));
  for (const auto& [from, to] : edits) {
    bool found = false;
    for (content::CsvRecord& record : records) {
      for (content::CsvField& field : record.fields) {
        if (field.text != from || found) continue;
        field.text = to;
        found = true;
      }
    }
    EXPECT_TRUE(found) << from;
  }
  std::string csv;
  for (const content::CsvRecord& record : records) {
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      if (i) csv += ',';
      content::AppendCsvField(record.fields[i].text, &csv);
    }
    csv += "\r\n";
  }
  test::SampleBook edited;
  edited.image = test::AppliedImage(
      book.image, content::ReadTextTable(book.tree, book.image.data(), Size(book.image), csv));
  EXPECT_TRUE(ParseBookImage(edited.image.data(), Size(edited.image), &edited.tree));
  return edited;
}

TEST(TableFormatsTest, UneditedFilesGiveBackTheSameImage) {
  for (const TableFormat format : kFormats) {
    for (const test::SampleBook& book : {test::WorkedExampleBook(), test::SpreadsheetBook(),
                                         test::EmptyBook()}) {
      const std::string file = Export(format, book.tree, book.image);
      EXPECT_EQ(Apply(format, book, file), book.image) << content::TableFormatName(format);
    }
  }
  // The workbook holds every text, U+FFFE and U+FFFF too; XML does not.
  const test::SampleBook varied = test::VariedBook();
  EXPECT_EQ(Apply(TableFormat::kWorkbook, varied,
                  Export(TableFormat::kWorkbook, varied.tree, varied.image)),
            varied.image);
  try {
    Export(TableFormat::kXliff, varied.tree, varied.image);
    ADD_FAILURE() << "XLIFF written";
  } catch (const content::BookError& e) {
    EXPECT_NE(std::string(e.what()).find("which XML cannot hold"), std::string::npos) << e.what();
  }
}

TEST(TableFormatsTest, EditedTextsComeBackAndNothingElseMoves) {
  const test::SampleBook book = test::WorkedExampleBook();
  // The translations XLIFF and PO carry: the Chinese, a lesson's Chinese
  // title, the book's name and an article's title, in texts that need
  // escaping in each format.
  const test::SampleBook translated = Edited(
      book, {{"早上好。", "\"<早安>\" & 'all'\tof\r\nyou "},
             {"问候", "  _x0041_ 问&候"},
             {"Book One", "Book <One>"},
             {"My Day", "My  Day\n"}});
  for (const TableFormat format : kFormats) {
    const std::string file = Export(format, translated.tree, translated.image);
    EXPECT_EQ(Apply(format, book, file), translated.image) << content::TableFormatName(format);
  }
  // The workbook carries every text.
  const test::SampleBook rewritten = Edited(book, {{"Good morning.", "'=1+1"},
                                                   {"k101.wav", "007"},
                                                   {"good morning", "\r\rx"}});
  EXPECT_EQ(Apply(TableFormat::kWorkbook, book,
                  Export(TableFormat::kWorkbook, rewritten.tree, rewritten.image)),
            rewritten.image);
}

TEST(TableFormatsTest, UnitsOutOfPlaceOrMissingAreRefusedWithTheirPlace) {
  const test::SampleBook book = test::WorkedExampleBook();
  // The same book but for one sentence's id, and the book without its
  // reading article: a file of either does not fit.
  test::SampleBook other_id = book;
  other_id.tree.Lessons[0].Dialogs[0].Sentences[0].SentenceId = 202;
  test::SampleBook shorter = book;
  shorter.tree.Lessons[0].ReadingArticles.clear();
  struct Case {
    TableFormat format;
    const test::SampleBook* from;
    std::string words;
  };
  const std::vector<Case> cases = {
      {TableFormat::kWorkbook, &other_id, "cell E5: Sentence must be \"201\" here"},
      {TableFormat::kWorkbook, &shorter, "row 7: the sheet ends before the book: 2 rows"},
      {TableFormat::kXliff, &other_id,
       "line 22, column 1: the trans-unit here must have the id \"L1/Dialogs/G1/S201\""},
      {TableFormat::kXliff, &shorter, "2 trans-units are missing, the first \"L1/ReadingArticles/G1\""},
      {TableFormat::kPo, &other_id,
       "msgctxt \"L1/Dialogs/G1/S202\": the message here must be \"L1/Dialogs/G1/S201\""},
      {TableFormat::kPo, &shorter, "2 messages are missing, the first \"L1/ReadingArticles/G1\""},
  };
  for (const Case& c : cases) {
    const std::string file = Export(c.format, c.from->tree, book.image);
    const std::string said = Refusal(c.format, book, file);
    EXPECT_NE(said.find(c.words), std::string::npos) << said << "\n  wanted: " << c.words;
  }
  // Past the book's end: the longer book's file onto the shorter one.
  const test::SampleBook empty = test::EmptyBook();
  for (const TableFormat format : kFormats) {
    const std::string said = Refusal(format, empty, Export(format, book.tree, book.image));
    EXPECT_NE(said.find("past the book's last"), std::string::npos) << said;
  }
}

TEST(TableFormatsTest, XliffAndPoTakeBackTranslationsAlone) {
  const test::SampleBook book = test::WorkedExampleBook();
  std::string xliff = Export(TableFormat::kXliff, book.tree, book.image);
  // A changed source, a note and an alternative translation change nothing;
  // a unit without a target keeps the book's text.
  auto replace = [](std::string* s, const std::string& from, const std::string& to) {
    const std::size_t at = s->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s->replace(at, from.size(), to);
  };
  replace(&xliff, "<source>Good morning.</source>", "<source>Bad morning.</source>");
  replace(&xliff, ">Good</note>", ">Bad</note>");
  replace(&xliff, "<target>早上好。</target>",
          "<alt-trans><target>不</target></alt-trans><target>早上<g id=\"1\">好</g>"
          "<ph id=\"2\">{x}</ph>。</target>");
  replace(&xliff, "<target>你好！</target>", "");
  EXPECT_EQ(Apply(TableFormat::kXliff, book, xliff), book.image);

  const std::vector<std::pair<std::string, std::string>> refused = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"aaaa\">]>\n"},
      {"</body>", "</bod>"},
      {"<target>问候</target>", "<target>" + std::string(101, 'x') + "</target>"},
  };
  for (const auto& [from, to] : refused) {
    std::string bad = Export(TableFormat::kXliff, book.tree, book.image);
    replace(&bad, from, to);
    const std::string said = Refusal(TableFormat::kXliff, book, bad);
    EXPECT_NE(said.find("line "), std::string::npos) << said;
  }

  std::string po = Export(TableFormat::kPo, book.tree, book.image);
  replace(&po, "msgstr \"早上好。\"", "msgstr \"\"");
  EXPECT_EQ(Apply(TableFormat::kPo, book, po), book.image);
  // A translation that ends in a line end where its English does not, which
  // msgfmt -c refuses, goes out as a comment beside an empty msgstr.
  const test::SampleBook ragged = Edited(book, {{"早上好。", "早上好。\n"}});
  const std::string ragged_po = Export(TableFormat::kPo, ragged.tree, ragged.image);
  EXPECT_NE(ragged_po.find("#. Chinese: 早上好。\n"), std::string::npos) << ragged_po;
  EXPECT_EQ(Apply(TableFormat::kPo, ragged, ragged_po), ragged.image);
  std::string fuzzy = Export(TableFormat::kPo, book.tree, book.image);
  replace(&fuzzy, "msgctxt \"L1/KeySentences/S101\"\nmsgid \"Good morning.\"\nmsgstr \"早上好。\"",
          "#, fuzzy\nmsgctxt \"L1/KeySentences/S101\"\nmsgid \"Good morning.\"\nmsgstr \"早\"");
  EXPECT_NE(Refusal(TableFormat::kPo, book, fuzzy).find("marked fuzzy"), std::string::npos);
  const std::string broken = Refusal(TableFormat::kPo, book, "msgid \"a\nmsgstr \"b\"\n");
  EXPECT_NE(broken.find("line 2: end-of-line within string"), std::string::npos) << broken;
}

// A sheet as another program writes it: shared strings (libxlsxwriter's
// default), a rich text run, and the cells of `set`.
std::string Sheet(const test::SampleBook& book,
                  const std::function<void(lxw_workbook*, lxw_worksheet*)>& set) {
  test::ScratchDir dir;
  lxw_workbook* wb = workbook_new(dir.File("s.xlsx").c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(wb, "Other");
  const std::vector<std::string>& header = content::TableHeader();
  for (std::size_t c = 0; c < header.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].c_str(), nullptr);
  }
  const std::vector<content::TableRow> rows = content::TableRows(book.tree);
  content::TableTexts texts(book.image.data(), Size(book.image));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto row = static_cast<lxw_row_t>(r + 1);
    for (std::size_t c = 0; c < content::kPlaceColumns; ++c) {
      worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), rows[r].place[c].c_str(),
                             nullptr);
    }
    for (std::size_t c = 0; c < content::kTableTexts; ++c) {
      const std::string& text = texts.Of(rows[r], c);
      if (!text.empty()) {
        worksheet_write_string(sheet, row, static_cast<lxw_col_t>(content::kPlaceColumns + c),
                               text.c_str(), nullptr);
      }
    }
  }
  set(wb, sheet);
  EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
  const std::vector<unsigned char> bytes = test::ReadFileBytes(dir.File("s.xlsx"));
  return std::string(bytes.begin(), bytes.end());
}

TEST(TableWorkbookTest, ReadsSharedStringsAndRichTextAndRefusesValuesForTexts) {
  const test::SampleBook book = test::WorkedExampleBook();
  // Row 4 is the key sentence; F is English, H Chinese.
  EXPECT_EQ(Apply(TableFormat::kWorkbook, book, Sheet(book, [](lxw_workbook*, lxw_worksheet*) {})),
            book.image);
  const std::string rich = Sheet(book, [](lxw_workbook* wb, lxw_worksheet* sheet) {
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_rich_string_tuple a = {nullptr, const_cast<char*>("Good ")};
    lxw_rich_string_tuple b = {bold, const_cast<char*>("evening.")};
    lxw_rich_string_tuple* runs[] = {&a, &b, nullptr};
    worksheet_write_rich_string(sheet, 3, 5, runs, nullptr);
  });
  const std::vector<unsigned char> image = Apply(TableFormat::kWorkbook, book, rich);
  EXPECT_EQ(image, Edited(book, {{"Good morning.", "Good evening."}}).image);

  // LibreOffice saves every line end as LF and drops tabs: the book's
  // text all the same.
  const test::SampleBook tabbed = Edited(book, {{"Good morning.", "a\tb\r\nc"}});
  EXPECT_EQ(Apply(TableFormat::kWorkbook, tabbed, Sheet(tabbed, [](lxw_workbook*, lxw_worksheet* s) {
              worksheet_write_string(s, 3, 5, "ab\nc", nullptr);
            })),
            tabbed.image);

  struct Case {
    std::function<void(lxw_workbook*, lxw_worksheet*)> set;
    std::string words;
  };
  const std::vector<Case> cases = {
      {[](lxw_workbook*, lxw_worksheet* s) { worksheet_write_number(s, 3, 7, 7, nullptr); },
       "cell H4: the cell holds a number where a text belongs"},
      {[](lxw_workbook*, lxw_worksheet* s) { worksheet_write_formula(s, 3, 5, "=1+1", nullptr); },
       "cell F4: the cell holds a formula"},
      {[](lxw_workbook*, lxw_worksheet* s) { worksheet_write_string(s, 3, 4, "102", nullptr); },
       "cell E4: Sentence must be \"101\" here"},
      {[](lxw_workbook*, lxw_worksheet* s) { worksheet_write_string(s, 3, 10, "x", nullptr); },
       "cell K4: the row has a cell past its last column"},
      {[](lxw_workbook*, lxw_worksheet* s) { worksheet_write_string(s, 0, 1, "Part", nullptr); },
       "cell B1: the header must be Section here"},
      {[](lxw_workbook*, lxw_worksheet* s) { worksheet_write_string(s, 1, 9, "x", nullptr); },
       "cell J2: this row has no WaveFileName text"},
  };
  for (const Case& c : cases) {
    const std::string said = Refusal(TableFormat::kWorkbook, book, Sheet(book, c.set));
    EXPECT_NE(said.find(c.words), std::string::npos) << said << "\n  wanted: " << c.words;
  }
  for (const std::string& junk : {std::string("not a zip"), std::string()}) {
    EXPECT_NE(Refusal(TableFormat::kWorkbook, book, junk).find("not a workbook"),
              std::string::npos);
  }
}

TEST(TableFormatsToolTest, FormatComesFromTheNameAndARefusalWritesNothing) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.File("book.dat"), test::WorkedExampleBook().image);
  // A name beyond ASCII, which the libraries that open files by name must
  // get in a form the platform opens.
  for (const char* name : {"t.xlsx", "t.xlf", "t.po", "t.XLIFF", "\u8bd1\u6587.po",
                           "\u8bd1\u6587.xlsx"}) {
    const test::ToolRun out = test::Tool({"table", dir.File("book.dat"), "-o", dir.File(name)});
    ASSERT_EQ(out.status, 0) << out.err;
    const test::ToolRun in = test::Tool({"table", "--apply", dir.File(name), dir.File("book.dat"),
                                         "-o", dir.File("new.dat")});
    ASSERT_EQ(in.status, 0) << name << in.err;
    EXPECT_EQ(test::ReadFileBytes(dir.File("new.dat")), test::WorkedExampleBook().image) << name;
  }
  const test::ToolRun xliff = test::Tool(
      {"table", dir.File("book.dat"), "--format", "xliff", "--target", "zh-CN", "--source", "en-US"});
  ASSERT_EQ(xliff.status, 0) << xliff.err;
  EXPECT_NE(xliff.out.find("source-language=\"en-US\" target-language=\"zh-CN\""),
            std::string::npos);

  // A workbook that is not one: the error names it, no book is written.
  test::WriteFileBytes(dir.File("bad.xlsx"), {'P', 'K', 3, 4});
  const test::ToolRun refused = test::Tool({"table", "--apply", dir.File("bad.xlsx"),
                                            dir.File("book.dat"), "-o", dir.File("no.dat")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("bad.xlsx: the file is not a workbook"), std::string::npos)
      << refused.err;
  EXPECT_EQ(dir.Entries().count("no.dat"), 0u);
  const test::ToolRun format = test::Tool({"table", dir.File("book.dat"), "--format", "ods"});
  EXPECT_EQ(format.status, 2) << format.err;
}

}  // namespace
}  // namespace mybook
