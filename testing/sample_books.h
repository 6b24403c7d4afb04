// Book images made with the builder, with the tree each one parses into.
#ifndef MYBOOK_TESTING_SAMPLE_BOOKS_H_
#define MYBOOK_TESTING_SAMPLE_BOOKS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "book/records.h"

namespace mybook::test {

struct SampleBook {
  tagBookInfo tree;                  // what the image parses into
  std::vector<unsigned char> image;  // the plain book file
  std::uint32_t region_size = 0;     // where the string pool starts
  // The text at each pool offset the tree refers to.
  std::map<std::uint32_t, std::u16string> strings;
};

// Every kind of record and every field with a distinct value: negative and
// all-ones numbers, a 100-unit title without NUL, title units behind the
// terminator, Aux2 and Extra bits, empty lists of every kind (an empty
// dialog, an article without paragraphs, an empty paragraph, an empty
// lesson), strings at odd offsets and a string with CR LF inside, and one
// sentence whose English offset is 0.
SampleBook VariedBook();

// A book with `lessons` lessons of `sentences_per_section` sentences in each
// section (one dialog and one article of one paragraph), all strings shared.
SampleBook UniformBook(int lessons, int sentences_per_section);

// Where the counts of UniformBook(1, 1)'s image lie, in image order: the
// lesson count, then the lesson's key sentences, dialogs, the dialog's
// sentences, free dialog, articles, the article's paragraphs and the
// paragraph's sentences.
std::vector<std::uint32_t> UniformBookCountsAt();

// A book whose fields are filled through the field lists, so that it keeps
// up with them: every list holds one element (a paragraph one sentence),
// every number a value of its own counting up from 1001 in list order
// (Aux2 that value times 0x100000001, a role a letter from 'A'), every title
// and string the text "<field name> <number>" with the next number, and
// every Extra the next number after its string's. The strings are each
// stored once, in the order they are met.
SampleBook EveryFieldBook();

// The book with no lessons: its 228-byte header alone.
SampleBook EmptyBook();

// A book of one lesson with one sentence in each section, the worked
// example of the text report.
SampleBook WorkedExampleBook();

// A book of one lesson whose key sentences' English texts are what
// spreadsheet programs change or run (SpreadsheetTexts(), sentence ids 1,
// 2, ... in that order), then two key sentences that share the id 90
// ("first 90", "second 90"). Every other text is plain.
SampleBook SpreadsheetBook();
const std::vector<std::u16string>& SpreadsheetTexts();

}  // namespace mybook::test

#endif  // MYBOOK_TESTING_SAMPLE_BOOKS_H_
