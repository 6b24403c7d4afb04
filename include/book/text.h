/// @file
/// UTF-8 to and from the library's code units (MyBookChar), for a C++ host:
/// paths for CMyBook::Load, BinToFile and Dump, and the text of strings and
/// titles for printing. Header-only and inline (the DLL exports CMyBook
/// alone), the same on Windows, where MyBookChar is `wchar_t`, as elsewhere.
/// Any input is taken: bytes that are not UTF-8 and lone surrogates become
/// U+FFFD, and units are read bytewise, so that a string of the image that
/// starts at an odd offset is read as safely as an aligned one.
#ifndef MYBOOK_BOOK_TEXT_H_
#define MYBOOK_BOOK_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "book/records.h"

namespace mybook::text {

/// Code units as the library takes them; `c_str()` is a path for Load.
using BookString = std::basic_string<MyBookChar>;

/// @cond INTERNAL
namespace detail {

constexpr std::uint32_t kReplacement = 0xFFFD;

// The i-th unit at `units`, which need not be aligned for MyBookChar.
inline std::uint16_t UnitAt(const MyBookChar* units, std::size_t i) {
  std::uint16_t unit;
  std::memcpy(&unit, reinterpret_cast<const unsigned char*>(units) + 2 * i, sizeof unit);
  return unit;
}

inline void AppendUtf8(std::uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The units up to `count`, or up to the first 0 unit when `stop_at_nul`.
inline std::string Utf8Of(const MyBookChar* units, std::size_t count, bool stop_at_nul) {
  std::string out;
  if (!units) return out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t unit = UnitAt(units, i);
    if (unit == 0 && stop_at_nul) break;
    std::uint32_t c = unit;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
      const std::uint32_t low = UnitAt(units, i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = kReplacement;  // a lone surrogate
    AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace detail
/// @endcond

/// UTF-8 of the `count` units at `units` (a 0 unit among them is kept).
/// @param units the first unit; it need not be aligned.
/// @param count how many units.
/// @return the text in UTF-8.
inline std::string ToUtf8(const MyBookChar* units, std::size_t count) {
  return detail::Utf8Of(units, count, false);
}

/// UTF-8 of the NUL-terminated string at `text`, such as CMyBook::GetString
/// returns; "" for a null pointer.
/// @param text the string's first unit; it need not be aligned.
/// @return the text up to its 0 unit, in UTF-8.
inline std::string ToUtf8(const MyBookChar* text) {
  return detail::Utf8Of(text, SIZE_MAX, true);
}

/// UTF-8 of a title: up to its first 0 unit, or all kMyBookTitleUnits
/// units when it holds none.
/// @param title a title array of a record (BookName, LessonEn, ...).
/// @return the title in UTF-8.
inline std::string TitleToUtf8(const MyBookChar (&title)[kMyBookTitleUnits]) {
  return detail::Utf8Of(title, kMyBookTitleUnits, true);
}

/// The units of the UTF-8 text `utf8`: a path for Load
/// (`FromUtf8("course/book1.dat").c_str()`), or a title's units. Each
/// maximal sequence of bytes that is no UTF-8 character (a stray byte, a
/// sequence cut short, an overlong form, a surrogate, a value past
/// U+10FFFF) becomes one U+FFFD.
/// @param utf8 the text; a NUL byte in it is kept as a 0 unit.
/// @return its units, without a closing 0 unit of their own (`c_str()` adds one).
inline BookString FromUtf8(std::string_view utf8) {
  BookString out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  while (i < n) {
    const unsigned char lead = byte(i);
    std::uint32_t c = detail::kReplacement;
    std::size_t length = 1;
    if (lead < 0x80) {
      c = lead;
    } else {
      // The lead's length and the range its second byte must fall in.
      std::size_t need = 0;
      unsigned char low = 0x80, high = 0xBF;
      if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // a surrogate
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
      }
      if (need > 0) {
        std::uint32_t value = lead & (0x7F >> need);
        std::size_t k = 1;
        for (; k < need && i + k < n; ++k) {
          const unsigned char b = byte(i + k);
          const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
          if (b < lo || b > hi) break;
          value = (value << 6) | (b & 0x3F);
        }
        length = k;  // a sequence cut short is one U+FFFD, its next byte read anew
        if (k == need) c = value;
      }
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<MyBookChar>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<MyBookChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<MyBookChar>(c));
    }
    i += length;
  }
  return out;
}

}  // namespace mybook::text

#endif  // MYBOOK_BOOK_TEXT_H_
