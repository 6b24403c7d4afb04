// Visits every sentence of a record tree in image order: key sentences,
// dialog sentences, free dialog, then reading sentences, lesson by lesson.
#ifndef MYBOOK_IMAGE_SENTENCE_WALK_H_
#define MYBOOK_IMAGE_SENTENCE_WALK_H_

#include "book/MyBook.h"

namespace mybook {

// `Book` is tagBookInfo or const tagBookInfo; `fn` takes a (const)
// tagSentenceBinary&.
template <class Book, class Fn>
void ForEachSentence(Book& book, Fn&& fn) {
  for (auto& lesson : book.Lessons) {
    for (auto& s : lesson.KeySentences) fn(s);
    for (auto& dialog : lesson.Dialogs) {
      for (auto& s : dialog.Sentences) fn(s);
    }
    for (auto& s : lesson.FreeDialog) fn(s);
    for (auto& article : lesson.ReadingArticles) {
      for (auto& paragraph : article.Paragraphs) {
        for (auto& s : paragraph) fn(s);
      }
    }
  }
}

// Visits the five string references of a sentence, in record order.
template <class Sentence, class Fn>
void ForEachStringRef(Sentence& s, Fn&& fn) {
  fn(s.English);
  fn(s.PartEnglish);
  fn(s.Chinese);
  fn(s.AsrBnf);
  fn(s.WaveFileName);
}

}  // namespace mybook

#endif  // MYBOOK_IMAGE_SENTENCE_WALK_H_
