// Value semantics of the book records: copies share nothing with their
// source and carry every unit of every title.
#include <gtest/gtest.h>

#include "book/records.h"
#include "testing/record_equal.h"
#include "testing/sample_books.h"

namespace mybook {
namespace {

TEST(RecordsTest, CopiedLessonOwnsEverythingAndKeepsAllTitleUnits) {
  const test::SampleBook sample = test::VariedBook();
  tagBookInfo tree = sample.tree;
  tagLessonInfo lesson = tree.Lessons[0];
  // Destroys the lesson that was copied from, so a copy still pointing into its lists would now
  // read freed memory; `sample` stays intact for comparing.
  tree.Lessons.clear();  // the source is gone
  EXPECT_TRUE(lesson == sample.tree.Lessons[0]);
  EXPECT_EQ(lesson.LessonEn[99], sample.tree.Lessons[0].LessonEn[99]);
  // A lone surrogate after the terminator is lost by a copy that stops at the zero or converts the
  // text.
  EXPECT_EQ(lesson.LessonCn[99], 0xD800);  // behind the terminator

  lesson.Dialogs[0].Sentences[0].SentenceId = 9999;
  EXPECT_EQ(sample.tree.Lessons[0].Dialogs[0].Sentences[0].SentenceId, 201);
}

TEST(RecordsTest, AssignmentReplacesListsAndKeepsEmptyOnes) {
  tagLessonInfo five;
  // Assigning two dialogs over these five must shrink the list, empty dialog 0 and grow dialog 1
  // from one sentence to two.
  for (int i = 0; i < 5; ++i) five.Dialogs.push_back({i, {tagSentenceBinary()}});
  tagLessonInfo two;
  two.Dialogs.push_back({10, {}});
  two.Dialogs.push_back({11, {tagSentenceBinary(), tagSentenceBinary()}});
  tagReadingArticleInfo article;
  article.Paragraphs.resize(2);  // two empty paragraphs
  two.ReadingArticles.push_back(article);

  five = two;
  ASSERT_EQ(five.Dialogs.size(), 2u);
  EXPECT_EQ(five.Dialogs[0].DialogId, 10);
  EXPECT_TRUE(five.Dialogs[0].Sentences.empty());
  EXPECT_EQ(five.Dialogs[1].Sentences.size(), 2u);
  ASSERT_EQ(five.ReadingArticles.size(), 1u);
  EXPECT_EQ(five.ReadingArticles[0].Paragraphs.size(), 2u);
  EXPECT_TRUE(five == two);

  five.Dialogs[1].Sentences[0].SentenceId = 5;
  EXPECT_EQ(two.Dialogs[1].Sentences[0].SentenceId, 0);

  const tagLessonInfo before = two;
  // Self-assignment must not empty the lists before reading them; `before` is a separate copy to
  // compare with.
  tagLessonInfo& self = two;
  two = self;
  EXPECT_TRUE(two == before);
}

TEST(RecordsTest, NewRecordsAreZero) {
  const tagBookInfo book;
  const tagSentenceBinary s;
  EXPECT_EQ(book.BookId, 0);
  EXPECT_EQ(book.BookName[99], 0);
  EXPECT_TRUE(book.Lessons.empty());
  // Unary plus makes a temporary, so EXPECT_EQ, which takes references, does not bind to the field
  // itself.
  EXPECT_EQ(+s.WaveFileName.Extra, 0u);
  EXPECT_EQ(+s.Reserve4, 0);
}

}  // namespace
}  // namespace mybook
