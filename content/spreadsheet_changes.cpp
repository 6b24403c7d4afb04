// Each change is told by the shape of the two texts alone: the book's text
// and the cell are the same number written two ways, a date fragment and a
// full date, a lower-case and an upper-case boolean, the same text with
// its tabs gone. Numbers are compared as long doubles within a relative
// 1e-12, which holds the rounding of a 15-digit display and no two numbers
// a person would write for one another.
#include "content/spreadsheet_changes.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace mybook::content {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The currency signs spreadsheet programs take off a number.
constexpr std::string_view kCurrencies[] = {"$", "\xE2\x82\xAC" /* € */, "\xC2\xA3" /* £ */,
                                            "\xC2\xA5" /* ¥ */, "\xEF\xBF\xA5" /* ￥ */,
                                            "\xE2\x82\xB9" /* ₹ */, "\xE2\x82\xA9" /* ₩ */};

bool StripCurrency(std::string_view* s) {
  for (const std::string_view sign : kCurrencies) {
    if (s->substr(0, sign.size()) == sign) {
      s->remove_prefix(sign.size());
      return true;
    }
    if (s->size() >= sign.size() && s->substr(s->size() - sign.size()) == sign) {
      s->remove_suffix(sign.size());
      return true;
    }
  }
  return false;
}

struct Number {
  long double value = 0;
  bool currency = false;
  bool percent = false;
  bool leading_zero = false;  // "007", not "0.5"
  bool scientific = false;
};

// `text` as a spreadsheet program reads a number: a sign, a currency sign,
// digits with thousands commas, a fraction, an exponent, a percent sign.
std::optional<Number> ReadNumber(std::string_view text) {
  Number n;
  std::string_view s = Trim(text);
  std::string plain;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (s[0] == '-') plain.push_back('-');
    s.remove_prefix(1);
  }
  n.currency = StripCurrency(&s);
  s = Trim(s);
  if (!s.empty() && s.back() == '%') {
    n.percent = true;
    s.remove_suffix(1);
  }
  std::size_t i = 0;
  const std::size_t first = i;
  std::size_t group = 0;  // digits since a thousands comma, once one was seen
  bool grouped = false;
  while (i < s.size() && (IsDigit(s[i]) || (s[i] == ',' && i > first))) {
    if (s[i] == ',') {
      if (grouped && group != 3) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      plain.push_back(s[i]);
      ++group;
    }
    ++i;
  }
  if (grouped && group != 3) return std::nullopt;
  const std::size_t whole = i - first;
  n.leading_zero = whole > 1 && s[first] == '0';
  std::size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    plain.push_back('.');
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      plain.push_back(s[i++]);
      ++fraction;
    }
  }
  if (whole + fraction == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain.push_back(s[i++]);
    const std::size_t digits = i;
    while (i < s.size() && IsDigit(s[i])) plain.push_back(s[i++]);
    if (i == digits) return std::nullopt;
    n.scientific = true;
  }
  if (i != s.size()) return std::nullopt;
  n.value = std::strtold(plain.c_str(), nullptr);
  if (n.percent) n.value /= 100;
  if (!std::isfinite(n.value)) return std::nullopt;
  return n;
}

bool SameValue(long double a, long double b) {
  const long double scale = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= scale * 1e-12L;
}

bool IsMonth(std::string_view word) {
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string w = Lower(word);
  if (w.size() < 3) return false;
  for (const std::string_view m : kMonths) {
    if (w.compare(0, 3, m) == 0) return true;
  }
  return false;
}

// The parts of a text made of numbers and month names between the
// separators of dates ("1/2", "2027-01-02", "2-Jan"); empty for any other.
struct DateParts {
  int numbers = 0;
  int months = 0;
  bool dots = false;
};
std::optional<DateParts> ReadDateParts(std::string_view s) {
  DateParts parts;
  std::size_t i = 0;
  int count = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    if (IsDigit(s[i])) {
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i - start > 4) return std::nullopt;
      ++parts.numbers;
    } else if (std::isalpha(static_cast<unsigned char>(s[i]))) {
      while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
      if (!IsMonth(s.substr(start, i - start))) return std::nullopt;
      ++parts.months;
    } else {
      return std::nullopt;
    }
    ++count;
    if (i == s.size()) break;
    const char sep = s[i];
    if (sep != '/' && sep != '-' && sep != '.' && sep != ' ') return std::nullopt;
    parts.dots = parts.dots || sep == '.';
    ++i;
  }
  if (count < 2 || count > 3 || parts.months > 1 || parts.numbers == 0) return std::nullopt;
  return parts;
}

// A cell a spreadsheet program wrote for a date: three parts, or a month
// name with a number.
bool IsFullDate(std::string_view s) {
  const auto parts = ReadDateParts(s);
  return parts && (parts->numbers + parts->months == 3 || parts->months == 1);
}

// A text a spreadsheet program takes for a date: "1/2", "1-2", "Jan 2",
// or a full date.
bool IsDateFragment(std::string_view s) {
  const auto parts = ReadDateParts(s);
  return parts && (!parts->dots || IsFullDate(s));
}

std::string Without(std::string_view s, std::string_view drop, char instead) {
  std::string out;
  for (const char c : s) {
    if (drop.find(c) == std::string_view::npos) {
      out.push_back(c);
    } else if (instead) {
      out.push_back(instead);
    }
  }
  return out;
}

// `s` with CR LF and a lone CR as LF, and without tabs.
std::string Plain(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') continue;
    if (s[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

bool SameButForLineEndsAndTabs(std::string_view book, std::string_view cell) {
  return book.find_first_of("\t\r") != std::string_view::npos && Plain(book) == Plain(cell);
}

bool LooksLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

std::string GuardCell(std::string_view text) {
  if (LooksLikeFormula(text) || (!text.empty() && text[0] == '\'')) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

CellValue UnguardCell(std::string_view cell) {
  if (!cell.empty() && cell[0] == '\'') return {cell.substr(1), true};
  return {cell, false};
}

std::string SpreadsheetChange(std::string_view book, const CellValue& cell) {
  if (cell.guarded) return {};
  const std::string_view c = cell.text;
  if (!c.empty() && c[0] == '=') return "a formula";
  if (LooksLikeFormula(book)) return "the value of the formula the text looks like";
  const auto was = ReadNumber(book);
  const auto now = ReadNumber(c);
  if (now && now->scientific && !(was && was->scientific)) return "a number in scientific notation";
  if (was && now && SameValue(was->value, now->value)) {
    if (was->percent && !now->percent) return "a percentage as a plain number";
    if (was->currency && !now->currency) return "a sum with its currency sign dropped";
    if (was->leading_zero && !now->leading_zero) return "a number with its leading zeros dropped";
    return "the same number written another way";
  }
  if (IsFullDate(c) && IsDateFragment(book)) return "a date";
  if ((c == "TRUE" || c == "FALSE") && Lower(book) == Lower(c)) return "a boolean in capitals";
  if (book.find_first_of("\t\r") != std::string_view::npos &&
      (c == Without(book, "\t\r", 0) || c == Without(book, "\t\r", ' '))) {
    return "the text with its tabs dropped";
  }
  return {};
}

}  // namespace mybook::content
