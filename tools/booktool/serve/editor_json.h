// The book's records as the editor's page reads them, walked through the
// field lists (image/record_fields.h), so the page shows and edits every
// field under its list name and the labels the HTML page gives it:
//
// - a number is a JSON number, but an 8-byte one, which JavaScript cannot
//   hold exactly, is its "0x" hex text; a role is its code unit's number;
// - a title or a string is its text: a JSON string when it shows as it is,
//   else {"T": the text (a string, or an array of units where it is not
//   valid UTF-16), "S": its pieces, escapes marked}; a string whose offset
//   lies outside the image or that has no NUL adds "Bad": why;
// - a list is an array, a record an object.
//
// The schema gives each record's fields in list order with their type and
// how the page shows them, so the page draws what the list says.
#ifndef MYBOOK_TOOLS_BOOKTOOL_SERVE_EDITOR_JSON_H_
#define MYBOOK_TOOLS_BOOKTOOL_SERVE_EDITOR_JSON_H_

#include <cstdint>
#include <string>

#include "book/records.h"
#include "content/image_strings.h"
#include "content/text_codec.h"

namespace mybook::booktool::serve {

using content::Json;

// A text as the page takes it (see above).
Json TextJson(std::u16string_view units);

// The records, their strings read from the image `strings` looks into.
Json HeaderJson(const tagBookInfo& book);  // the header's fields, no lessons
Json LessonJson(const tagLessonInfo& lesson, content::ImageStringFinder* strings,
                std::uint32_t image_size);
Json SentenceJson(const tagSentenceBinary& sentence, content::ImageStringFinder* strings,
                  std::uint32_t image_size);

// {"Book", "Lesson", "Dialog", "Article", "Sentence"}: each an array of
// {"Name", "Type" (int32, int64, unit, title, text, list), "Page" (heading,
// item or none), and for a sentence "Column": {"Place", "Head", "Class",
// "Width", "Lang", "Folded"} or null}.
Json Schema();

// The header of `book` without its lessons, for a lint of the header alone.
tagBookInfo HeaderOnly(const tagBookInfo& book);
// A lesson without its sections, for a lint of the lessons' list alone.
tagLessonInfo LessonHeaderOnly(const tagLessonInfo& lesson);

}  // namespace mybook::booktool::serve

#endif  // MYBOOK_TOOLS_BOOKTOOL_SERVE_EDITOR_JSON_H_
