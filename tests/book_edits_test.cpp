// The edit model on books of several shapes: every text and title set, a
// sentence added with texts, records removed and moved, undone and redone,
// and the saved file parsing back into the same tree with the same texts,
// diff showing the edits alone and lint finding nothing new; refused edits
// leaving tree and image byte for byte as they were; texts held once; the
// history within its bound.
#include "document/book_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "content/book_diff.h"
#include "content/lint.h"
#include "image/book_parser.h"
#include "image/book_writer.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"
#include "testing/sample_documents.h"

namespace mybook {
namespace {

using test::SampleBook;

// Every text of a book as a reader sees it: the titles, then each
// sentence's five strings, in image order. A reference into the record
// region (the varied book's English at offset 0) reads what the region
// holds when it is saved, so it counts as its offset alone.
std::vector<std::u16string> AllTexts(const tagBookInfo& tree, const std::vector<unsigned char>& image) {
  BookFileLayout layout;
  LayOutBookFile(tree, image.data(), static_cast<std::uint32_t>(image.size()), &layout);
  const std::uint32_t region = layout.held_end;
  Document doc = test::DocumentOf({tree, image, 0, {}});
  BookEditor editor(&doc);
  std::vector<std::u16string> texts;
  auto add = [&](const Place& place, const char* field) {
    std::u16string text;
    EXPECT_TRUE(editor.GetText(place, field, &text).ok()) << field;
    texts.push_back(text);
  };
  add(Place{}, "BookName");
  for (std::uint32_t l = 0; l < tree.Lessons.size(); ++l) {
    add({RecordKind::kLesson, l}, "LessonEn");
    add({RecordKind::kLesson, l}, "LessonCn");
    for (std::uint32_t a = 0; a < tree.Lessons[l].ReadingArticles.size(); ++a) {
      add({RecordKind::kArticle, l, Section::kKeySentences, a}, "ReadingTitleEn");
    }
  }
  ForEachSentence(tree, [&](const tagSentenceBinary& s) {
    ForEachStringRef(s, [&](const StringRef& ref) {
      const std::uint32_t at = ref.Offset;
      std::u16string text;
      if (at < region) {
        texts.push_back(u"region " + std::u16string(1, static_cast<char16_t>(at)));
        return;
      }
      for (std::size_t i = at; i + 1 < image.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(image[i] | image[i + 1] << 8);
        if (unit == 0) break;
        text.push_back(unit);
      }
      texts.push_back(text);
    });
  });
  return texts;
}

// The file a save writes, parsed back.
struct Saved {
  std::vector<unsigned char> bytes;
  tagBookInfo tree;
};

Saved Save(const Document& doc) {
  Saved saved;
  saved.bytes = test::SavedBytes(doc);
  EXPECT_TRUE(ParseBookImage(saved.bytes.data(), static_cast<std::uint32_t>(saved.bytes.size()),
                             &saved.tree));
  return saved;
}

// The rules whose findings lint gives.
std::set<std::string> LintCodes(const tagBookInfo& tree, const std::vector<unsigned char>& image) {
  std::set<std::string> codes;
  for (const content::LintFinding& f :
       content::LintBook(tree, image.data(), static_cast<std::uint32_t>(image.size()), {})) {
    codes.insert(f.rule->code);
  }
  return codes;
}

bool Includes(const std::set<std::string>& all, const std::set<std::string>& some) {
  return std::includes(all.begin(), all.end(), some.begin(), some.end());
}

std::vector<content::BookChange> Diff(const Document& a, const Saved& b) {
  return content::DiffBooks(
      {&a.tree(), a.image().data(), static_cast<std::uint32_t>(a.image().size())},
      {&b.tree, b.bytes.data(), static_cast<std::uint32_t>(b.bytes.size())});
}

Place Sentence(std::uint32_t lesson, Section section, std::uint32_t index, std::uint32_t item = 0,
               std::uint32_t paragraph = 0) {
  return {RecordKind::kSentence, lesson, section, item, paragraph, index};
}

Place Lesson(std::uint32_t lesson) { return {RecordKind::kLesson, lesson}; }

const char* const kSentenceTexts[] = {"English", "PartEnglish", "Chinese", "AsrBnf",
                                      "WaveFileName"};

struct Shape {
  const char* name;
  SampleBook (*make)();
};

SampleBook Uniform() { return test::UniformBook(2, 2); }

const Shape kShapes[] = {
    {"varied", test::VariedBook},
    {"uniform", Uniform},
    {"worked", test::WorkedExampleBook},
};

class EditShapes : public ::testing::TestWithParam<Shape> {};

// The whole round: texts, a title, a sentence added with texts, one removed,
// one moved; saved and parsed back it is the same tree with the same texts,
// diff finds exactly these edits, lint nothing new; undone, the texts and
// tree are the book's as opened, redone the edited ones again.
TEST_P(EditShapes, EditsSaveUndoAndRedo) {
  const SampleBook book = GetParam().make();
  Document original = test::DocumentOf(book);
  Document doc = test::DocumentOf(book);
  BookEditor editor(&doc);
  const std::set<std::string> lint_before = LintCodes(book.tree, book.image);

  ASSERT_FALSE(book.tree.Lessons.empty());
  ASSERT_GE(book.tree.Lessons[0].KeySentences.size(), 1u);
  const Place first = Sentence(0, Section::kKeySentences, 0);
  for (const char* field : kSentenceTexts) {
    ASSERT_TRUE(editor.SetTextUtf8(first, field, std::string("new ") + field + " \xE4\xBD\xA0").ok())
        << field;
  }
  ASSERT_TRUE(editor.SetTextUtf8(Lesson(0), "LessonEn", "A new title").ok());
  ASSERT_TRUE(editor.SetText(Place{}, "BookName", u"The book").ok());

  // A sentence added with texts, as one step.
  editor.Begin();
  const Place added = Sentence(0, Section::kFreeDialog, 0);
  ASSERT_TRUE(editor.Insert(added).ok());
  ASSERT_TRUE(editor.SetNumber(added, "SentenceId", 9001).ok());
  ASSERT_TRUE(editor.SetNumber(added, "Role", 'B').ok());
  ASSERT_TRUE(editor.SetTextUtf8(added, "English", "Added.").ok());
  ASSERT_TRUE(editor.SetTextUtf8(added, "Chinese", "\xE5\x8A\xA0").ok());
  ASSERT_TRUE(editor.SetTextUtf8(added, "WaveFileName", "added.wav").ok());
  editor.Commit();

  const std::size_t keys = doc.tree().Lessons[0].KeySentences.size();
  if (keys >= 2) {
    ASSERT_TRUE(editor.Move(Sentence(0, Section::kKeySentences, 0),
                            Sentence(0, Section::kKeySentences, static_cast<std::uint32_t>(keys - 1)))
                    .ok());
    ASSERT_TRUE(editor.Remove(Sentence(0, Section::kKeySentences, 0)).ok());
  }

  const tagBookInfo edited_tree = doc.tree();
  const std::vector<std::u16string> edited = AllTexts(doc.tree(), doc.image());
  const Saved saved = Save(doc);

  EXPECT_EQ(AllTexts(saved.tree, saved.bytes), edited);
  // The texts replaced stay in the pool, unreached, until Compact.
  std::set<std::string> lint_after = LintCodes(saved.tree, saved.bytes);
  lint_after.erase("MB116");
  EXPECT_TRUE(Includes(lint_before, lint_after)) << "lint finds nothing new";

  // diff: the header and the lesson changed, the sentence added, the key
  // sentences moved and removed; nothing else.
  std::set<std::string> kinds;
  for (const content::BookChange& change : Diff(original, saved)) {
    std::string where = change.place.empty() ? "book" : change.place.back().noun;
    kinds.insert(std::to_string(change.kind) + " " + where);
  }
  // The first key sentence has new texts; with a second one, that one is
  // removed, and with a third, the first moved behind it.
  std::set<std::string> expected = {"0 book", "0 lesson", "0 key sentence",
                                    "1 free dialog sentence"};
  if (keys >= 2) expected.insert("2 key sentence");
  if (keys >= 3) expected.insert("3 key sentence");
  EXPECT_EQ(kinds, expected);

  while (editor.CanUndo()) ASSERT_TRUE(editor.Undo().ok());
  EXPECT_EQ(doc.tree(), book.tree);
  const Saved undone = Save(doc);
  EXPECT_TRUE(Diff(original, undone).empty());
  EXPECT_EQ(std::vector<unsigned char>(undone.bytes.begin(), undone.bytes.begin() + book.image.size()),
            book.image)
      << "the edits' texts stand behind the pool alone";

  while (editor.CanRedo()) ASSERT_TRUE(editor.Redo().ok());
  EXPECT_EQ(doc.tree(), edited_tree);
  EXPECT_EQ(AllTexts(doc.tree(), doc.image()), edited);
}

// Refused edits change nothing: not the tree, not the image, not the
// version, not the history.
TEST_P(EditShapes, RefusedEditsChangeNothing) {
  const SampleBook book = GetParam().make();
  Document doc = test::DocumentOf(book);
  BookEditor editor(&doc);
  const Place s = Sentence(0, Section::kKeySentences, 0);
  const std::uint32_t lessons = static_cast<std::uint32_t>(book.tree.Lessons.size());
  const std::u16string long_title(101, u'x');
  const std::u16string zero(u"a\0b", 3);
  // Never read: its length is judged first.
  const std::u16string_view huge(long_title.data(), std::size_t{0x40000000});

  struct Case {
    const char* name;
    StatusCode code;
    Status (*edit)(BookEditor&, const Place&, std::uint32_t, const std::u16string&,
                   const std::u16string&, std::u16string_view);
  };
  const Case cases[] = {
      {"0 unit", StatusCode::kInvalid,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string& z,
          const std::u16string&, std::u16string_view) { return e.SetText(p, "English", z); }},
      {"0 unit in a title", StatusCode::kInvalid,
       [](BookEditor& e, const Place&, std::uint32_t, const std::u16string& z,
          const std::u16string&, std::u16string_view) { return e.SetText({}, "BookName", z); }},
      {"not UTF-8", StatusCode::kInvalid,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.SetTextUtf8(p, "Chinese", "\xC3("); }},
      {"encoded surrogate", StatusCode::kInvalid,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) {
         return e.SetTextUtf8(p, "Chinese", "\xED\xA0\x80");
       }},
      {"past 2 GiB - 1 bytes", StatusCode::kTooLarge,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view h) { return e.SetText(p, "AsrBnf", h); }},
      {"title of 101 units", StatusCode::kTooLarge,
       [](BookEditor& e, const Place&, std::uint32_t, const std::u16string&,
          const std::u16string& t, std::u16string_view) {
         return e.SetText({RecordKind::kLesson, 0}, "LessonCn", t);
       }},
      {"bad text field", StatusCode::kInvalid,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.SetText(p, "Offset", u"x"); }},
      {"title of another record", StatusCode::kInvalid,
       [](BookEditor& e, const Place&, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.SetText({}, "LessonEn", u"x"); }},
      {"bad number field", StatusCode::kInvalid,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.SetNumber(p, "English", 1); }},
      {"role of two units", StatusCode::kRange,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.SetNumber(p, "Role", 0x10000); }},
      {"negative role", StatusCode::kRange,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.SetNumber(p, "Role", -1); }},
      {"id past 32 bits", StatusCode::kRange,
       [](BookEditor& e, const Place&, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) {
         return e.SetNumber({}, "BookId", std::int64_t{1} << 31);
       }},
      {"lesson past the end", StatusCode::kRange,
       [](BookEditor& e, const Place&, std::uint32_t n, const std::u16string&,
          const std::u16string&, std::u16string_view) {
         return e.SetText({RecordKind::kLesson, n}, "LessonEn", u"x");
       }},
      {"insert past the end", StatusCode::kRange,
       [](BookEditor& e, const Place&, std::uint32_t n, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.Insert({RecordKind::kLesson, n + 1}); }},
      {"remove past the end", StatusCode::kRange,
       [](BookEditor& e, const Place&, std::uint32_t n, const std::u16string&,
          const std::u16string&, std::u16string_view) {
         return e.Remove(Sentence(0, Section::kKeySentences, 1000 * n));
       }},
      {"no such section", StatusCode::kInvalid,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) {
         Place q = p;
         q.section = static_cast<Section>(9);
         return e.SetText(q, "English", u"x");
       }},
      {"move to another kind", StatusCode::kInvalid,
       [](BookEditor& e, const Place& p, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.Move(p, {RecordKind::kLesson, 0}); }},
      {"move past the end", StatusCode::kRange,
       [](BookEditor& e, const Place&, std::uint32_t n, const std::u16string&,
          const std::u16string&, std::u16string_view) {
         return e.Move({RecordKind::kLesson, 0}, {RecordKind::kLesson, n});
       }},
      {"nothing to undo", StatusCode::kRange,
       [](BookEditor& e, const Place&, std::uint32_t, const std::u16string&,
          const std::u16string&, std::u16string_view) { return e.Undo(); }},
  };
  for (const Case& c : cases) {
    const Status status = c.edit(editor, s, lessons, zero, long_title, huge);
    EXPECT_EQ(status.code(), c.code) << c.name << ": " << status.message();
    EXPECT_FALSE(status.message().empty()) << c.name;
    EXPECT_EQ(doc.tree(), book.tree) << c.name;
    EXPECT_EQ(doc.image(), book.image) << c.name;
    EXPECT_EQ(doc.version(), 0u) << c.name;
    EXPECT_FALSE(editor.CanUndo()) << c.name;
  }
  EXPECT_EQ(test::SavedBytes(doc), book.image) << "an untouched document saves byte for byte";
}

// Compact keeps what every reference reads and nothing else: diff finds
// no change, lint no unreached pool bytes, and a second Compact finds the
// book compact already.
TEST_P(EditShapes, CompactKeepsWhatReadersSee) {
  const SampleBook book = GetParam().make();
  Document doc = test::DocumentOf(book);
  BookEditor editor(&doc);
  const Place first = Sentence(0, Section::kKeySentences, 0);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(editor.SetText(first, "English", u"draft " + std::u16string(1, u'0' + i)).ok());
  }
  ASSERT_TRUE(editor.Remove(Sentence(0, Section::kKeySentences, 0)).ok());
  const Document edited = test::DocumentOf({doc.tree(), doc.image(), 0, {}});
  const std::uint64_t version = doc.version();

  ASSERT_TRUE(editor.Compact().ok());
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_GT(doc.version(), version);
  EXPECT_LT(doc.image().size(), edited.image().size());
  const Saved saved = Save(doc);
  EXPECT_EQ(saved.bytes, doc.image()) << "a compacted book is its own file";
  EXPECT_TRUE(Diff(edited, saved).empty());
  const std::set<std::string> lint = LintCodes(saved.tree, saved.bytes);
  EXPECT_EQ(lint.count("MB116"), 0u);
  EXPECT_TRUE(Includes(LintCodes(book.tree, book.image), lint));

  const std::vector<unsigned char> once = doc.image();
  ASSERT_TRUE(editor.Compact().ok());
  EXPECT_EQ(doc.image(), once);
  // Edits go on after it, over the new pool.
  ASSERT_TRUE(editor.Insert(first).ok());
  ASSERT_TRUE(editor.SetText(first, "Chinese", u"after").ok());
  ASSERT_TRUE(editor.Undo().ok());
  ASSERT_TRUE(editor.Undo().ok());
  EXPECT_EQ(test::SavedBytes(doc), std::vector<unsigned char>(doc.image().begin(),
                                                               doc.image().end()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, EditShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// A text goes behind the pool once however often it is set, and a text the
// book's pool holds already is pointed at, not copied; a new sentence's
// texts are an empty string of the pool, never the header's bytes.
TEST(BookEdits, TextsAreHeldOnce) {
  const SampleBook book = test::UniformBook(3, 2);
  Document doc = test::DocumentOf(book);
  BookEditor editor(&doc);
  const Place a = Sentence(0, Section::kKeySentences, 0);
  const Place b = Sentence(2, Section::kFreeDialog, 1);

  std::u16string held;
  ASSERT_TRUE(editor.GetText(Sentence(0, Section::kKeySentences, 1), "Chinese", &held).ok());
  ASSERT_TRUE(editor.SetText(a, "English", held).ok());
  EXPECT_EQ(doc.image().size(), book.image.size()) << "the pool's own text is reused";

  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(editor.SetText(i % 2 ? a : b, "English", i % 3 ? u"one" : u"two").ok());
  }
  EXPECT_EQ(doc.image().size(), book.image.size() + 8 + 8) << "\"one\" and \"two\" once each";

  const std::uint64_t version = doc.version();
  ASSERT_TRUE(editor.SetText(a, "English", u"two").ok());
  ASSERT_TRUE(editor.SetText(a, "English", u"two").ok());
  EXPECT_LE(doc.version(), version + 1) << "the text it shows already is no edit";

  ASSERT_TRUE(editor.Insert(Sentence(1, Section::kKeySentences, 0)).ok());
  const tagSentenceBinary& fresh = doc.tree().Lessons[1].KeySentences[0];
  for (const char* field : kSentenceTexts) {
    std::u16string text = u"?";
    ASSERT_TRUE(editor.GetText(Sentence(1, Section::kKeySentences, 0), field, &text).ok());
    EXPECT_EQ(text, u"") << field;
  }
  const std::uint32_t offset = fresh.English.Offset;  // packed: copied, not bound
  EXPECT_GE(offset, RecordRegionSize(book.tree));
}

// A book of no lessons grows one of every kind of record; what the editor
// inserts parses back from the saved file as it stands in the tree.
TEST(BookEdits, InsertsGrowAnEmptyBook) {
  const SampleBook book = test::EmptyBook();
  Document doc = test::DocumentOf(book);
  BookEditor editor(&doc);
  ASSERT_TRUE(editor.Insert(Lesson(0)).ok());
  ASSERT_TRUE(editor.Insert({RecordKind::kDialog, 0, Section::kDialogs, 0}).ok());
  ASSERT_TRUE(editor.Insert({RecordKind::kArticle, 0, Section::kReading, 0}).ok());
  ASSERT_TRUE(editor.Insert({RecordKind::kParagraph, 0, Section::kReading, 0, 0}).ok());
  ASSERT_TRUE(editor.Insert(Sentence(0, Section::kReading, 0, 0, 0)).ok());
  ASSERT_TRUE(editor.Insert(Sentence(0, Section::kDialogs, 0, 0)).ok());
  ASSERT_TRUE(editor.SetTextUtf8(Sentence(0, Section::kReading, 0, 0, 0), "English", "Read.").ok());
  ASSERT_TRUE(editor.SetTextUtf8({RecordKind::kArticle, 0, Section::kReading, 0}, "ReadingTitleEn",
                                 std::string(100, 'T'))
                  .ok());
  ASSERT_TRUE(editor.SetNumber(Lesson(0), "Aux2", INT64_MIN).ok());
  const Saved saved = Save(doc);
  EXPECT_EQ(AllTexts(saved.tree, saved.bytes), AllTexts(doc.tree(), doc.image()));
  EXPECT_EQ(saved.tree.Lessons[0].ReadingArticles[0].ReadingTitleEn[99], u'T');
}

// Moves within a list, either way, and into another list; a move and its
// undo are each other's mirror.
TEST(BookEdits, MovesKeepTheOthersInOrder) {
  const SampleBook book = test::UniformBook(4, 1);
  Document doc = test::DocumentOf(book);
  BookEditor editor(&doc);
  for (std::uint32_t l = 0; l < 4; ++l) {
    ASSERT_TRUE(editor.SetNumber(Lesson(l), "LessonId", 10 + l).ok());
  }
  auto ids = [&] {
    std::vector<int> out;
    for (const tagLessonInfo& l : doc.tree().Lessons) out.push_back(l.LessonId);
    return out;
  };
  ASSERT_TRUE(editor.Move(Lesson(0), Lesson(2)).ok());
  EXPECT_EQ(ids(), (std::vector<int>{11, 12, 10, 13}));
  ASSERT_TRUE(editor.Move(Lesson(3), Lesson(0)).ok());
  EXPECT_EQ(ids(), (std::vector<int>{13, 11, 12, 10}));
  ASSERT_TRUE(editor.Undo().ok());
  EXPECT_EQ(ids(), (std::vector<int>{11, 12, 10, 13}));

  // A dialog's sentence into the free dialog of another lesson.
  const tagSentenceBinary line = doc.tree().Lessons[1].Dialogs[0].Sentences[0];
  ASSERT_TRUE(editor.Move(Sentence(1, Section::kDialogs, 0, 0), Sentence(3, Section::kFreeDialog, 1)).ok());
  EXPECT_TRUE(doc.tree().Lessons[1].Dialogs[0].Sentences.empty());
  ASSERT_EQ(doc.tree().Lessons[3].FreeDialog.size(), 2u);
  EXPECT_EQ(doc.tree().Lessons[3].FreeDialog[1], line);
  ASSERT_TRUE(editor.Undo().ok());
  EXPECT_EQ(doc.tree().Lessons[1].Dialogs[0].Sentences[0], line);
}

// Groups: one step each; Rollback puts tree and image back byte for byte,
// an inner group's alone; the version counts every edit, undo and redo.
TEST(BookEdits, GroupsAreOneStep) {
  const SampleBook book = test::WorkedExampleBook();
  Document doc = test::DocumentOf(book);
  BookEditor editor(&doc);
  const Place s = Sentence(0, Section::kKeySentences, 0);

  editor.Begin();
  ASSERT_TRUE(editor.SetText(s, "English", u"rolled back").ok());
  ASSERT_TRUE(editor.Insert(Sentence(0, Section::kKeySentences, 0)).ok());
  EXPECT_EQ(editor.SetNumber(s, "Role", 0x10000).code(), StatusCode::kRange);
  EXPECT_EQ(editor.Undo().code(), StatusCode::kInvalid);
  editor.Rollback();
  EXPECT_EQ(doc.tree(), book.tree);
  EXPECT_EQ(doc.image(), book.image);
  EXPECT_FALSE(editor.CanUndo());

  editor.Begin();
  ASSERT_TRUE(editor.SetText(s, "English", u"kept").ok());
  editor.Begin();
  ASSERT_TRUE(editor.SetText(s, "Chinese", u"dropped").ok());
  editor.Rollback();
  ASSERT_TRUE(editor.SetNumber(s, "Interval", 5).ok());
  editor.Commit();
  std::u16string text;
  ASSERT_TRUE(editor.GetText(s, "Chinese", &text).ok());
  EXPECT_EQ(text, AllTexts(book.tree, book.image)[4 + 2]);  // after the 4 titles
  const std::uint64_t version = doc.version();
  ASSERT_TRUE(editor.Undo().ok());
  EXPECT_FALSE(editor.CanUndo()) << "the group was one step";
  EXPECT_EQ(doc.tree(), book.tree);
  ASSERT_TRUE(editor.Redo().ok());
  EXPECT_EQ(doc.version(), version + 2);
  ASSERT_TRUE(editor.GetText(s, "English", &text).ok());
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(doc.tree().Lessons[0].KeySentences[0].Interval, 5);

  // A new edit after an undo drops what could be redone.
  ASSERT_TRUE(editor.Undo().ok());
  ASSERT_TRUE(editor.SetNumber(s, "Reserve4", -7).ok());
  EXPECT_FALSE(editor.CanRedo());
}

// The history forgets its oldest steps past its bound, by the bytes of the
// records that removals hold, and undoes the ones it kept.
TEST(BookEdits, HistoryStaysWithinItsBound) {
  const SampleBook book = test::UniformBook(40, 50);  // 40 lessons of 200 sentences
  Document doc = test::DocumentOf(book);
  const std::size_t lesson_bytes = EncodedSize(book.tree.Lessons[0]);
  const std::size_t limit = 10 * lesson_bytes;
  BookEditor editor(&doc, limit);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(editor.Remove(Lesson(0)).ok());
  EXPECT_LE(editor.history_bytes(), limit);
  int undone = 0;
  while (editor.CanUndo()) {
    ASSERT_TRUE(editor.Undo().ok());
    ++undone;
  }
  EXPECT_GE(undone, 8);
  EXPECT_LT(undone, 40);
  EXPECT_EQ(doc.tree().Lessons.size(), static_cast<std::size_t>(undone));
}

}  // namespace
}  // namespace mybook
