// The rules, the walk over the tree that applies them and the pool's
// coverage. Strings are read once per distinct offset into StringFacts;
// every reference to that offset reuses them. A long string's facts are
// kept for each of its tails, so that offsets anywhere inside it cost a
// unit each rather than the rest of the string each.
#include "content/lint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "content/image_strings.h"
#include "image/byte_order.h"
#include "image/record_fields.h"
#include "image/record_region.h"
#include "image/sentence_walk.h"

namespace mybook::content {

namespace {

// Checks a book's tree and the strings it points to against a fixed rule table and reports each
// breach as a finding. LintBook drives a Linter through Run, then Take. The walk keeps a path for
// naming places and caches what it learns of each string offset, and the pool check runs last
// because it reads that cache to see which bytes were reached. Findings hold pointers into the
// table, and the enumerators below index it, so both must keep one order. The formatters at the
// end turn a finding into a line of text or JSON.
enum RuleIndex {
  kEmptyEnglish,
  kUntranslated,
  kLoneSurrogate,
  kControlCharacter,
  kNoncharacter,
  kBidiControl,
  kUnterminatedString,
  kOffsetOutside,
  kEmptyWaveName,
  kBadWaveName,
  kMissingWaveFile,
  kDuplicateSentenceId,
  kDuplicateId,
  kUnterminatedTitle,
  kSurroundingSpace,
  kUnreachedPool,
  kRuleCount
};

// Built on first use and not changed afterwards, so the address of an entry stays good for the
// whole run. Findings, LintOptions::rules and FindLintRule rely on that: a rule is told apart by
// its address, not by its code.
const std::vector<LintRule>& Rules() {
  static const std::vector<LintRule> rules = {
      {"MB101", "empty-english", Severity::kError, "a sentence's English text is empty"},
      {"MB102", "untranslated", Severity::kWarning, "a sentence's Chinese text is empty"},
      {"MB103", "lone-surrogate", Severity::kError,
       "a text holds a surrogate without its pair, which shows as a box"},
      {"MB104", "control-character", Severity::kWarning,
       "a text holds a control character other than tab and line feed"},
      {"MB105", "noncharacter", Severity::kWarning, "a text holds U+FFFE or U+FFFF"},
      {"MB106", "bidi-control", Severity::kWarning,
       "a text holds a bidirectional control (a mark, embedding, override or "
       "isolate), which reorders the text around it"},
      {"MB107", "unterminated-string", Severity::kError,
       "a string runs to the image's end without its 0 unit"},
      {"MB108", "offset-outside-image", Severity::kError,
       "a string reference points outside the image"},
      {"MB109", "empty-wave-name", Severity::kWarning, "a sentence names no wave file"},
      {"MB110", "bad-wave-name", Severity::kError,
       "a wave file name is one that Windows refuses"},
      {"MB111", "missing-wave-file", Severity::kError,
       "a wave file name names no file of the media directory (--media)"},
      {"MB112", "duplicate-sentence-id", Severity::kError,
       "two sentences of one list have one id"},
      {"MB113", "duplicate-id", Severity::kError,
       "two lessons, dialogs or articles of one list have one id"},
      {"MB114", "unterminated-title", Severity::kWarning,
       "a title fills its 100 units with no 0 unit, so it may have been cut"},
      {"MB115", "surrounding-space", Severity::kNote,
       "a text begins or ends with white space"},
      {"MB116", "unreached-pool", Severity::kNote,
       "bytes of the string pool that no reference reaches"},
  };
  return rules;
}

// Carriage return (0x0D) counts as a control here, so a text with CR LF line ends is reported. The
// second range takes in DEL and the controls 0x80 to 0x9F.
bool IsControlUnit(char32_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0x7F && c <= 0x9F);
}

bool IsSpace(char32_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// A unit that Windows refuses anywhere in a file name.
bool IsRefusedNameUnit(char16_t c) {
  return c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos;
}

// What the rules ask of a text, as bits: each but kFactLone is a property of
// single units (no surrogate pair's code point has one), so a text has it
// when any of its units has.
enum TextFact : std::uint8_t {
  kFactLone = 1,  // a surrogate without its pair
  kFactControl = 2,
  kFactNoncharacter = 4,
  kFactBidi = 8,
  kFactRefusedInName = 16,
};

std::uint8_t UnitFacts(char16_t c) {
  return static_cast<std::uint8_t>((IsControlUnit(c) ? kFactControl : 0) |
                                   (c == 0xFFFE || c == 0xFFFF ? kFactNoncharacter : 0) |
                                   (IsBidiControl(c) ? kFactBidi : 0) |
                                   (IsRefusedNameUnit(c) ? kFactRefusedInName : 0));
}

// What the rules ask of one text.
struct TextFacts {
  std::uint32_t units = 0;
  std::uint8_t facts = 0;  // TextFact bits
  char16_t first = 0, last = 0;  // when units > 0
  bool surrounding_space() const { return units > 0 && (IsSpace(first) || IsSpace(last)); }
};

TextFacts ScanUnits(std::u16string_view units) {
  TextFacts t;
  t.units = static_cast<std::uint32_t>(units.size());
  if (units.empty()) return t;
  t.first = units.front();
  t.last = units.back();
  for (std::size_t i = 0; i < units.size(); ++i) {
    t.facts |= UnitFacts(units[i]);
    if (IsSurrogate(units[i])) {
      if (PairStartsAt(units, i)) {
        ++i;
      } else {
        t.facts |= kFactLone;
      }
    }
  }
  return t;
}

// The facts of every tail of one long string (the units from some offset
// to its end), kept from the end backwards: tails_[k] are those of the
// last k + 1 units. A tail's facts follow from the next shorter ones, so
// each unit is read once, however many offsets point into the string.
class StringTails {
 public:
  // The facts of the string `s`, the tail of this string of its length.
  TextFacts Of(const ImageStringBytes& s, std::uint64_t* units_read) {
    const std::size_t n = (s.size + 1) / 2;
    const auto unit = [&](std::size_t j) -> char16_t {
      return 2 * j + 1 < s.size ? LoadLE16(s.data + 2 * j) : s.data[2 * j];
    };
    if (n == 0) return {};
    if (tails_.empty()) last_ = unit(n - 1);
    for (std::size_t k = tails_.size(); k < n; ++k) {
      // The tail of length k + 1 starts at unit j of `s`.
      const std::size_t j = n - 1 - k;
      const char16_t c = unit(j);
      const std::uint8_t rest = k >= 1 ? tails_[k - 1] : 0;
      std::uint8_t facts = static_cast<std::uint8_t>(UnitFacts(c) | (rest & ~kFactLone));
      if (IsHighSurrogate(c) && k >= 1 && IsLowSurrogate(unit(j + 1))) {
        facts |= k >= 2 ? (tails_[k - 2] & kFactLone) : 0;  // a pair: the rest behind it
      } else if (IsSurrogate(c)) {
        facts |= kFactLone;  // a low half at the start is alone too
      } else {
        facts |= rest & kFactLone;
      }
      tails_.push_back(facts);
    }
    *units_read += n - std::min(n, read_);
    read_ = std::max(read_, n);
    TextFacts t;
    t.units = static_cast<std::uint32_t>(n);
    t.facts = tails_[n - 1];
    t.first = unit(0);
    t.last = last_;
    return t;
  }

 private:
  std::vector<std::uint8_t> tails_;
  std::size_t read_ = 0;
  char16_t last_ = 0;
};

// A pool string: where it lies and what it holds.
constexpr std::size_t kStringRefsPerSentence = 5;
// Distinct from the two answers WaveRule can store: -1 for a name with nothing wrong, and 0 or
// more for a rule index.
constexpr int kWaveRuleUnknown = -2;

// Cached in Linter::facts_ by offset. For an offset outside the image the other members keep their
// defaults, so `inside` has to be asked before `text` means anything.
struct StringFacts {
  bool inside = false;
  bool terminated = false;
  std::uint32_t bytes = 0;  // its units' bytes, with its 0 unit when it has one
  TextFacts text;
  int wave_rule = kWaveRuleUnknown;  // as a wave file name, once asked
};

// Whether the first units of a name, up to its first dot, are a device's
// name that Windows refuses with any extension: CON, CON.wav, com1.wav.
bool IsDeviceStem(std::u16string_view head) {
  std::u16string stem(head.substr(0, head.find(u'.')));
  for (char16_t& c : stem) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  static const char16_t* const kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (const char16_t* device : kDevices) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, u"COM") == 0 || stem.compare(0, 3, u"LPT") == 0) &&
         stem[3] >= u'1' && stem[3] <= u'9';
}

// Characters, names and endings that Windows refuses in a file name, for
// a name of `t` that begins with `head` (at least its first 5 units).
bool IsRefusedFileName(const TextFacts& t, std::u16string_view head) {
  if ((t.facts & kFactRefusedInName) != 0) return true;
  if (t.last == u' ' || t.last == u'.') return true;
  return IsDeviceStem(head.substr(0, std::min<std::size_t>(head.find(u'.'), 5)));
}

// The longest result is 0xffffffff, 10 characters and the NUL, so 16 bytes hold any value.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// Gives `f` the text concerned: its first kShownUnits units, raw and shown.
void SetText(LintFinding* f, std::u16string_view units) {
  f->cut = units.size() > LintFinding::kShownUnits;
  f->units = units.substr(0, LintFinding::kShownUnits);
  // A pair cut in two would show as a lone half.
  if (f->cut && !f->units.empty() && IsHighSurrogate(f->units.back())) f->units.pop_back();
  f->text = QuotedText(f->units);
  if (f->cut) f->text += "...";
}

class Linter {
 public:
  Linter(const unsigned char* image, std::uint32_t length, const LintOptions& options)
      : image_(image), length_(length), strings_(image, length), options_(options) {
    for (std::size_t i = 0; i < kRuleCount; ++i) {
      const LintRule* rule = &Rules()[i];
      // An empty rule set means all rules. The severity floor applies to rules named explicitly as
      // well, and the missing-file rule stays off without a media index, whatever was asked for.
      on_[i] = (options.rules.empty() || options.rules.count(rule) != 0) &&
               rule->severity >= options.min_severity &&
               (i != kMissingWaveFile || options.media != nullptr);
    }
  }

  void Run(const tagBookInfo& book) {
    std::size_t sentences = 0;
    ForEachSentence(book, [&](const tagSentenceBinary&) { ++sentences; });
    facts_.reserve(sentences * kStringRefsPerSentence);
    Walk(book);
    if (on_[kUnreachedPool]) CheckPool(RecordRegionSize(book));
    if (options_.units_read) *options_.units_read = units_read_;
  }

  // Moves the findings out, so it is meant to be called once, after Run.
  std::vector<LintFinding> Take() { return std::move(findings_); }

 private:
  template <class Value>
  void Walk(const Value& value) {
    using T = std::remove_const_t<Value>;
    // Tested before the record case, so that a sentence goes to CheckSentence as a whole instead
    // of being walked field by field.
    if constexpr (std::is_same_v<T, tagSentenceBinary>) {
      CheckSentence(value);
    } else if constexpr (IsList<T>::value) {
      // An element's id comes first in its record: a repeat is reported
      // before what the element holds.
      const std::vector<std::size_t> first = FirstOfIds(value);
      for (std::size_t i = 0; i < value.size(); ++i) {
        path_.push_back({nullptr, i});
        // An element whose entry is its own index is the first with its id. With ids 7, 9, 7 the
        // list is 0, 1, 0, so only the element at index 2 is reported, against index 0.
        if (!first.empty() && first[i] != i) ReportRepeatedId(value[i], first[i]);
        Walk(value[i]);
        path_.pop_back();
      }
    } else if constexpr (IsRecord<T>::value) {
      VisitFields(value, [&](const char* name, const auto& field) {
        using F = FieldType<decltype(field)>;
        // Other fields, such as plain numbers, hold nothing to check and get no path step. Each
        // push has its pop after the call, so the path is back as it was for the next field.
        if constexpr (kIsTitle<F> || IsList<F>::value || IsRecord<F>::value) {
          path_.push_back({name, 0});
          if constexpr (kIsTitle<F>) {
            CheckTitle(field);
          } else {
            Walk(field);
          }
          path_.pop_back();
        }
      });
    }
  }

  // Where the walk stands, as the JSON export places it, and `field` below it.
  std::string Place(const char* field = nullptr) const {
    // The steps Lessons, 3, KeySentences, 2 with the field English give
    // Lessons[3].KeySentences[2].English. A field is always put after a dot, so it needs a path
    // that is not empty.
    std::string place;
    for (const Step& step : path_) {
      if (step.name) {
        if (!place.empty()) place += '.';
        place += step.name;
      } else {
        place += "[" + std::to_string(step.index) + "]";
      }
    }
    if (field) place += "." + std::string(field);
    return place;
  }

  // The id of a list's element: its first field, when that is a number
  // whose name ends in "Id".
  template <class Element>
  static const char* IdName() {
    if constexpr (IsRecord<Element>::value) {
      const auto& first = std::get<0>(FieldList<Element>::kFields);
      using F = typename std::decay_t<decltype(first)>::Type;
      const std::string_view name = first.name;
      // The size test guards the subtraction below it, and also means that a field called just
      // "Id" does not count.
      if (std::is_same_v<F, std::int32_t> && name.size() > 2 &&
          name.substr(name.size() - 2) == "Id") {
        return first.name;
      }
    }
    return nullptr;
  }

  // Call only where IdName gives a name. The byte copy compiles for a first field of another type
  // too, which is needed because the templates calling this are instantiated for every record, and
  // it asks no alignment of the field.
  template <class Element>
  static std::int32_t IdOf(const Element& element) {
    std::int32_t id = 0;
    std::memcpy(&id, &(element.*std::get<0>(FieldList<Element>::kFields).member), sizeof id);
    return id;
  }

  template <class Element>
  static constexpr std::size_t IdRule() {
    return std::is_same_v<Element, tagSentenceBinary> ? kDuplicateSentenceId : kDuplicateId;
  }

  // For each element of `list`, the index of the first element with its id;
  // empty when its elements have no id or the rule is off.
  template <class Element>
  std::vector<std::size_t> FirstOfIds(const std::vector<Element>& list) const {
    std::vector<std::size_t> first;
    if constexpr (IsRecord<Element>::value) {
      // A list of fewer than two elements cannot repeat an id, so it skips the map. Walk takes the
      // empty result as "nothing to report".
      if (!IdName<Element>() || !on_[IdRule<Element>()] || list.size() < 2) return first;
      std::unordered_map<std::int32_t, std::size_t> seen;
      seen.reserve(list.size());
      first.reserve(list.size());
      for (std::size_t i = 0; i < list.size(); ++i) {
        // emplace leaves an id already present alone and returns its entry, so the value read back
        // is the index of the first holder. One pass does the whole list.
        first.push_back(seen.emplace(IdOf(list[i]), i).first->second);
      }
    }
    return first;
  }

  template <class Element>
  void ReportRepeatedId(const Element& element, std::size_t first) {
    if constexpr (IsRecord<Element>::value) {
      const std::int32_t id = IdOf(element);
      LintFinding f = Finding(IdRule<Element>(), Place(IdName<Element>()));
      if constexpr (std::is_same_v<Element, tagSentenceBinary>) f.sentence_id = id;
      const Step here = path_.back();
      // The last path step is pointed at the first holder just long enough for Place to spell it,
      // as in "id 7 is also the id of Lessons[1]". It must be put back, or whatever the walk
      // reports next inside this element would carry the wrong index.
      path_.back().index = first;
      f.message = "id " + std::to_string(id) + " is also the id of " + Place();
      path_.back() = here;
      findings_.push_back(std::move(f));
    }
  }

  void CheckSentence(const tagSentenceBinary& s) {
    std::int32_t id = 0;
    std::memcpy(&id, &s.SentenceId, sizeof id);
    ForEachNamedStringRef(s, [&](const char* field, const StringRef& ref) {
      const StringFacts& facts = Facts(ref.Offset);
      const std::string_view name = field;
      auto report = [&](std::size_t rule, std::string message, bool with_text) {
        if (!on_[rule]) return;
        LintFinding f = Finding(rule, Place(field));
        f.sentence_id = id;
        f.offset = ref.Offset;
        f.message = std::move(message);
        if (with_text) SetText(&f, Units(ref.Offset, LintFinding::kShownUnits + 1));
        findings_.push_back(std::move(f));
      };
      if (!facts.inside) {
        report(kOffsetOutside, "offset " + std::to_string(ref.Offset) +
                                   " lies outside the image (" + std::to_string(length_) +
                                   " bytes)", false);
        return;
      }
      if (!facts.terminated) {
        report(kUnterminatedString, "the string runs to the image's end without its 0 unit",
               true);
      }
      const bool empty = facts.text.units == 0;
      if (name == "English" && empty) report(kEmptyEnglish, "the English text is empty", false);
      if (name == "Chinese" && empty) report(kUntranslated, "the Chinese text is empty", false);
      if (name == "WaveFileName" && (on_[kEmptyWaveName] || on_[kBadWaveName] ||
                                     on_[kMissingWaveFile])) {
        if (empty) {
          report(kEmptyWaveName, "no wave file is named", false);
        } else if (const int rule = WaveRule(ref.Offset, facts); rule >= 0) {
          report(static_cast<std::size_t>(rule),
                 rule == kBadWaveName ? "Windows refuses this file name"
                                      : "no such file in the media directory",
                 true);
        }
      }
      CheckText(facts.text, [&](std::size_t rule, std::string message) {
        report(rule, std::move(message), true);
      });
    });
  }

  template <class Report>
  void CheckText(const TextFacts& t, Report&& report) {
    if (t.facts & kFactLone) report(kLoneSurrogate, "a surrogate without its pair");
    if (t.facts & kFactControl) report(kControlCharacter, "a control character");
    if (t.facts & kFactNoncharacter) report(kNoncharacter, "the noncharacter U+FFFE or U+FFFF");
    if (t.facts & kFactBidi) report(kBidiControl, "a bidirectional control character");
    if (t.surrounding_space()) report(kSurroundingSpace, "white space at the start or the end");
  }

  void CheckTitle(const MyBookChar (&title)[kMyBookTitleUnits]) {
    const std::u16string units = TitleText(title);
    auto report = [&](std::size_t rule, std::string message) {
      if (!on_[rule]) return;
      LintFinding f = Finding(rule, Place());
      f.message = std::move(message);
      SetText(&f, units);
      findings_.push_back(std::move(f));
    };
    if (units.size() == kMyBookTitleUnits) {
      report(kUnterminatedTitle, "the title fills its 100 units with no 0 unit");
    }
    CheckText(ScanUnits(units), report);
  }

  const StringFacts& Facts(std::uint32_t offset) {
    auto [it, fresh] = facts_.try_emplace(offset);
    if (!fresh) return it->second;
    StringFacts& facts = it->second;
    const ImageStringBytes s = strings_.Find(offset);
    facts.inside = s.inside;
    facts.terminated = s.terminated;
    if (!s.inside) return facts;
    facts.bytes = static_cast<std::uint32_t>(s.size + (s.terminated ? 2 : 0));
    if (s.size <= ImageStringFinder::kShortBytes) {
      facts.text = ScanUnits(Units(offset));
    } else {
      // One string's tails share their end: (end, parity) names the string.
      const std::uint64_t end = static_cast<std::uint64_t>(s.data + s.size - image_);
      facts.text = tails_[(end << 1) | (offset & 1)].Of(s, &units_read_);
    }
    return facts;
  }

  // The units of the string at `offset`, at most `most` of them, in a
  // buffer reused from call to call: valid until the next call.
  const std::u16string& Units(std::uint32_t offset, std::size_t most = SIZE_MAX / 2) {
    ImageStringBytes s = strings_.Find(offset);
    s.size = std::min(s.size, 2 * most);
    units_.clear();
    AppendUnits(s, &units_);
    units_read_ += units_.size();
    return units_;
  }

  // What is wrong with the wave file name at `offset` (a rule), or -1;
  // worked out once for each offset. A name longer than every file of the
  // media directory names none of them, unread.
  int WaveRule(std::uint32_t offset, const StringFacts& facts) {
    if (facts.wave_rule != kWaveRuleUnknown) return facts.wave_rule;
    int rule = -1;
    if (IsRefusedFileName(facts.text, Units(offset, 5))) {
      rule = kBadWaveName;
    } else if (options_.media && (facts.text.units > options_.media->longest() ||
                                  !options_.media->Has(Units(offset)))) {
      rule = kMissingWaveFile;
    }
    facts_[offset].wave_rule = rule;
    return rule;
  }

  // The pool's bytes that no string covers, but zero bytes: padding between
  // strings is no text.
  void CheckPool(std::uint64_t region) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> covered;
    covered.reserve(facts_.size());
    for (const auto& [offset, facts] : facts_) {
      // The end cannot overflow 32 bits, since a string found inside the image ends, terminator
      // included, no later than the image does.
      if (facts.inside) covered.emplace_back(offset, offset + facts.bytes);
    }
    // Sorting by start lets one sweep find the gaps. Take a region ending at 100, strings over
    // [100,110), [104,110) and [112,120), and an image of 124 bytes: the gaps are 110 to 112 and
    // 120 to 124, so with no zero bytes there 6 are counted, the first at 110.
    std::sort(covered.begin(), covered.end());
    std::uint64_t unreached = 0;
    std::uint64_t first = 0;
    std::uint64_t at = region;
    auto count = [&](std::uint64_t from, std::uint64_t to) {
      for (std::uint64_t i = from; i < to; ++i) {
        if (image_[i] == 0) continue;
        if (unreached++ == 0) first = i;
      }
    };
    for (const auto& [begin, end] : covered) {
      if (begin > at) count(at, std::min<std::uint64_t>(begin, length_));
      // The maximum matters when one string lies inside another or starts within the records: `at`
      // must not move back, or covered bytes would be counted.
      at = std::max<std::uint64_t>(at, end);
    }
    if (at < length_) count(at, length_);
    if (unreached == 0) return;
    LintFinding f = Finding(kUnreachedPool, "");
    f.offset = static_cast<std::uint32_t>(first);
    f.message = std::to_string(unreached) + " bytes of the pool, the first at byte " +
                Hex(static_cast<std::uint32_t>(first)) +
                ", are not reached by any reference (zero bytes aside)";
    findings_.push_back(std::move(f));
  }

  struct Step {
    const char* name;   // a field, or null for an index into a list
    std::size_t index;
  };

  LintFinding Finding(std::size_t rule, std::string place) const {
    LintFinding f;
    f.rule = &Rules()[rule];
    f.place = std::move(place);
    return f;
  }

  const unsigned char* image_;
  std::uint32_t length_;
  ImageStringFinder strings_;
  const LintOptions& options_;
  bool on_[kRuleCount] = {};
  std::unordered_map<std::uint32_t, StringFacts> facts_;
  std::unordered_map<std::uint64_t, StringTails> tails_;  // by (end, parity)
  std::uint64_t units_read_ = 0;
  std::vector<Step> path_;
  std::u16string units_;
  std::vector<LintFinding> findings_;
};

}  // namespace

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      return "error";
  }
  // Reached only by a value that is none of the enumerators.
  return "error";
}

// Compares with what SeverityName returns, so the two cannot drift apart; the match is exact,
// lower case included.
std::optional<Severity> SeverityFromName(std::string_view name) {
  for (Severity s : {Severity::kNote, Severity::kWarning, Severity::kError}) {
    if (name == SeverityName(s)) return s;
  }
  return std::nullopt;
}

const std::vector<LintRule>& LintRules() {
  // Adding a rule changes the enum's count and stops the build here, a reminder to give Rules() an
  // entry at the same position.
  static_assert(kRuleCount == 16, "every rule has its entry in Rules()");
  return Rules();
}

// Takes "MB101" or "empty-english", exactly as spelled. The pointer is into Rules(), so it can go
// straight into LintOptions::rules, which is matched by address.
const LintRule* FindLintRule(std::string_view code_or_name) {
  for (const LintRule& rule : Rules()) {
    if (code_or_name == rule.code || code_or_name == rule.name) return &rule;
  }
  return nullptr;
}

// Characters, names and endings that Windows refuses in a file name.
bool IsRefusedFileName(std::u16string_view name) {
  if (name.empty()) return true;
  for (const char16_t c : name) {
    if (IsRefusedNameUnit(c)) return true;
  }
  if (name.back() == u' ' || name.back() == u'.') return true;
  return IsDeviceStem(name);
}

// Simple case folding of the letters Windows file systems fold: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic.
std::u16string MediaIndex::Fold(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    // The two exceptions are the division sign 0xF7, which is no letter, and the final sigma
    // 0x3C2, which has no capital 0x20 below it.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F)) {
      c = static_cast<char16_t>(c - 0x20);
    } else if (c >= 0x450 && c <= 0x45F) {
      c = static_cast<char16_t>(c - 0x50);
    } else if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 &&
               c != 0x149 && c != 0x17F) {
      // Pairs: upper case even, lower case odd, but for two runs that start
      // on an odd code point.
      const bool odd_run = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
      // Lower case steps down by one to its capital. Normally that is the odd one, 0x101 to 0x100;
      // in an odd run it is the even one, 0x13A to 0x139, while 0x139 itself stays.
      if ((c % 2 == 1) != odd_run) c = static_cast<char16_t>(c - 1);
    }
  }
  return folded;
}

void MediaIndex::Add(std::u16string_view name) {
  folded_.insert(Fold(name));
  longest_ = std::max(longest_, name.size());
}

// Both sides are folded, so a.wav in a book matches A.WAV in the directory.
bool MediaIndex::Has(std::u16string_view name) const {
  return folded_.count(Fold(name)) != 0;
}

// Findings come in the order of the walk, with the pool's finding last. They point only into the
// static rule table, so they may outlive the book, image and options.
std::vector<LintFinding> LintBook(const tagBookInfo& book, const unsigned char* image,
                                  std::uint32_t length, const LintOptions& options) {
  Linter linter(image, length, options);
  linter.Run(book);
  return linter.Take();
}

std::string FormatFinding(const LintFinding& f) {
  std::string line = f.place.empty() ? std::string("book") : f.place;
  // Presence is tested, not the value, so a sentence id or offset of 0 is still printed. A full
  // line reads like: Lessons[3].KeySentences[2].English (sentence 12, byte 0x1a4): error: the
  // English text is empty [MB101 empty-english].
  if (f.sentence_id || f.offset) {
    line += " (";
    if (f.sentence_id) line += "sentence " + std::to_string(*f.sentence_id);
    if (f.sentence_id && f.offset) line += ", ";
    if (f.offset) line += "byte " + Hex(*f.offset);
    line += ")";
  }
  line += ": ";
  line += SeverityName(f.rule->severity);
  line += ": " + f.message;
  if (!f.text.empty()) line += ": " + f.text;
  line += " [" + std::string(f.rule->code) + " " + f.rule->name + "]";
  return line;
}

Json FindingToJson(const LintFinding& f) {
  Json j = {{"Code", f.rule->code},
            {"Name", f.rule->name},
            {"Severity", SeverityName(f.rule->severity)},
            {"Place", f.place}};
  if (f.sentence_id) j["SentenceId"] = *f.sentence_id;
  if (f.offset) j["Offset"] = *f.offset;
  j["Message"] = f.message;
  if (!f.text.empty()) {
    j["Text"] = TextToJson(f.units);
    if (f.cut) j["Cut"] = true;
    j["Shown"] = f.text;
  }
  return j;
}

}  // namespace mybook::content
