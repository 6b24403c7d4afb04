// Text conversions through utfcpp; surrogate pairing is done here because
// utfcpp stops at the first invalid unit and the tool must not.
#include "content/text_codec.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

#include <utf8.h>

#include "content/book_error.h"

namespace mybook::content {

namespace {

// Turns UTF-16 units into UTF-8 or JSON, and makes UTF-8 and raw bytes fit to print. The UTF-16
// conversions walk their input with ForEachCodePoint, whose `paired` flag is false for a lone
// surrogate; each caller replaces or escapes that unit before utf8::append, which throws on
// surrogates. AppendShown does the work for both ShowText and Utf16LeShower. The shower alone
// keeps state between calls, so its Finish must follow the last Feed or a held unit or byte is
// lost.
bool IsControl(std::uint32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

}  // namespace

bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool IsHiddenCharacter(char32_t c) {
  // Tab and line feed pass as visible because QuotedText gives them short escapes in branches
  // behind this test. A carriage return does count as hidden.
  return (IsControl(c) && c != u'\t' && c != u'\n') || IsBidiControl(c) ||
         c == 0x180E || c == 0x200B || c == 0x2028 || c == 0x2029 ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x206A && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFE || c == 0xFFFF;
}

void AppendUnitEscape(char32_t code_point, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  out->append("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) {
    out->push_back(kHex[(code_point >> shift) & 0xF]);
  }
}

bool AppendUtf8(const std::u16string& units, std::string* out) {
  bool valid = true;
  // Written through a pointer into room for the longest result (3 bytes a
  // unit), then cut to what was written.
  const std::size_t start = out->size();
  // Three bytes a unit is enough even for a pair, whose two units reserve six bytes and fill four.
  // The pointer is taken after this resize, which may move the buffer, and nothing may grow `out`
  // until the final cut.
  out->resize(start + 3 * units.size());
  char* sink = out->data() + start;
  ForEachCodePoint(units, [&](char32_t code_point, bool paired) {
    if (!paired) {
      code_point = 0xFFFD;
      valid = false;
    }
    if (code_point < 0x80) {
      *sink++ = static_cast<char>(code_point);
    } else {
      sink = utf8::append(code_point, sink);
    }
  });
  out->resize(static_cast<std::size_t>(sink - out->data()));
  return valid;
}

void AppendShown(std::u16string_view units, Controls controls,
                 std::string* out, std::u16string_view keep) {
  auto sink = std::back_inserter(*out);
  ForEachCodePoint(units, [&](char32_t c, bool paired) {
    // A lone surrogate is escaped whatever `controls` and `keep` say. The cast to char16_t loses
    // nothing, since IsControl has already limited `c` to 0x9F.
    if (!paired || (controls == Controls::kEscaped && IsControl(c) &&
                    keep.find(static_cast<char16_t>(c)) == std::u16string_view::npos)) {
      // Mixing direct appends with `sink` keeps the order, because a back inserter holds the
      // string and not a position in it.
      AppendUnitEscape(c, out);
    } else {
      sink = utf8::append(c, sink);
    }
  });
}

std::string ShowText(std::u16string_view units, Controls controls) {
  std::string out;
  AppendShown(units, controls, &out);
  return out;
}

std::string QuotedText(const std::u16string& units) {
  std::string out = "\"";
  auto sink = std::back_inserter(out);
  ForEachCodePoint(units, [&](char32_t c, bool paired) {
    if (!paired || IsHiddenCharacter(c)) {
      AppendUnitEscape(c, &out);
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\t') {
      out.append("\\t");
    } else if (c == '\n') {
      out.append("\\n");
    } else {
      sink = utf8::append(c, sink);
    }
  });
  out.push_back('"');
  return out;
}

std::string DisplayText(const std::u16string& units) { return ShowText(units); }

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte == 0xC2 && i + 1 < utf8.size() &&
        IsControl(static_cast<unsigned char>(utf8[i + 1]))) {
      AppendUnitEscape(static_cast<unsigned char>(utf8[++i]), &out);
    } else if (byte < 0x80 && byte != '\n' && byte != '\t' && IsControl(byte)) {
      // The limit of 0x80 matters because IsControl is also true for 0x80..0x9F, which occur as
      // continuation bytes: the dash E2 80 94 would be torn apart without it.
      AppendUnitEscape(byte, &out);
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at bytes[i], or 0.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // The length is tested first, since `at` does no bounds check of its own. The narrowed range
  // applies to the second byte only; ED A0 80, for example, fails here because A0 is above 9F.
  if (bytes.size() - i < n || at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (at(k) < 0x80 || at(k) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

std::string EscapeInvalidUtf8(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8SequenceAt(bytes, i);
    if (n == 0) {
      // Only one byte is consumed on failure, so decoding resumes at the very next one and no
      // valid character is swallowed: E2 82 41 gives \xE2\x82A.
      const auto byte = static_cast<unsigned char>(bytes[i++]);
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

void Utf16LeShower::Feed(const unsigned char* bytes, std::size_t n,
                         std::string* out) {
  std::size_t i = 0;
  // An empty piece leaves the pending byte waiting. The value -1 means none is pending, as a byte
  // can be anything from 0 to 255.
  if (odd_byte_ >= 0 && n > 0) {
    units_.push_back(static_cast<char16_t>(odd_byte_ | (bytes[0] << 8)));
    odd_byte_ = -1;
    i = 1;
  }
  for (; i + 1 < n; i += 2) {
    units_.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  if (i < n) odd_byte_ = bytes[i];
  // A high surrogate at the end may pair with the next piece's first unit.
  const bool hold = !units_.empty() && IsHighSurrogate(units_.back());
  // `hold` counts as 0 or 1, so at most one unit stays in units_ between calls.
  AppendShown(std::u16string_view(units_).substr(0, units_.size() - hold),
              controls_, out, keep_);
  units_.erase(0, units_.size() - hold);
}

void Utf16LeShower::Finish(std::string* out) {
  // The last odd byte becomes the low half of a unit whose high half is zero: 0x41 shows as A.
  if (odd_byte_ >= 0) units_.push_back(static_cast<char16_t>(odd_byte_));
  odd_byte_ = -1;
  AppendShown(units_, controls_, out, keep_);
  units_.clear();
}

std::string HexText(std::uint64_t bits) {
  char hex[19];
  std::snprintf(hex, sizeof(hex), "0x%016" PRIx64, bits);
  return hex;
}

Json TextToJson(const std::u16string& units) {
  std::string utf8;
  // AppendUtf8 also serves as the validity test. When it fails, its text with U+FFFD in it is
  // discarded and the units are listed instead: A and a lone 0xD800 give [65, 55296].
  if (AppendUtf8(units, &utf8)) return Json(utf8);
  Json array = Json::array();
  for (char16_t u : units) array.push_back(static_cast<unsigned>(u));
  return array;
}

}  // namespace mybook::content
