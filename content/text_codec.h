// UTF-16 text of a book as the tool shows and stores it: UTF-8 for people,
// and in JSON a string when the units are valid UTF-16, else an array of the
// code units themselves, so that lone surrogates survive a round trip.
#ifndef MYBOOK_CONTENT_TEXT_CODEC_H_
#define MYBOOK_CONTENT_TEXT_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mybook::content {

using Json = nlohmann::ordered_json;

inline bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// True when a surrogate pair starts at `units[i]`.
inline bool PairStartsAt(std::u16string_view units, std::size_t i) {
  return i + 1 < units.size() && IsHighSurrogate(units[i]) &&
         IsLowSurrogate(units[i + 1]);
}

// Calls fn(code_point, paired) for each character of `units` in order: a
// surrogate pair gives its code point; an unpaired surrogate gives its own
// unit with `paired` false.
template <class Fn>
void ForEachCodePoint(std::u16string_view units, Fn&& fn) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (PairStartsAt(units, i)) {
      fn(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u), true);
      ++i;
    } else {
      fn(u, !IsSurrogate(u));
    }
  }
}

// True for the characters that change the direction of the text around
// them (Unicode's Bidi_Control): the marks U+061C, U+200E and U+200F and the
// embeddings, overrides and isolates U+202A..U+202E and U+2066..U+2069.
bool IsBidiControl(char32_t code_point);

// True for a character that a reader cannot see for what it is and that is
// therefore shown as an escape: a control character other than tab and line
// feed, a bidirectional control (which reorders the text around it), an
// invisible format character or separator (U+180E, U+200B, U+2028, U+2029,
// U+2060..U+2064, U+206A..U+206F, U+FEFF, U+FFF9..U+FFFB), and the
// noncharacters U+FFFE and U+FFFF. The joiners U+200C and U+200D are not:
// scripts and emoji need them inside words.
bool IsHiddenCharacter(char32_t code_point);

// Appends the escape that shows one code unit or character: \u followed by
// four upper-case hexadecimal digits (\uD800).
void AppendUnitEscape(char32_t code_point, std::string* out);

// Appends `units` to `out` as UTF-8. Returns false when they are not valid
// UTF-16; each unpaired surrogate is then written as U+FFFD.
bool AppendUtf8(const std::u16string& units, std::string* out);

// How control characters reach the text shown: as they are, or, for a
// terminal, as \u001B escapes, so that a book cannot clear the screen or
// set the window title.
enum class Controls { kAsIs, kEscaped };

// Appends `units` to `out` for people to read: UTF-8, each unpaired
// surrogate as an escape (\uD800), so that no unit is dropped. With
// kEscaped, C0 and C1 controls and DEL are escaped too, but for the units
// in `keep`.
void AppendShown(std::u16string_view units, Controls controls,
                 std::string* out, std::u16string_view keep = {});

std::string ShowText(std::u16string_view units,
                     Controls controls = Controls::kAsIs);

// `units` for display, control characters as they are.
std::string DisplayText(const std::u16string& units);

// `units` in double quotes on one line: a quote and a backslash behind a
// backslash, tab and line feed as \\t and \\n, hidden characters and
// unpaired surrogates as their escapes.
std::string QuotedText(const std::u16string& units);
// UTF-8 text made fit for a terminal: C0 and C1 controls and DEL escaped,
// except line feeds and tabs.
std::string EscapeControls(std::string_view utf8);

// `bytes` as valid UTF-8: each byte that is not part of a well-formed
// sequence (a stray continuation, a sequence cut short, an overlong form,
// a surrogate, past U+10FFFF) as \xFF. Messages that quote the input pass
// through here, so that every front end can hand them on as text.
std::string EscapeInvalidUtf8(std::string_view bytes);

// UTF-16LE bytes, given in pieces of any size, shown as AppendShown does.
// A unit or surrogate pair cut between two pieces is joined again.
class Utf16LeShower {
 public:
  Utf16LeShower(Controls controls, std::u16string_view keep)
      : controls_(controls), keep_(keep) {}
  void Feed(const unsigned char* bytes, std::size_t n, std::string* out);
  // What is left: a lone high surrogate, or a last odd byte as a unit.
  void Finish(std::string* out);

 private:
  Controls controls_;
  std::u16string keep_;
  std::u16string units_;
  int odd_byte_ = -1;
};

// A 64-bit field without meaning (Aux2) as the tool shows it: "0x" and 16
// hexadecimal digits, since 64-bit numbers lose bits in many JSON readers.
std::string HexText(std::uint64_t bits);

// A JSON string when `units` are valid UTF-16, else an array of numbers.
Json TextToJson(const std::u16string& units);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_TEXT_CODEC_H_
