// CMyBook::BinToFile: the bytes it saves for each state of the object and
// each change to the tree, the directories it creates, and the paths and
// faults under which it must keep the book that is already on disk.
#include "book/MyBook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crypto/encrypt_image.h"
#include "image/book_writer.h"
#include "image/byte_order.h"
#include "image/image_layout.h"
#include "image/sentence_walk.h"
#include "testing/memory_sink.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"
#include "tests/support/book_checks.h"
#include "tests/support/write_faults.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::P;
using test::Path16;
using test::ReadFileBytes;
using test::ReadString;
using test::SampleBook;
using test::WriteFileBytes;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + from, bytes.begin() + to);
}

Bytes LE32(std::uint32_t v) {
  Bytes out(4);
  StoreLE32(out.data(), v);
  return out;
}

// Every string reference of `book`'s tree, in record order, with its text.
struct Ref {
  std::uint32_t offset;
  std::u16string text;
};

std::vector<Ref> Refs(const CMyBook& book) {
  std::vector<Ref> refs;
  ForEachSentence(*book.GetBook(), [&](const tagSentenceBinary& s) {
    ForEachStringRef(s, [&](const StringRef& ref) {
      refs.push_back({ref.Offset, ReadString(book.GetString(ref.Offset))});
    });
  });
  return refs;
}

// `book` with every string offset 0: the records without their pointers.
tagBookInfo WithoutOffsets(tagBookInfo book) {
  ForEachSentence(book, [](tagSentenceBinary& s) {
    ForEachStringRef(s, [](StringRef& ref) { ref.Offset = 0; });
  });
  return book;
}

// Positions in VariedBook's image, from the layout: its first lesson starts
// behind the header and holds two key sentences, then its dialogs.
constexpr std::uint32_t kLesson0 = kBookHeaderSize;
constexpr std::uint32_t kAux1At = kLesson0 + ImageOffsetOf<tagLessonInfo>("Aux1");
constexpr std::uint32_t kKeyCountAt = kLesson0 + kKeySentenceCountAt;
constexpr std::uint32_t kKey0At = kKeyCountAt + kCountSize;
constexpr std::uint32_t kKey1At = kKey0At + kSentenceSize;
constexpr std::uint32_t kDialogsAt = kKey1At + kSentenceSize;
constexpr std::uint32_t kDialog0IdAt = kDialogsAt + 4;

struct SaveCase {
  const char* name;
  bool load;                  // VariedBook loaded first, or a fresh object
  void (*edit)(CMyBook& book);
  // The file expected from the loaded image, when its bytes are fixed.
  std::optional<Bytes> (*expected)(const SampleBook& sample);
  // How much longer than the held region the tree's region is: the pool
  // moves by this much. 0 when the region fits.
  std::uint32_t growth;
};

void NoEdit(CMyBook&) {}
std::optional<Bytes> SameImage(const SampleBook& s) { return s.image; }
std::optional<Bytes> NotFixed(const SampleBook&) { return std::nullopt; }

// A lesson with one sentence, 448 + 66 bytes.
tagLessonInfo OneSentenceLesson(std::uint32_t offset) {
  tagLessonInfo lesson;
  lesson.LessonId = 40;
  tagSentenceBinary s;
  s.English.Offset = offset;
  s.Chinese.Offset = 0;
  lesson.FreeDialog.push_back(s);
  return lesson;
}

const SaveCase kSaveCases[] = {
    {"PlainBookSavedAtOnce", true, NoEdit, SameImage, 0},
    {"FreshObject", false, NoEdit,
     [](const SampleBook&) -> std::optional<Bytes> { return Bytes(kBookHeaderSize, 0); }, 0},
    {"AfterUnload", true, [](CMyBook& b) { b.Unload(); },
     [](const SampleBook& s) -> std::optional<Bytes> {
       Bytes image = s.image;
       std::fill(image.begin(), image.begin() + kBookHeaderSize, 0);
       return image;
     },
     0},
    {"ChangedNumbers", true,
     [](CMyBook& b) {
       tagLessonInfo& lesson = b.GetBookForFriend()->Lessons[0];
       lesson.KeySentences[0].Interval = 0x01020304;
       lesson.Dialogs[0].DialogId = -77;
       lesson.Aux1 = 0x0A0B0C0D;
     },
     [](const SampleBook& s) -> std::optional<Bytes> {
       Bytes image = s.image;
       StoreLE32(image.data() + kKey0At + 4, 0x01020304);
       StoreLE32Signed(image.data() + kDialog0IdAt, -77);
       StoreLE32(image.data() + kAux1At, 0x0A0B0C0D);
       return image;
     },
     0},
    {"TitleKeepsUnitsBehindItsTerminator", true,
     [](CMyBook& b) {
       MyBookChar* name = b.GetBookForFriend()->BookName;
       std::fill(name, name + kMyBookTitleUnits, MyBookChar{0});
       name[0] = u'N';
       name[60] = u'Q';
       name[99] = 0xD800;
     },
     [](const SampleBook& s) -> std::optional<Bytes> {
       Bytes image = s.image;
       std::fill(image.begin() + kBookNameAt, image.begin() + kBookNameAt + kTitleBytes, 0);
       StoreLE16(image.data() + kBookNameAt, u'N');
       StoreLE16(image.data() + kBookNameAt + 120, u'Q');
       StoreLE16(image.data() + kBookNameAt + 198, 0xD800);
       return image;
     },
     0},
    // The region shrinks by one record; the 66 bytes in front of the pool
    // keep what they held.
    {"LastKeySentenceRemoved", true,
     [](CMyBook& b) { b.GetBookForFriend()->Lessons[0].KeySentences.pop_back(); },
     [](const SampleBook& s) -> std::optional<Bytes> {
       const std::size_t end = s.region_size;
       return Concat({Slice(s.image, 0, kKeyCountAt), LE32(1), Slice(s.image, kKey0At, kKey1At),
                      Slice(s.image, kDialogsAt, end), Slice(s.image, end - kSentenceSize, end),
                      Slice(s.image, end, s.image.size())});
     },
     0},
    // A key sentence, a dialog of one sentence and a lesson of one: the pool
    // moves 66 + 74 + 514 bytes. The new sentences point into the header
    // (kept), into the pool (moved) and past the image (still past it).
    {"AppendedRecordsMoveThePool", true,
     [](CMyBook& b) {
       MyBookULong len;
       b.GetBaseAddrForFriend(&len);
       tagLessonInfo& lesson = b.GetBookForFriend()->Lessons[0];
       tagSentenceBinary extra = lesson.KeySentences[1];
       extra.PartEnglish.Offset = len + 2;
       extra.AsrBnf.Offset = 0xFFFFFFF0;
       lesson.KeySentences.push_back(extra);
       lesson.Dialogs.push_back({9, {lesson.FreeDialog[0]}});
       b.GetBookForFriend()->Lessons.push_back(OneSentenceLesson(len - 3));
     },
     NotFixed, 66 + 74 + 514},
    {"LessonsAddedToAFreshObject", false,
     [](CMyBook& b) { b.GetBookForFriend()->Lessons.push_back(OneSentenceLesson(3)); },
     NotFixed, kBookHeaderSize + 514},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveTest : public ::testing::TestWithParam<SaveCase> {
 protected:
  test::ScratchDir dir_;
};

TEST_P(SaveTest, SavesTheBookAndLoadsBackWithTheSameStrings) {
  const SaveCase& c = GetParam();
  const SampleBook sample = c.load ? test::VariedBook() : test::EmptyBook();
  const Bytes held = c.load ? sample.image : Bytes();
  const std::uint32_t held_end = c.load ? sample.region_size : 0;
  CMyBook book;
  if (c.load) {
    WriteFileBytes(dir_.File("in.dat"), sample.image);
    ASSERT_EQ(book.Load(P(Path16(dir_.File("in.dat"))), 0, nullptr), 1);
  }
  c.edit(book);
  const tagBookInfo tree = *book.GetBook();
  const Bytes image = test::HeldImage(book);

  const std::string out = dir_.File("out.dat");
  book.BinToFile(P(Path16(out)));
  EXPECT_TRUE(*book.GetBook() == tree) << "the tree changed";
  EXPECT_EQ(test::HeldImage(book), image) << "the image changed";

  const Bytes saved = ReadFileBytes(out);
  // The writer alone, into memory, writes what the file holds.
  BookFileLayout layout;
  ASSERT_TRUE(LayOutBookFile(tree, image.data(), static_cast<std::uint32_t>(image.size()),
                             &layout));
  Bytes written;
  MemorySink sink(&written);
  WriteBookFile(tree, image.data(), static_cast<std::uint32_t>(image.size()), layout, sink);
  EXPECT_EQ(written, saved);
  if (const std::optional<Bytes> expected = c.expected(sample)) {
    EXPECT_EQ(saved, *expected);
  }
  if (c.growth > 0) {
    ASSERT_EQ(saved.size(), held.size() + c.growth);
    EXPECT_EQ(Slice(saved, held_end + c.growth, saved.size()), Slice(held, held_end, held.size()))
        << "the pool did not move intact";
  }

  CMyBook reloaded;
  ASSERT_EQ(reloaded.Load(P(Path16(out)), 0, nullptr), 1);
  if (c.growth == 0) {
    EXPECT_TRUE(*reloaded.GetBook() == tree);
  } else {
    EXPECT_TRUE(WithoutOffsets(*reloaded.GetBook()) == WithoutOffsets(tree));
  }
  // Every string of the pool reads the same from the saved file. Offsets
  // into the record region stay as they were; the others move with the pool
  // and, past the image, stay past it.
  const std::vector<Ref> before = Refs(book);
  const std::vector<Ref> after = Refs(reloaded);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::uint32_t was = before[i].offset;
    if (was < held_end) {
      EXPECT_EQ(after[i].offset, was) << "reference " << i;
      continue;
    }
    const std::uint64_t moved = std::uint64_t{was} + c.growth;
    EXPECT_EQ(after[i].offset, std::min<std::uint64_t>(moved, 0xFFFFFFFF)) << "reference " << i;
    EXPECT_EQ(after[i].text, before[i].text) << "reference " << i;
  }
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{c.load ? "in.dat" : "out.dat", "out.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                           return std::string(info.param.name);
                         });

// The held image of an encrypted book is the decrypted one: it saves as the
// plain book, without pad bytes, and loads back with the flag clear.
// A grown region's sentences, written in batches, are the tree's with every
// pool offset moved, whatever the lengths of the lists against the batch:
// the reference shifts a copy of the tree and encodes it record by record.
TEST(WriterTest, GrownRegionShiftsEveryPoolOffset) {
  for (int per_section : {1, 31, 32, 33, 70}) {
    const SampleBook sample = test::UniformBook(2, per_section);
    tagBookInfo tree = sample.tree;
    tree.Lessons[0].KeySentences.push_back(tree.Lessons[1].FreeDialog.back());
    tree.Lessons[1].KeySentences.front().Chinese.Offset = 3;  // inside the region
    const auto length = static_cast<std::uint32_t>(sample.image.size());
    BookFileLayout layout;
    ASSERT_TRUE(LayOutBookFile(tree, sample.image.data(), length, &layout));
    ASSERT_EQ(layout.shift(), kSentenceSize);

    Bytes written;
    MemorySink sink(&written);
    WriteBookFile(tree, sample.image.data(), length, layout, sink);

    tagBookInfo shifted = tree;
    ForEachSentence(shifted, [&](tagSentenceBinary& s) {
      ForEachStringRef(s, [&](StringRef& ref) {
        if (ref.Offset >= sample.region_size) ref.Offset += kSentenceSize;
      });
    });
    Bytes expected;
    MemorySink expected_sink(&expected);
    EncodeRecordRegion(shifted, expected_sink);
    expected.insert(expected.end(), sample.image.begin() + sample.region_size,
                    sample.image.end());
    EXPECT_EQ(written, expected) << per_section << " sentences a section";
  }
}

TEST(BinToFileTest, EncryptedBookSavesAsItsPlainImage) {
  const SampleBook sample = test::VariedBook();
  const unsigned char password[] = "secret";
  const Bytes cipher = EncryptImage(sample.image, password);
  ASSERT_FALSE(cipher.empty());
  test::ScratchDir dir;
  WriteFileBytes(dir.File("in.enc"), cipher);
  CMyBook book;
  ASSERT_EQ(book.Load(P(Path16(dir.File("in.enc"))), 1, password), 1);
  book.BinToFile(P(Path16(dir.File("out.dat"))));
  EXPECT_EQ(ReadFileBytes(dir.File("out.dat")), sample.image);

  CMyBook plain;
  ASSERT_EQ(plain.Load(P(Path16(dir.File("out.dat"))), 0, nullptr), 1);
  EXPECT_TRUE(*plain.GetBook() == sample.tree);
  for (const auto& [offset, text] : sample.strings) {
    EXPECT_EQ(ReadString(plain.GetString(offset)), text) << "offset " << offset;
  }
}

TEST(BinToFileTest, CreatesDirectoriesOfEitherSeparatorAndLeavesNothingOfALongerFile) {
  test::ScratchDir dir;
  const SampleBook sample = test::WorkedExampleBook();
  WriteFileBytes(dir.File("in.dat"), sample.image);
  CMyBook book;
  ASSERT_EQ(book.Load(P(Path16(dir.File("in.dat"))), 0, nullptr), 1);

  const std::string nested = dir.File("a/b/c/book.dat");
  book.BinToFile(P(Path16(nested)));
  EXPECT_EQ(ReadFileBytes(nested), sample.image);

  WriteFileBytes(nested, Bytes(sample.image.size() * 3, 0x5A));
  book.BinToFile(P(Path16(nested)));
  EXPECT_EQ(ReadFileBytes(nested), sample.image);

  // A backslash separates names as a slash does, for the directories a save
  // creates, the file it writes, the file Load reads and the report.
  test::ScratchDir bs_dir;
  for (const char* name : {"bs\\dir\\f.book", "bs/dir\\g.book", "bs\\dir/h.book"}) {
    SCOPED_TRACE(name);
    const std::u16string path = Path16(bs_dir.path() + "\\" + name);
    book.BinToFile(P(path));
    std::string native = bs_dir.File(name);
    std::replace(native.begin(), native.end(), '\\', '/');
    EXPECT_EQ(ReadFileBytes(native), sample.image);
    CMyBook back;
    EXPECT_EQ(back.Load(P(path), 0, nullptr), 1);
    EXPECT_TRUE(*back.GetBook() == sample.tree);
  }
  book.Dump(P(Path16(bs_dir.File("bs\\dir\\report.txt"))));
  EXPECT_FALSE(ReadFileBytes(bs_dir.File("bs/dir/report.txt")).empty());
  EXPECT_EQ(bs_dir.Entries(), (std::set<std::string>{"bs"}));
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(bs_dir.File("bs/dir"))) {
    written.insert(entry.path().filename().string());
  }
  EXPECT_EQ(written, (std::set<std::string>{"f.book", "g.book", "h.book", "report.txt"}));
}

// Paths that cannot be written save nothing; the directories named in front
// of the last separator are still made.
TEST(BinToFileTest, UnwritablePathsWriteNothing) {
  test::ScratchDir dir;
  CMyBook book;
  WriteFileBytes(dir.File("plain"), {1, 2, 3});
  std::filesystem::create_directory(dir.File("taken"));
  const std::string paths[] = {
      dir.File("taken"),             // names a directory
      dir.File("made/taken/"),       // ends in a separator
      dir.File("plain/sub/book.dat"),  // a parent that cannot be created
      "",
  };
  for (const std::string& path : paths) book.BinToFile(P(Path16(path)));
  book.BinToFile(nullptr);

  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"made", "plain", "taken"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("taken")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("made/taken")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("made/taken")));
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), Bytes({1, 2, 3}));
}

// The disk fills while the new book is written: the old one stays as it
// was, no temporary is left behind, and the next save succeeds.
TEST(BinToFileTest, FullDiskKeepsTheOldBook) {
  test::ScratchDir dir;
  const SampleBook old_book = test::UniformBook(1, 1);
  const SampleBook new_book = test::VariedBook();
  WriteFileBytes(dir.File("book.dat"), old_book.image);
  WriteFileBytes(dir.File("in.dat"), new_book.image);
  CMyBook book;
  ASSERT_EQ(book.Load(P(Path16(dir.File("in.dat"))), 0, nullptr), 1);
  ASSERT_GT(new_book.image.size(), 600u);
  {
    test::FileSizeLimit limit(600);
    book.BinToFile(P(Path16(dir.File("book.dat"))));
  }
  EXPECT_EQ(ReadFileBytes(dir.File("book.dat")), old_book.image);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"book.dat", "in.dat"}));

  book.BinToFile(P(Path16(dir.File("book.dat"))));
  EXPECT_EQ(ReadFileBytes(dir.File("book.dat")), new_book.image);
}

// Every platform writes the same bytes. The reference book, its encryption
// with the password "pw" and its report come from the Linux build.
TEST(ReferenceFilesTest, SavedEncryptedAndReportedAsTheReferenceFiles) {
  const std::string reference = std::string(MYBOOK_TESTDATA) + "/small_book";
  const Bytes image = ReadFileBytes(reference + ".dat");
  const Bytes encrypted = ReadFileBytes(reference + ".enc");
  test::ScratchDir dir;
  static const unsigned char kPassword[] = "pw";
  EXPECT_EQ(EncryptImage(image, kPassword), encrypted);

  CMyBook plain;
  ASSERT_EQ(plain.Load(P(Path16(reference + ".dat")), 0, nullptr), 1);
  plain.Dump(P(dir.Path16("report.txt")));
  EXPECT_EQ(dir.Read("report.txt"), ReadFileBytes(reference + ".txt"));
  CMyBook decrypted;
  ASSERT_EQ(decrypted.Load(P(Path16(reference + ".enc")), 1, kPassword), 1);
  decrypted.BinToFile(P(dir.Path16("saved.dat")));
  EXPECT_EQ(dir.Read("saved.dat"), image);
}

}  // namespace
}  // namespace mybook
