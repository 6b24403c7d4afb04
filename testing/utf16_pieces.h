// One value or text appended to a Utf16Text alone, in a block of its own:
// what the tests of the text and of its users append piece by piece.
#ifndef MYBOOK_TESTING_UTF16_PIECES_H_
#define MYBOOK_TESTING_UTF16_PIECES_H_

#include <cstdint>
#include <string_view>

#include "book/records.h"
#include "dump/utf16_text.h"

namespace mybook::test {

// `units` of any length, in as many blocks as they need.
inline void Append(Utf16Text* text, std::u16string_view units) {
  constexpr std::size_t kMostUnits = Utf16Text::kBlockBytes / 2;
  do {
    const std::u16string_view piece = units.substr(0, kMostUnits);
    Utf16Text::Block(text).Append(piece);
    units.remove_prefix(piece.size());
  } while (!units.empty());
}
inline void AppendDecimal(Utf16Text* text, std::int32_t value) {
  Utf16Text::Block(text).Append(Utf16Text::Decimal{value});
}
// `label`, the decimal and CR LF, as a report's line of a number.
inline void AppendDecimalLine(Utf16Text* text, std::u16string_view label,
                              std::int32_t value) {
  Utf16Text::Block(text).Line(label, Utf16Text::Decimal{value});
}
inline void AppendUnit(Utf16Text* text, std::uint16_t unit) {
  Utf16Text::Block(text).Append(Utf16Text::Unit{unit});
}
inline void AppendTitle(Utf16Text* text, const MyBookChar* title) {
  Utf16Text::Block(text).Append(Utf16Text::Title{title});
}
inline void AppendPoolString(Utf16Text* text, const unsigned char* image,
                             std::uint32_t image_len, std::uint32_t offset) {
  Utf16Text::Block(text).Append(Utf16Text::PoolString{image, image_len, offset});
}

}  // namespace mybook::test

#endif  // MYBOOK_TESTING_UTF16_PIECES_H_
