// UTF-16 text of a book as the tool shows and stores it: UTF-8 for people,
// and in JSON a string when the units are valid UTF-16, else an array of the
// code units themselves, so that lone surrogates survive a round trip.
#ifndef MYBOOK_TOOLS_BOOKTOOL_TEXT_CODEC_H_
#define MYBOOK_TOOLS_BOOKTOOL_TEXT_CODEC_H_

#include <string>

#include <nlohmann/json.hpp>

namespace mybook::booktool {

using Json = nlohmann::ordered_json;

// Appends `units` to `out` as UTF-8. Returns false when they are not valid
// UTF-16; each unpaired surrogate is then written as U+FFFD.
bool AppendUtf8(const std::u16string& units, std::string* out);

// `units` for display: UTF-8, unpaired surrogates shown as U+FFFD.
std::string DisplayText(const std::u16string& units);

// A JSON string when `units` are valid UTF-16, else an array of numbers.
Json TextToJson(const std::u16string& units);

// The inverse of TextToJson. Text ends at a NUL unit in the book, so a NUL
// is refused, as is anything but a string or an array of units 1..65535.
// Throws BookError naming `where`.
std::u16string TextFromJson(const Json& value, const std::string& where);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_TEXT_CODEC_H_
