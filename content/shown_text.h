// A text cut into what a reader sees as it is and what the page shows as an
// escape, by the rule of the HTML page: hidden characters (see
// IsHiddenCharacter), unpaired surrogates and joiners outside a word become
// \uXXXX escapes; everything else, markup included, stays text for the
// front end to write safely (the editor sets it as a DOM node's text).
#ifndef MYBOOK_CONTENT_SHOWN_TEXT_H_
#define MYBOOK_CONTENT_SHOWN_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

#include "content/text_codec.h"

namespace mybook::content {

// The decisions the page's writer (html_page.cpp) and ShownPieces share.
inline bool IsJoiner(char32_t c) { return c == 0x200C || c == 0x200D; }
inline bool IsMarkup(char32_t c) {
  return c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}
// Whether the joiner at `at` of `units` stands inside a word (between two
// characters that are neither white space nor markup nor hidden), where it
// joins them and stays; anywhere else it would hide, and shows as an escape.
bool JoinerInWord(std::u16string_view units, std::size_t at);

struct ShownPiece {
  bool escape = false;  // `text` is an escape (\u200B), shown marked
  std::string text;     // UTF-8
};

// The pieces of `units` in order; runs of text are joined into one piece.
std::vector<ShownPiece> ShownPieces(std::u16string_view units);

// True when ShownPieces would give one plain piece or none: nothing in
// `units` needs an escape.
bool ShowsAsIs(std::u16string_view units);

// The pieces as JSON for a front end: [[false, "text"], [true, "\\u200B"], ...].
Json ShownPiecesToJson(const std::vector<ShownPiece>& pieces);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_SHOWN_TEXT_H_
