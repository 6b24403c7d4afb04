// List fields named as nouns, places counted from 1.
#include "content/parse_fault_text.h"

#include <cstring>

namespace mybook::content {

namespace {

// Words a parse fault as one English sentence and as an indexed path. DescribeParseFault takes the
// fault's steps in order, finds each list's noun through NounOf, then picks a phrase by the
// fault's kind and ends with the bytes that are left. DescribeFaultPlace takes the same steps but
// keeps the field names and counts from 0.
struct ListNoun {
  const char* list;  // the list's field name
  const char* one;   // an element of it, and where it is
  const char* many;
};

// The sentences of a paragraph are the list without a name.
const ListNoun kNouns[] = {
    {"Lessons", "lesson", "lessons"},
    {"KeySentences", "key sentence", "key sentences"},
    {"Dialogs", "dialog", "dialogs"},
    {"Sentences", "sentence", "sentences"},
    {"FreeDialog", "free-dialog sentence", "free-dialog sentences"},
    {"ReadingArticles", "article", "articles"},
    {"Paragraphs", "paragraph", "paragraphs"},
    {"", "sentence", "sentences"},
};

// Null for a name outside the table; DescribeParseFault then shows the field name itself.
const ListNoun* NounOf(const char* list) {
  for (const ListNoun& noun : kNouns) {
    if (std::strcmp(noun.list, list) == 0) return &noun;
  }
  return nullptr;
}

std::string Hex(std::uint64_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // Runs at least once, so 0 gives 0x0. The lowest digit comes out first, hence the insertion at
  // the front.
  do {
    digits.insert(digits.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return "0x" + digits;
}

std::string Bytes(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

}  // namespace

std::string DescribeParseFault(const ParseFault& fault, std::uint32_t length) {
  std::string text;
  for (const ParseFault::Step& step : fault.place) {
    const ListNoun* noun = NounOf(step.list);
    if (!text.empty()) text += ", ";
    // Widened before the 1 is added, so the largest 32-bit index does not wrap to 0.
    text += std::string(noun ? noun->one : step.list) + " " +
            std::to_string(std::uint64_t{step.index} + 1);
  }
  if (text.empty()) text = "book header";
  text += ": ";
  const ListNoun* noun = NounOf(fault.field);
  switch (fault.kind) {
    case ParseFault::kValue:
      text += std::string(fault.field) + " needs ";
      break;
    case ParseFault::kCount:
      text += std::string("the count of ") + (noun ? noun->many : fault.field) + " needs ";
      break;
    case ParseFault::kElements:
      text += std::to_string(fault.count) + " " +
              (noun ? (fault.count == 1 ? noun->one : noun->many) : fault.field) +
              (fault.count == 1 ? " needs " : " need ") +
              (fault.exact ? "" : "at least ");
      break;
  }
  text += Bytes(fault.needed) + " from byte " + Hex(fault.offset) + ", but the file ends ";
  // Compared first, since the unsigned difference would wrap for an offset past the end: length
  // 800 leaves 20 bytes at offset 780 and 0 at 900.
  const std::uint64_t left = length > fault.offset ? length - fault.offset : 0;
  text += left == 0 ? std::string("there") : Bytes(left) + " later";
  return text;
}

std::string DescribeFaultPlace(const ParseFault& fault) {
  std::string path;
  for (const ParseFault::Step& step : fault.place) {
    // A list without a name adds only its index, as in Paragraphs[1][2].
    if (*step.list) path += (path.empty() ? "" : ".") + std::string(step.list);
    path += "[" + std::to_string(step.index) + "]";
  }
  if (*fault.field) path += (path.empty() ? "" : ".") + std::string(fault.field);
  return path;
}

}  // namespace mybook::content
