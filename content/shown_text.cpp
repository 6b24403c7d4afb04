// The page writer's decisions (html_page.cpp takes the shared ones from
// here), without its markup: a joiner inside a word stays, any other
// hidden unit is an escape, a surrogate pair is one character.
#include "content/shown_text.h"

#include <utf8.h>

namespace mybook::content {

namespace {

bool AsIs(char16_t u) { return !IsSurrogate(u) && !IsHiddenCharacter(u) && !IsJoiner(u); }

void AddText(std::vector<ShownPiece>* pieces, std::u16string_view units) {
  if (units.empty()) return;
  if (pieces->empty() || pieces->back().escape) pieces->push_back({false, {}});
  utf8::utf16to8(units.begin(), units.end(), std::back_inserter(pieces->back().text));
}

void AddEscape(std::vector<ShownPiece>* pieces, char32_t c) {
  ShownPiece piece{true, {}};
  AppendUnitEscape(c, &piece.text);
  pieces->push_back(std::move(piece));
}

}  // namespace

bool JoinerInWord(std::u16string_view units, std::size_t at) {
  auto word = [&](std::size_t i) {
    const char16_t u = units[i];
    return u > u' ' && !IsMarkup(u) && (AsIs(u) || IsSurrogate(u) || IsJoiner(u));
  };
  return at > 0 && at + 1 < units.size() && word(at - 1) && word(at + 1);
}

std::vector<ShownPiece> ShownPieces(std::u16string_view units) {
  std::vector<ShownPiece> pieces;
  std::size_t i = 0;
  while (i < units.size()) {
    std::size_t end = i;
    // Pairs are text unless the character they make is hidden.
    while (end < units.size()) {
      if (AsIs(units[end])) {
        ++end;
      } else if (PairStartsAt(units, end) &&
                 !IsHiddenCharacter(0x10000 + ((units[end] - 0xD800u) << 10) +
                                    (units[end + 1] - 0xDC00u))) {
        end += 2;
      } else {
        break;
      }
    }
    AddText(&pieces, units.substr(i, end - i));
    if (end == units.size()) break;
    const std::size_t length = PairStartsAt(units, end) ? 2 : 1;
    if (IsJoiner(units[end]) && JoinerInWord(units, end)) {
      AddText(&pieces, units.substr(end, 1));
    } else {
      ForEachCodePoint(units.substr(end, length),
                       [&](char32_t c, bool) { AddEscape(&pieces, c); });
    }
    i = end + length;
  }
  return pieces;
}

bool ShowsAsIs(std::u16string_view units) {
  const std::vector<ShownPiece> pieces = ShownPieces(units);
  return pieces.empty() || (pieces.size() == 1 && !pieces[0].escape);
}

Json ShownPiecesToJson(const std::vector<ShownPiece>& pieces) {
  Json out = Json::array();
  for (const ShownPiece& piece : pieces) out.push_back(Json::array({piece.escape, piece.text}));
  return out;
}

}  // namespace mybook::content
