// booktool on the benchmark books, each operation beside the limit that
// bounds it, measured in the same run where it can be: export to JSON and
// build of that JSON back into a book (timed and their peak heap counted;
// the export's time limit is the book's size at 50 MB/s, its memory limit
// three times the book plus the JSON's largest string; build is held to the
// same memory and to three times the export's time), and the html page
// and the diff (against writing the page's bytes and loading both books;
// their heap beyond the loaded books), lint and the translators' table
// (against the export, which reads every string as they do), the
// translators' workbook written and applied beside the CSV, the edit model
// (one text set and saved, against the save alone; 100,000 text sets,
// against a table apply of the same edits), and lint and diff of a book
// whose references point at many places inside one long string, at two
// sizes, for their cost per byte. Ends with the tables of ratios
// and fails when a target is missed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "bench/heap_counter.h"
#include "bench/ratio_reporter.h"
#include "bench/run_tool.h"
#include "bench/write_limit.h"
#include "book/MyBook.h"
#include "content/book_diff.h"
#include "content/html_page.h"
#include "content/text_table.h"
#include "document/book_edits.h"
#include "document/document.h"
#include "document/table_apply.h"
#include "image/sentence_walk.h"
#include "image/book_builder.h"
#include "image/byte_sink.h"
#include "tools/booktool/booktool.h"

namespace mybook::bench {
namespace {

constexpr double kExportBytesPerSecond = 50e6;

// booktool with `args`, which must exit 0; `bytes` is what it reads.
void Tool(benchmark::State& state, std::vector<std::string> args, std::size_t bytes) {
  for (auto _ : state) {
    if (RunTool(args) != 0) state.SkipWithError("booktool failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// booktool with `args`, which must refuse its input (exit 1).
void ToolRefusing(benchmark::State& state, std::vector<std::string> args, std::size_t bytes) {
  for (auto _ : state) {
    if (RunTool(args) != 1) state.SkipWithError("booktool did not refuse the input");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// A limit that is a figure, not a measurement: `seconds` per iteration.
void Fixed(benchmark::State& state, double seconds) {
  for (auto _ : state) state.SetIterationTime(seconds);
}

// The peak heap of one run of booktool with `args`.
long long PeakHeap(const std::vector<std::string>& args) {
  StartHeapCount();
  RunTool(args);
  StopHeapCount();
  return HeapPeak();
}

// Bytes straight to a file descriptor, as the tool's output file does.
class FileWriteSink final : public ByteSink {
 public:
  explicit FileWriteSink(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
  ~FileWriteSink() { ::close(fd_); }
  void Put(const unsigned char* bytes, std::size_t n) override {
    for (std::size_t done = 0; done < n;) {
      const ssize_t w = ::write(fd_, bytes + done, n - done);
      if (w <= 0) return;
      done += static_cast<std::size_t>(w);
    }
    size_ += n;
  }
  std::size_t size() const { return size_; }

 private:
  int fd_;
  std::size_t size_ = 0;
};

// Counts the bytes and keeps none.
class CountingSink final : public ByteSink {
 public:
  void Put(const unsigned char*, std::size_t n) override { size_ += n; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

struct Loaded {
  CMyBook book;
  const unsigned char* image = nullptr;
  MyBookULong length = 0;

  explicit Loaded(const BenchBook& b) {
    book.Load(b.path16.c_str(), 0, nullptr);
    image = book.GetBaseAddrForFriend(&length);
  }
};

void HtmlPage(benchmark::State& state, const BenchBook* b) {
  const Loaded loaded(*b);
  const std::string path = ScratchDir() + "/" + b->name + ".page.html";
  for (auto _ : state) {
    FileWriteSink sink(path);
    content::WriteHtmlPage(*loaded.book.GetBook(), loaded.image, loaded.length,
                            &sink);
  }
  state.SetBytesProcessed(state.iterations() * b->image.size());
}

// What any diff must do first: load both books.
void TwoLoads(benchmark::State& state, const BenchBook* b) {
  const std::u16string copy16(b->path16 + u".copy");
  for (auto _ : state) {
    CMyBook first, second;
    first.Load(b->path16.c_str(), 0, nullptr);
    second.Load(copy16.c_str(), 0, nullptr);
  }
  state.SetBytesProcessed(state.iterations() * 2 * b->image.size());
}

std::size_t PageSize(const BenchBook& b) {
  const Loaded loaded(b);
  CountingSink sink;
  content::WriteHtmlPage(*loaded.book.GetBook(), loaded.image, loaded.length, &sink);
  return sink.size();
}

// The heap that the page and the diff hold at their peak, beyond the books.
void ReportMemory(const BenchBook& b, std::size_t page_size) {
  const Loaded first(b);
  const Loaded second(b);
  StartHeapCount();
  {
    CountingSink sink;
    content::WriteHtmlPage(*first.book.GetBook(), first.image, first.length, &sink);
  }
  StopHeapCount();
  std::printf("peak heap of the %s page beyond the loaded book: %.2f MB "
              "for a %.1f MB page of a %.1f MB book\n",
              b.name.c_str(), HeapPeak() / 1e6, page_size / 1e6, b.image.size() / 1e6);
  StartHeapCount();
  {
    const std::vector<content::BookChange> changes = content::DiffBooks(
        {first.book.GetBook(), first.image, first.length},
        {second.book.GetBook(), second.image, second.length});
    benchmark::DoNotOptimize(changes.data());
  }
  StopHeapCount();
  std::printf("peak heap of the %s diff beyond the two loaded books: %.2f MB\n",
              b.name.c_str(), HeapPeak() / 1e6);
}

void CopyFile(const std::vector<unsigned char>& bytes, const std::string& path) {
  FileWriteSink sink(path);
  sink.Put(bytes.data(), bytes.size());
}

// 10,000 sentences whose five references all point at one string of 512 Ki
// units: a small book whose checks must not cost the string once a
// reference.
BenchBook LongStringBook(const std::string& dir) {
  BookImageBuilder builder;
  const std::uint32_t text = builder.AddString(std::u16string(512 * 1024, u'a'));
  tagBookInfo tree;
  tagLessonInfo& lesson = tree.Lessons.emplace_back();
  for (int i = 0; i < 10000; ++i) {
    tagSentenceBinary s;
    s.SentenceId = i;
    s.English.Offset = s.PartEnglish.Offset = s.Chinese.Offset = s.AsrBnf.Offset =
        s.WaveFileName.Offset = text;
    lesson.KeySentences.push_back(s);
  }
  BenchBook b;
  b.name = "longstring";
  b.sentences = 10000;
  b.image = builder.Build(&tree);
  b.path = dir + "/longstring.dat";
  b.path16 = std::u16string(b.path.begin(), b.path.end());
  CopyFile(b.image, b.path);
  return b;
}

// ---- The edit model ----------------------------------------------------

Document OpenDocument(const BenchBook& b) {
  Document doc;
  if (!OpenBookBytes(b.image.data(), b.image.size(), nullptr, 0, &doc).ok()) {
    std::fprintf(stderr, "the %s book does not open\n", b.name.c_str());
  }
  return doc;
}

// The place of every sentence, in image order (the table's row order).
std::vector<Place> SentencePlaces(const tagBookInfo& tree) {
  std::vector<Place> places;
  auto add = [&](Place p, const std::vector<tagSentenceBinary>& list) {
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      p.index = i;
      places.push_back(p);
    }
  };
  for (std::uint32_t l = 0; l < tree.Lessons.size(); ++l) {
    const tagLessonInfo& lesson = tree.Lessons[l];
    Place p;
    p.kind = RecordKind::kSentence;
    p.lesson = l;
    p.section = Section::kKeySentences;
    add(p, lesson.KeySentences);
    p.section = Section::kDialogs;
    for (p.item = 0; p.item < lesson.Dialogs.size(); ++p.item) add(p, lesson.Dialogs[p.item].Sentences);
    p.item = 0;
    p.section = Section::kFreeDialog;
    add(p, lesson.FreeDialog);
    p.section = Section::kReading;
    for (p.item = 0; p.item < lesson.ReadingArticles.size(); ++p.item) {
      const auto& paragraphs = lesson.ReadingArticles[p.item].Paragraphs;
      for (p.paragraph = 0; p.paragraph < paragraphs.size(); ++p.paragraph) {
        add(p, paragraphs[p.paragraph]);
      }
      p.paragraph = 0;
    }
  }
  return places;
}

// The English text the edits give sentence `i`.
std::u16string EditedText(std::size_t i) {
  const std::string text = "Edited sentence " + std::to_string(i) + ".";
  return std::u16string(text.begin(), text.end());
}

// One text set in the book, and the book saved, beside the save alone:
// what a set adds to a save (the editor made, the lesson's strings
// indexed, the text put behind the pool).
void SetOneTextAndSave(benchmark::State& state, const BenchBook* b, bool set) {
  Document doc = OpenDocument(*b);
  const std::u16string path16 = b->path16 + (set ? u".set.dat" : u".untouched.dat");
  const Place first = SentencePlaces(doc.tree()).front();
  std::size_t n = 0;
  for (auto _ : state) {
    if (set) {
      BookEditor editor(&doc);
      if (!editor.SetText(first, "English", EditedText(n++)).ok()) {
        state.SkipWithError("the text was refused");
      }
    }
    if (!SaveBook(doc, path16.c_str()).ok()) state.SkipWithError("the save failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(b->image.size()));
}

constexpr std::size_t kEdits = 100000;

// 100,000 English texts set one by one on a book as opened.
void TextSets(benchmark::State& state, const BenchBook* b) {
  const Document opened = OpenDocument(*b);
  const std::vector<Place> places = SentencePlaces(opened.tree());
  const std::size_t n = std::min(kEdits, places.size());
  for (auto _ : state) {
    state.PauseTiming();
    Document doc = OpenDocument(*b);
    state.ResumeTiming();
    BookEditor editor(&doc);
    for (std::size_t i = 0; i < n; ++i) editor.SetText(places[i], "English", EditedText(i));
    benchmark::DoNotOptimize(doc.image().data());
  }
}

// The table of the book with the same 100,000 edits, read and applied to
// it through the edit model, as booktool applies a table.
void TableApply(benchmark::State& state, const BenchBook* b, const std::string* csv) {
  for (auto _ : state) {
    state.PauseTiming();
    Document doc = OpenDocument(*b);
    state.ResumeTiming();
    const std::vector<content::TableChange> changes = content::ReadTextTable(
        doc.tree(), doc.image().data(), static_cast<std::uint32_t>(doc.image().size()), *csv);
    BookEditor editor(&doc);
    benchmark::DoNotOptimize(ApplyTableChanges(changes, &editor).ok());
  }
}

// The table that gives the book TextSets' edits.
std::string EditedTable(const BenchBook& b) {
  Document doc = OpenDocument(b);
  const std::vector<Place> places = SentencePlaces(doc.tree());
  BookEditor editor(&doc);
  for (std::size_t i = 0; i < std::min(kEdits, places.size()); ++i) {
    editor.SetText(places[i], "English", EditedText(i));
  }
  std::vector<unsigned char> bytes;
  class Keep final : public ByteSink {
   public:
    explicit Keep(std::vector<unsigned char>* out) : out_(out) {}
    void Put(const unsigned char* p, std::size_t n) override { out_->insert(out_->end(), p, p + n); }

   private:
    std::vector<unsigned char>* out_;
  } sink(&bytes);
  content::WriteTextTable(doc.tree(), doc.image().data(),
                          static_cast<std::uint32_t>(doc.image().size()), &sink);
  return std::string(bytes.begin(), bytes.end());

// `sentences` sentences whose five references point at as many places
// spread over one string of 40 units a reference, from its end towards its
// start (each string met is longer than the last): the book whose lint and
// diff once cost the string from each offset to its end. Twice the
// sentences make a book twice the size.
BenchBook ManyOffsetsBook(const std::string& dir, int sentences) {
  const std::uint32_t references = 5 * static_cast<std::uint32_t>(sentences);
  const std::uint32_t spread = 40;
  BookImageBuilder builder;
  const std::uint32_t text = builder.AddString(std::u16string(references * spread, u'a'));
  tagBookInfo tree;
  tagLessonInfo& lesson = tree.Lessons.emplace_back();
  std::uint32_t next = references;
  for (int i = 0; i < sentences; ++i) {
    tagSentenceBinary s;
    s.SentenceId = i;
    for (StringRef* ref : {&s.English, &s.PartEnglish, &s.Chinese, &s.AsrBnf, &s.WaveFileName}) {
      ref->Offset = text + 2 * spread * --next;
    }
    lesson.KeySentences.push_back(s);
  }
  BenchBook b;
  b.name = "offsets" + std::to_string(sentences);
  b.sentences = static_cast<std::uint64_t>(sentences);
  b.image = builder.Build(&tree);
  b.path = dir + "/" + b.name + ".dat";
  b.path16 = std::u16string(b.path.begin(), b.path.end());
  CopyFile(b.image, b.path);
  CopyFile(b.image, b.path + ".copy");
  return b;
}

}  // namespace
}  // namespace mybook::bench

int main(int argc, char** argv) {
  using namespace mybook::bench;
  KeepFreedMemory();
  benchmark::Initialize(&argc, argv);
  const std::string& dir = ScratchDir();
  const BenchBook typical = MakeBenchBook("typical", 40, dir);
  const BenchBook large = MakeBenchBook("large", 2000, dir);
  const BenchBook longstring = LongStringBook(dir);
  CopyFile(longstring.image, longstring.path + ".copy");

  const std::string json = dir + "/large.json";
  const std::string rebuilt = dir + "/rebuilt.dat";
  const std::vector<std::string> export_args = {"export", large.path, "-o", json};
  const std::vector<std::string> build_args = {"build", json, "-o", rebuilt};
  if (RunTool(export_args) != 0 || RunTool(build_args) != 0) {
    std::fprintf(stderr, "booktool failed on the large book\n");
    return 1;
  }
  const std::size_t book = large.image.size();
  // To a device the export's own work shows; to a file, with the fsync of
  // its durable replace, the machine's disk adds to it.
  const std::vector<std::string> export_to_device = {"export", large.path, "-o", "/dev/null"};
  benchmark::RegisterBenchmark("Export/large", Tool, export_to_device, book)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ExportToFile/large", Tool, export_args, book)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Build/large", Tool, build_args, book)
      ->Unit(benchmark::kMillisecond);
  // lint and the translators' table read every string as export does.
  benchmark::RegisterBenchmark("Lint/large", Tool,
                               std::vector<std::string>{"lint", large.path}, book)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TableExport/large", Tool,
                               std::vector<std::string>{"table", large.path, "-o", "/dev/null"},
                               book)
      ->Unit(benchmark::kMillisecond);
  // The translators' workbook beside the CSV, both written to a file and
  // applied back unedited (every row read and held against the book).
  const std::string csv = dir + "/large.csv";
  const std::string xlsx = dir + "/large.xlsx";
  if (RunTool({"table", large.path, "-o", csv}) != 0 ||
      RunTool({"table", large.path, "-o", xlsx}) != 0) {
    std::fprintf(stderr, "booktool table failed on the large book\n");
    return 1;
  }
  for (const auto& [name, table] : {std::pair<const char*, const std::string*>{"Csv", &csv},
                                    {"Workbook", &xlsx}}) {
    benchmark::RegisterBenchmark((std::string("Table") + name + "/large").c_str(), Tool,
                                 std::vector<std::string>{"table", large.path, "-o", *table},
                                 book)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("TableApply") + name + "/large").c_str(), Tool,
                                 std::vector<std::string>{"table", "--apply", *table, large.path,
                                                          "-o", dir + "/applied.dat"},
                                 book)
        ->Unit(benchmark::kMillisecond);
  }
  // JSON that build refuses, each as fast as it reads: 100,000 unknown keys
  // (looked up, not searched) and 2,000,000 open brackets (refused at the
  // nesting limit, the place of the fault built once), each against the
  // document read at the export's 50 MB/s (twice that time for the keys,
  // each of which is kept to find a repeat; searched, they took 18 s).
  std::string unknown_keys = "{\"BookId\": 1";
  for (int i = 0; i < 100000; ++i) unknown_keys += ", \"k" + std::to_string(i) + "\": 0";
  unknown_keys += "}";
  const std::string brackets(2000000, '[');
  const std::pair<const char*, const std::string*> hostile[] = {{"unknownkeys", &unknown_keys},
                                                                {"brackets", &brackets}};
  for (const auto& [name, text] : hostile) {
    const std::string path = dir + "/" + name + ".json";
    CopyFile(std::vector<unsigned char>(text->begin(), text->end()), path);
    benchmark::RegisterBenchmark((std::string("BuildRefuses/") + name).c_str(), ToolRefusing,
                                 std::vector<std::string>{"build", path, "-o", dir + "/no.dat"},
                                 text->size())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ReadLimit/") + name).c_str(), Fixed,
                                 static_cast<double>(text->size()) / kExportBytesPerSecond)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ExportLimit/large", Fixed, book / kExportBytesPerSecond)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);

  std::size_t large_page = 0;
  for (const BenchBook* b : {&typical, &large}) {
    const std::string n = "/" + b->name;
    CopyFile(b->image, b->path + ".copy");
    const std::size_t page = PageSize(*b);
    if (b == &large) large_page = page;
    std::printf("%s book: %.2f MB, %llu sentences, page %.1f MB\n", b->name.c_str(),
                b->image.size() / 1e6, static_cast<unsigned long long>(b->sentences),
                page / 1e6);
    benchmark::RegisterBenchmark(("HtmlPage" + n).c_str(), HtmlPage, b)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PageLimit" + n).c_str(), WriteLimit, page, false)
        ->Unit(benchmark::kMillisecond);
    // The whole command: load, page, and the output's atomic replacement.
    benchmark::RegisterBenchmark(("HtmlCommand" + n).c_str(), Tool,
                                 std::vector<std::string>{"html", b->path, "-o",
                                                          b->path + ".html"},
                                 b->image.size())
        ->Unit(benchmark::kMillisecond);
    // A book against a copy of itself: every pair is compared to the end.
    benchmark::RegisterBenchmark(("DiffCommand" + n).c_str(), Tool,
                                 std::vector<std::string>{"diff", b->path,
                                                          b->path + ".copy"},
                                 2 * b->image.size())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TwoLoads" + n).c_str(), TwoLoads, b)
        ->Unit(benchmark::kMillisecond);
  }

  // Every reference at one long string: check, diff and lint find it once.
  // Their bound, 100 times two loads of the book, is far from the 10,000
  // times that reading the string once a reference costs.
  for (const char* command : {"check", "lint"}) {
    benchmark::RegisterBenchmark((std::string(command) == "check" ? "CheckCommand/longstring"
                                                                   : "LintCommand/longstring"),
                                 Tool, std::vector<std::string>{command, longstring.path},
                                 longstring.image.size())
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("DiffCommand/longstring", Tool,
                               std::vector<std::string>{"diff", longstring.path,
                                                        longstring.path + ".copy"},
                               2 * longstring.image.size())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TwoLoads/longstring", TwoLoads, &longstring)
      ->Unit(benchmark::kMillisecond);

  // The edit model on the large book: one text set and the book saved,
  // beside the save alone; 100,000 texts set, beside the table that makes
  // the same edits applied.
  benchmark::RegisterBenchmark("SetTextAndSave/large", SetOneTextAndSave, &large, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SaveUntouched/large", SetOneTextAndSave, &large, false)
      ->Unit(benchmark::kMillisecond);
  const std::string edited_table = EditedTable(large);
  benchmark::RegisterBenchmark("TextSets100k/large", TextSets, &large)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TableApply100k/large", TableApply, &large, &edited_table)
      ->Unit(benchmark::kMillisecond);

  // References at many places inside one long string, at two sizes: lint
  // and diff cost the same per byte at both.
  std::vector<Flatness> flat;
  const BenchBook offsets[] = {ManyOffsetsBook(dir, 2000), ManyOffsetsBook(dir, 4000)};
  for (const char* command : {"lint", "diff"}) {
    Flatness row{std::string("booktool ") + command +
                     ", references at many places inside one long string",
                 {},
                 1.5};
    for (const BenchBook& b : offsets) {
      const std::string name =
          std::string(command == std::string("lint") ? "LintCommand/" : "DiffCommand/") + b.name;
      std::vector<std::string> args = {command, b.path};
      if (command == std::string("diff")) args.push_back(b.path + ".copy");
      benchmark::RegisterBenchmark(name.c_str(), Tool, args, b.image.size())
          ->Unit(benchmark::kMillisecond);
      row.sizes.emplace_back(name, b.image.size());
    }
    flat.push_back(row);
  }
  for (const BenchBook& b : offsets) {
    std::printf("%s book: %.2f MB, %llu sentences\n", b.name.c_str(), b.image.size() / 1e6,
                static_cast<unsigned long long>(b.sentences));
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // The bench book's strings are short: its largest is far below a
  // kilobyte, so the memory limit is three times the book.
  const double memory_limit = 3.0 * static_cast<double>(book) + 1024;
  const long long export_peak = PeakHeap(export_args);
  const long long build_peak = PeakHeap(build_args);
  // The CSV's apply holds a row at a time: unedited, and refusing 40 MB of
  // commas behind the typical book's rows, each against its book. What it
  // holds is the open book and the rows' places (about 250 bytes a row).
  const long long apply_peak =
      PeakHeap({"table", "--apply", csv, large.path, "-o", dir + "/applied.dat"});
  const std::string commas = dir + "/commas.csv";
  if (RunTool({"table", typical.path, "-o", commas}) != 0) return 1;
  std::ofstream(commas, std::ios::app | std::ios::binary) << std::string(40u << 20, ',');
  const long long commas_peak =
      PeakHeap({"table", "--apply", commas, typical.path, "-o", dir + "/no.dat"});
  ReportMemory(large, large_page);
  const bool met = reporter.PrintTargets({
      {"export (large) to /dev/null, against the book at 50 MB/s", "Export/large",
       "ExportLimit/large", 1.0},
      {"export (large) to a file, against the book at 50 MB/s", "ExportToFile/large",
       "ExportLimit/large", 0},
      {"build (large), against export to a file", "Build/large", "ExportToFile/large", 3.0},
      {"lint (large), against export to /dev/null", "Lint/large", "Export/large", 2.0},
      {"table (large) to /dev/null, against export to /dev/null", "TableExport/large",
       "Export/large", 1.5},
      // The workbook's floor is libxlsxwriter deflating its sheet (about four
      // times the CSV's bytes of XML) at the fixed level it zips with.
      {"table (large) as a workbook, against the CSV", "TableWorkbook/large", "TableCsv/large",
       6.0},
      {"table --apply of the workbook (large), against the CSV's", "TableApplyWorkbook/large",
       "TableApplyCsv/large", 3.0},
      {"html page of a loaded book (large)", "HtmlPage/large", "PageLimit/large", 4.0},
      {"html page of a loaded book (typical)", "HtmlPage/typical", "PageLimit/typical", 0},
      {"booktool html, load to saved page (large)", "HtmlCommand/large",
       "PageLimit/large", 0},
      {"booktool diff of two books (large)", "DiffCommand/large", "TwoLoads/large", 8.0},
      {"booktool diff of two books (typical)", "DiffCommand/typical",
       "TwoLoads/typical", 0},
      {"build refuses 100,000 unknown keys, against 50 MB/s", "BuildRefuses/unknownkeys",
       "ReadLimit/unknownkeys", 2.0},
      {"build refuses 2,000,000 open brackets, against 50 MB/s", "BuildRefuses/brackets",
       "ReadLimit/brackets", 1.0},
      {"booktool check, every reference at one long string", "CheckCommand/longstring",
       "TwoLoads/longstring", 100.0},
      {"booktool lint, every reference at one long string", "LintCommand/longstring",
       "TwoLoads/longstring", 100.0},
      {"booktool diff, every reference at one long string", "DiffCommand/longstring",
       "TwoLoads/longstring", 100.0},
      {"one text set and the book saved (large), against its save alone",
       "SetTextAndSave/large", "SaveUntouched/large", 1.2},
      {"100,000 texts set (large), against a table apply of the same edits",
       "TextSets100k/large", "TableApply100k/large", 2.0},
  });
  std::printf("| export peak heap / (3 x book + largest string) | | | | %.2f | <= 1.00 |\n",
              export_peak / memory_limit);
  std::printf("| build peak heap / (3 x book + largest string) | | | | %.2f | <= 1.00 |\n",
              build_peak / memory_limit);
  const double apply_ratio = apply_peak / static_cast<double>(book);
  const double commas_ratio = commas_peak / static_cast<double>(typical.image.size());
  std::printf("| table --apply (large CSV) peak heap / book | | | | %.2f | <= 6.00 |\n",
              apply_ratio);
  std::printf("| table --apply (typical CSV and 40 MB of commas) peak heap / book | | | | %.2f "
              "| <= 6.00 |\n",
              commas_ratio);
  const bool flat_met = reporter.PrintFlatness(flat);
  benchmark::Shutdown();
  return met && flat_met && export_peak <= memory_limit && build_peak <= memory_limit &&
                 apply_ratio <= 6 && commas_ratio <= 6
             ? 0
             : 1;
}
