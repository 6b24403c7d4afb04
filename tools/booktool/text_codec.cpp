// Text conversions through utfcpp; surrogate pairing is done here because
// utfcpp stops at the first invalid unit and the tool must not.
#include "tools/booktool/text_codec.h"

#include <iterator>

#include <utf8.h>

#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// Turns UTF-16 units into UTF-8 or JSON and back. AppendUtf8 does the work for both DisplayText
// and TextToJson: it converts the text to its end even when a unit is unpaired, and its result
// tells TextToJson whether the string is faithful or an array is needed. TextFromJson takes either
// form and applies the NUL rule to both.
bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool AppendUtf8(const std::u16string& units, std::string* out) {
  bool valid = true;
  auto sink = std::back_inserter(*out);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    std::uint32_t code_point = u;
    if (IsHighSurrogate(u) && i + 1 < units.size() &&
        IsLowSurrogate(units[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // low half is then skipped, or it would be taken for an unpaired one.
      code_point = 0x10000 + ((u - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      code_point = 0xFFFD;
      valid = false;
    }
    sink = utf8::append(code_point, sink);
  }
  return valid;
}

std::string DisplayText(const std::u16string& units) {
  std::string out;
  AppendUtf8(units, &out);
  return out;
}

Json TextToJson(const std::u16string& units) {
  std::string utf8;
  if (AppendUtf8(units, &utf8)) return Json(utf8);
  Json array = Json::array();
  // The array is built from the units, not from the UTF-8 with its replacements: 0041 D800 becomes
  // [65, 55296].
  for (char16_t u : units) array.push_back(static_cast<unsigned>(u));
  return array;
}

std::u16string TextFromJson(const Json& value, const std::string& where) {
  std::u16string units;
  if (value.is_string()) {
    // The JSON parser has already refused invalid UTF-8.
    const std::string& utf8 = value.get_ref<const std::string&>();
    utf8::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(units));
  } else if (value.is_array()) {
    for (const Json& unit : value) {
      // The range is tested before the cast to 16 bits, which would turn 65537 into 1.
      if (!unit.is_number_integer() || unit.get<std::int64_t>() < 0 ||
          unit.get<std::int64_t>() > 0xFFFF) {
        throw BookError(where + ": a code unit must be an integer 1..65535");
      }
      units.push_back(static_cast<char16_t>(unit.get<std::int64_t>()));
    }
  } else {
    throw BookError(where + ": text must be a string or an array of code units");
  }
  if (units.find(u'\0') != std::u16string::npos) {
    throw BookError(where + ": text holds a NUL unit");
  }
  return units;
}

}  // namespace mybook::booktool
