// The diff walks both trees together, list by list: it pairs the elements,
// compares each pair's own fields, then descends into the pair's lists.
#include "content/book_diff.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "content/book_info.h"
#include "content/image_strings.h"
#include "image/byte_order.h"
#include "image/record_fields.h"
#include "image/sentence_walk.h"

namespace mybook::content {

namespace {

constexpr std::size_t npos = PlaceStep::npos;

FieldValue Number(std::int64_t n) {
  FieldValue v;
  v.number = n;
  return v;
}

FieldValue Text(std::u16string units) {
  FieldValue v;
  v.kind = FieldValue::kText;
  v.text = std::move(units);
  return v;
}

bool operator==(const FieldValue& x, const FieldValue& y) {
  return x.kind == y.kind && x.number == y.number && x.text == y.text &&
         x.terminated == y.terminated;
}

// ---- Long strings by the hash of their units ----------------------------
//
// A string's hash is sum u[i] * B^i over its units, modulo the prime
// 2^61 - 1, for two bases drawn at random for each diff: two different
// strings of n units collide with a chance below (n / 2^61)^2, however
// they were made. The hash of a string that ends where a longer one of its
// stretch ends follows from the longer one's: the units between them are
// read once.

constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;

std::uint64_t Reduce(std::uint64_t x) {
  x = (x & kPrime) + (x >> 61);
  return x >= kPrime ? x - kPrime : x;
}

// a * b mod 2^61 - 1 for a, b below it: by the 128-bit product where the
// compiler has one, else in 64-bit halves (32-bit targets).
std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide p = static_cast<Wide>(a) * b;
  return Reduce((static_cast<std::uint64_t>(p) & kPrime) + static_cast<std::uint64_t>(p >> 61));
#else
  const std::uint64_t a1 = a >> 32, a0 = a & 0xFFFFFFFFu;
  const std::uint64_t b1 = b >> 32, b0 = b & 0xFFFFFFFFu;
  const std::uint64_t mid = a1 * b0 + a0 * b1;  // below 2^62
  // 2^64 = 8 and 2^61 = 1 modulo the prime.
  const std::uint64_t high = (a1 * b1) << 3;
  const std::uint64_t middle = (mid >> 29) + ((mid & ((1u << 29) - 1)) << 32);
  return Reduce(Reduce(high + middle) + Reduce(a0 * b0));
#endif
}

struct StringHash {
  std::uint64_t h[2] = {0, 0};
  bool operator==(const StringHash& o) const { return h[0] == o.h[0] && h[1] == o.h[1]; }
};

// The hashes of the long strings at each offset a book's references name,
// made when the first long string is compared.
class LongStringHashes {
 public:
  LongStringHashes(const BookContent& book, ImageStringFinder* finder,
                   const std::uint64_t (&bases)[2], std::uint64_t* units_read) {
    std::vector<std::uint32_t> offsets;
    ForEachSentence(*book.tree, [&](const tagSentenceBinary& s) {
      ForEachStringRef(s, [&](const StringRef& ref) {
        const ImageStringBytes found = finder->Find(ref.Offset);
        if (found.inside && found.size > ImageStringFinder::kShortBytes) {
          offsets.push_back(ref.Offset);
        }
      });
    });
    std::sort(offsets.begin(), offsets.end(), std::greater<>());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    // From the highest offset down, so that a string's hash extends that of
    // the nearest string above it in its stretch.
    struct Last {
      const unsigned char* end = nullptr;
      std::uint32_t offset = 0;
      StringHash hash;
    } last[2];
    for (const std::uint32_t offset : offsets) {
      const ImageStringBytes s = finder->Find(offset);
      Last& above = last[offset & 1];
      const unsigned char* end = s.data + s.size;
      // The units from `offset` to the next string's start, or to the end.
      const std::size_t units = above.end == end ? (above.offset - offset) / 2 : (s.size + 1) / 2;
      StringHash hash;
      for (int k = 0; k < 2; ++k) {
        std::uint64_t h = 0, power = 1;
        for (std::size_t j = units; j-- > 0;) {
          const std::uint64_t unit = 2 * j + 1 < s.size ? LoadLE16(s.data + 2 * j) : s.data[2 * j];
          h = Reduce(MulMod(h, bases[k]) + unit);
          power = MulMod(power, bases[k]);
        }
        hash.h[k] = above.end == end ? Reduce(h + MulMod(power, above.hash.h[k])) : h;
      }
      *units_read += 2 * units;
      above = Last{end, offset, hash};
      hashes_.emplace(offset, hash);
    }
  }

  // The hash of the long string at `offset`, one of the book's.
  const StringHash& Of(std::uint32_t offset) const { return hashes_.at(offset); }

 private:
  std::unordered_map<std::uint32_t, StringHash> hashes_;
};

// Two bases below the prime, other on every diff.
void DrawBases(std::uint64_t (&bases)[2]) {
  std::random_device device;
  for (std::uint64_t& base : bases) {
    base = 0;
    while (base < 256) {
      base = Reduce((std::uint64_t{device()} << 32) ^ device());
    }
  }
}

// The id elements are matched by; a paragraph has none.
std::int32_t Id(const tagLessonInfo& l) { return l.LessonId; }
std::int32_t Id(const tagDialogInfo& d) { return d.DialogId; }
std::int32_t Id(const tagReadingArticleInfo& a) { return a.ReadingArticleId; }
std::int32_t Id(const tagSentenceBinary& s) { return s.SentenceId; }
std::int32_t Id(const std::vector<tagSentenceBinary>&) { return 0; }

// The pairing of two lists: for each element of `b` in order, the element
// of `a` it goes with (npos: added); elements of `a` left over are removed.
struct Pairing {
  std::vector<std::size_t> a_of_b;
  std::vector<bool> a_matched;
  std::vector<bool> moved;  // per element of b
};

template <class T>
Pairing Pair(const std::vector<T>& a, const std::vector<T>& b) {
  Pairing p;
  p.a_of_b.assign(b.size(), npos);
  p.a_matched.assign(a.size(), false);
  p.moved.assign(b.size(), false);
  // The usual case, the same ids in the same order, needs no lookup.
  bool same_order = a.size() == b.size();
  for (std::size_t i = 0; same_order && i < a.size(); ++i) {
    same_order = Id(a[i]) == Id(b[i]);
  }
  if (same_order) {
    for (std::size_t i = 0; i < a.size(); ++i) p.a_of_b[i] = i;
    p.a_matched.assign(a.size(), true);
    return p;
  }
  std::map<std::pair<std::int64_t, std::size_t>, std::size_t> a_by_key;
  std::map<std::int64_t, std::size_t> seen;
  for (std::size_t i = 0; i < a.size(); ++i) {
    a_by_key[{Id(a[i]), seen[Id(a[i])]++}] = i;
  }
  seen.clear();
  for (std::size_t j = 0; j < b.size(); ++j) {
    const auto found = a_by_key.find({Id(b[j]), seen[Id(b[j])]++});
    if (found == a_by_key.end()) continue;
    p.a_of_b[j] = found->second;
    p.a_matched[found->second] = true;
  }
  // The pairs in the longest run that keeps its order stay in place; every
  // other pair has moved.
  std::vector<std::size_t> tails;      // b index ending each run length
  std::vector<std::size_t> previous(b.size(), npos);
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (p.a_of_b[j] == npos) continue;
    const auto at = std::lower_bound(
        tails.begin(), tails.end(), p.a_of_b[j],
        [&](std::size_t t, std::size_t ai) { return p.a_of_b[t] < ai; });
    if (at != tails.begin()) previous[j] = *(at - 1);
    if (at == tails.end()) tails.push_back(j);
    else *at = j;
  }
  for (std::size_t j = 0; j < b.size(); ++j) p.moved[j] = p.a_of_b[j] != npos;
  for (std::size_t j = tails.empty() ? npos : tails.back(); j != npos;
       j = previous[j]) {
    p.moved[j] = false;
  }
  return p;
}

// Calls visit(name, x_value, y_value) for each field of `x` and `y` in
// image order. A packed record's fields are copied out, as VisitFields does.
template <class Record, class Visitor>
void VisitValuePairs(const Record& x, const Record& y, Visitor&& visit) {
  if constexpr (kIsPacked<Record>) {
    auto pair = [&](const auto& field) {
      typename std::decay_t<decltype(field)>::Type vx, vy;
      std::memcpy(&vx, &(x.*field.member), sizeof vx);
      std::memcpy(&vy, &(y.*field.member), sizeof vy);
      visit(field.name, std::as_const(vx), std::as_const(vy));
    };
    std::apply([&](const auto&... field) { (pair(field), ...); },
               FieldList<Record>::kFields);
  } else {
    VisitFieldPairs(x, y, visit);
  }
}

class Differ {
 public:
  Differ(const BookContent& a, const BookContent& b, const std::uint64_t (&bases)[2],
         std::vector<BookChange>* out, std::uint64_t* units_read)
      : a_(a), b_(b), strings_a_(a.image, a.length), strings_b_(b.image, b.length),
        bases_(bases), exact_budget_(2 * (std::uint64_t{a.length} + b.length)),
        units_read_(units_read), out_(out) {}

  void Book() {
    const tagBookInfo& x = *a_.tree;
    const tagBookInfo& y = *b_.tree;
    Changed(ChangedFields(x, y));
    List(kNameOf<&tagBookInfo::Lessons>, "lesson", x.Lessons, y.Lessons,
         [this](const tagLessonInfo& l, const tagLessonInfo& m) {
           Lesson(l, m);
         });
  }

 private:
  static void Field(std::vector<FieldChange>* fields, const char* name,
                    FieldValue x, FieldValue y) {
    if (x == y) return;
    fields->push_back(FieldChange{name, std::move(x), std::move(y)});
  }

  // The fields of `x` and `y` that differ, as their field lists name them;
  // their lists are left to the walk. Strings are compared where they lie
  // and copied out only when they differ; their offsets are layout, not
  // content, but their Extra goes with them.
  template <class Record>
  std::vector<FieldChange> ChangedFields(const Record& x, const Record& y) const {
    std::vector<FieldChange> fields;
    VisitValuePairs(x, y, [&](const char* name, const auto& vx, const auto& vy) {
      using T = FieldType<decltype(vx)>;
      if constexpr (IsList<T>::value) {
        return;
      } else if constexpr (kIsTitle<T>) {
        Field(&fields, name, Text(TitleText(vx)), Text(TitleText(vy)));
      } else if constexpr (std::is_same_v<T, StringRef>) {
        const ImageStringBytes sx = Find(a_, vx);
        const ImageStringBytes sy = Find(b_, vy);
        if (!Same(vx.Offset, sx, vy.Offset, sy)) {
          fields.push_back(FieldChange{name, String(sx), String(sy)});
        }
        if (vx.Extra != vy.Extra) {
          fields.push_back(
              FieldChange{std::string(name) + "." + kNameOf<&StringRef::Extra>,
                          Number(vx.Extra), Number(vy.Extra)});
        }
      } else if constexpr (std::is_same_v<T, MyBookChar>) {
        Field(&fields, name, Role(vx), Role(vy));
      } else if constexpr (sizeof(T) == 8) {
        Field(&fields, name, Hex(vx), Hex(vy));
      } else {
        Field(&fields, name, Number(vx), Number(vy));
      }
    });
    return fields;
  }

  static FieldValue Role(MyBookChar role) {
    return Text(role == 0 ? std::u16string()
                          : std::u16string(1, static_cast<char16_t>(role)));
  }

  static FieldValue Hex(std::int64_t n) {
    FieldValue v = Number(n);
    v.kind = FieldValue::kHex;
    return v;
  }

  // Each book's strings are found once per stretch of its image, and each
  // pair of long ones is compared once: byte for byte while the bytes so
  // compared stay within twice the two images, by their hashes from there
  // on. A book whose references all point into one long string costs that
  // string, not the string once a reference.
  ImageStringBytes Find(const BookContent& book, const StringRef& ref) const {
    return (&book == &a_ ? strings_a_ : strings_b_).Find(ref.Offset);
  }

  bool Same(std::uint32_t offset_a, const ImageStringBytes& a, std::uint32_t offset_b,
            const ImageStringBytes& b) const {
    if (a.size != b.size || a.inside != b.inside || a.terminated != b.terminated) return false;
    if (!a.inside) return true;
    if (a.size <= ImageStringFinder::kShortBytes) {
      *units_read_ += (a.size + 1) / 2;
      return SameString(a, b);
    }
    const auto [it, fresh] =
        same_.try_emplace((std::uint64_t{offset_a} << 32) | offset_b, false);
    if (!fresh) return it->second;
    if (a.size <= exact_budget_) {
      exact_budget_ -= a.size;
      *units_read_ += (a.size + 1) / 2;
      it->second = SameString(a, b);
    } else {
      if (!hashes_a_) {
        hashes_a_.emplace(a_, &strings_a_, bases_, units_read_);
        hashes_b_.emplace(b_, &strings_b_, bases_, units_read_);
      }
      it->second = hashes_a_->Of(offset_a) == hashes_b_->Of(offset_b);
    }
    return it->second;
  }

  FieldValue String(const ImageStringBytes& s) const {
    *units_read_ += (s.size + 1) / 2;
    return StringValue(s);
  }

  static FieldValue StringValue(const ImageStringBytes& s) {
    FieldValue v;
    if (!s.inside) {
      v.kind = FieldValue::kOutsideImage;
      return v;
    }
    v.kind = FieldValue::kText;
    AppendUnits(s, &v.text);
    v.terminated = s.terminated;
    return v;
  }

  FieldValue String(const BookContent& book, const StringRef& ref) const {
    return String(Find(book, ref));
  }

  // A change of the fields of the element at path_.
  void Changed(std::vector<FieldChange> fields) {
    if (fields.empty()) return;
    BookChange c;
    c.place = path_;
    c.fields = std::move(fields);
    out_->push_back(std::move(c));
  }

  // Pairs `a` with `b`, reports what was added, removed or moved in the
  // order of `b` (a removed element where it stood), and calls compare(x, y)
  // for each pair with path_ leading to it.
  template <class T, class CompareFn>
  void List(const char* list, const char* noun, const std::vector<T>& a,
            const std::vector<T>& b, CompareFn compare, bool has_id = true) {
    const Pairing p = Pair(a, b);
    std::size_t next_a = 0;
    auto removed_before = [&](std::size_t end) {
      for (; next_a < end; ++next_a) {
        if (!p.a_matched[next_a]) {
          Whole(BookChange::kRemoved, PlaceStep{list, noun, next_a, npos, has_id,
                                                Id(a[next_a])},
                a[next_a], a_);
        }
      }
    };
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::size_t i = p.a_of_b[j];
      if (i == npos) {
        Whole(BookChange::kAdded, PlaceStep{list, noun, npos, j, has_id, Id(b[j])},
              b[j], b_);
        continue;
      }
      removed_before(i);
      path_.push_back(PlaceStep{list, noun, i, j, has_id, Id(b[j])});
      if (p.moved[j]) {
        BookChange c;
        c.kind = BookChange::kMoved;
        c.place = path_;
        out_->push_back(std::move(c));
      }
      compare(a[i], b[j]);
      path_.pop_back();
    }
    removed_before(a.size());
  }

  // An element that only one book holds, from `book`.
  template <class T>
  void Whole(BookChange::Kind kind, const PlaceStep& step, const T& element,
             const BookContent& book) {
    BookChange c;
    c.kind = kind;
    c.place = path_;
    c.place.push_back(step);
    c.sentences = SentenceCount(element);
    Label(element, book, &c);
    out_->push_back(std::move(c));
  }

  void Label(const tagLessonInfo& l, const BookContent&, BookChange* c) const {
    c->has_label = true;
    c->label = Text(TitleText(l.LessonEn));
  }
  void Label(const tagReadingArticleInfo& a, const BookContent&, BookChange* c) const {
    c->has_label = true;
    c->label = Text(TitleText(a.ReadingTitleEn));
  }
  void Label(const tagSentenceBinary& s, const BookContent& book, BookChange* c) const {
    c->has_label = true;
    c->label = String(book, s.English);
  }
  template <class T>
  void Label(const T&, const BookContent&, BookChange*) const {}

  void Lesson(const tagLessonInfo& x, const tagLessonInfo& y) {
    Changed(ChangedFields(x, y));
    Sentences(kNameOf<&tagLessonInfo::KeySentences>, "key sentence",
              x.KeySentences, y.KeySentences);
    List(kNameOf<&tagLessonInfo::Dialogs>, "dialog", x.Dialogs, y.Dialogs,
         [this](const tagDialogInfo& d, const tagDialogInfo& e) {
           Changed(ChangedFields(d, e));
           Sentences(kNameOf<&tagDialogInfo::Sentences>, "sentence",
                     d.Sentences, e.Sentences);
         });
    Sentences(kNameOf<&tagLessonInfo::FreeDialog>, "free dialog sentence",
              x.FreeDialog, y.FreeDialog);
    List(kNameOf<&tagLessonInfo::ReadingArticles>, "article", x.ReadingArticles,
         y.ReadingArticles,
         [this](const tagReadingArticleInfo& a,
                const tagReadingArticleInfo& b) { Article(a, b); });
  }

  void Article(const tagReadingArticleInfo& x, const tagReadingArticleInfo& y) {
    Changed(ChangedFields(x, y));
    List(
        kNameOf<&tagReadingArticleInfo::Paragraphs>, "paragraph", x.Paragraphs,
        y.Paragraphs,
        [this](const std::vector<tagSentenceBinary>& p,
               const std::vector<tagSentenceBinary>& q) {
          Sentences("", "sentence", p, q);
        },
        /*has_id=*/false);
  }

  void Sentences(const char* list, const char* noun,
                 const std::vector<tagSentenceBinary>& x,
                 const std::vector<tagSentenceBinary>& y) {
    List(list, noun, x, y, [this](const tagSentenceBinary& s, const tagSentenceBinary& t) {
      Changed(ChangedFields(s, t));
    });
  }

  const BookContent& a_;
  const BookContent& b_;
  mutable ImageStringFinder strings_a_;
  mutable ImageStringFinder strings_b_;
  const std::uint64_t (&bases_)[2];
  mutable std::optional<LongStringHashes> hashes_a_, hashes_b_;
  mutable std::unordered_map<std::uint64_t, bool> same_;  // by pair of offsets
  mutable std::uint64_t exact_budget_;  // bytes left to compare byte for byte
  std::uint64_t* units_read_;
  std::vector<BookChange>* out_;
  std::vector<PlaceStep> path_;  // from the book down to the pair compared
};

// ---- Reports ----

const char* KindName(BookChange::Kind kind) {
  switch (kind) {
    case BookChange::kChanged: return "changed";
    case BookChange::kAdded: return "added";
    case BookChange::kRemoved: return "removed";
    case BookChange::kMoved: return "moved";
  }
  return "";
}

// The side whose positions describe the change: the first book for what it
// alone holds, else the second.
bool InFirst(const BookChange& c) { return c.kind == BookChange::kRemoved; }

std::string PlaceText(const BookChange& c) {
  if (c.place.empty()) return "header";
  std::string text;
  for (const PlaceStep& s : c.place) {
    if (!text.empty()) text += ", ";
    text += s.noun;
    text += ' ';
    text += std::to_string((InFirst(c) ? s.a : s.b) + 1);
    if (s.has_id) text += " (id " + std::to_string(s.id) + ")";
  }
  return text;
}

// The path in the book on `first`'s side, or null when it lacks the element.
Json PlacePath(const BookChange& c, bool first) {
  std::string path;
  for (const PlaceStep& s : c.place) {
    const std::size_t index = first ? s.a : s.b;
    if (index == npos) return Json();
    if (*s.list != '\0') {
      if (!path.empty()) path += '.';
      path += s.list;
    }
    path += "[" + std::to_string(index) + "]";
  }
  return Json(path);
}

std::string ValueText(const FieldValue& v) {
  switch (v.kind) {
    case FieldValue::kNumber: return std::to_string(v.number);
    case FieldValue::kHex: return HexText(static_cast<std::uint64_t>(v.number));
    case FieldValue::kText:
      return QuotedText(v.text) +
             (v.terminated ? "" : " (no NUL before the image ends)");
    case FieldValue::kOutsideImage: return "(offset outside the image)";
  }
  return "";
}

Json ValueJson(const FieldValue& v) {
  switch (v.kind) {
    case FieldValue::kNumber: return Json(v.number);
    case FieldValue::kHex: return Json(ValueText(v));
    case FieldValue::kText:
      if (v.terminated) return TextToJson(v.text);
      return Json{{"text", TextToJson(v.text)}, {"terminated", false}};
    case FieldValue::kOutsideImage: return Json{{"outside_image", true}};
  }
  return Json();
}

std::string Counted(std::size_t n, const std::string& noun) {
  return std::to_string(n) + ' ' + noun + (n == 1 ? "" : "s");
}

// What the summary counts a change as: its element, every kind of sentence
// a sentence.
std::string SummaryNoun(const BookChange& c) {
  if (c.place.empty()) return "header";
  const std::string noun = c.place.back().noun;
  const std::string sentence = "sentence";
  return noun.size() >= sentence.size() &&
                 noun.compare(noun.size() - sentence.size(), sentence.size(), sentence) == 0
             ? sentence
             : noun;
}

// "1 sentence changed, 2 sentences added, 1 dialog removed": each kind of
// change in turn, the elements of one kind in the order they come first.
std::string Summary(const std::vector<BookChange>& changes) {
  std::string summary;
  for (int k = 0; k < 4; ++k) {
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const BookChange& c : changes) {
      if (c.kind != k) continue;
      const std::string noun = SummaryNoun(c);
      auto it = std::find_if(counts.begin(), counts.end(),
                             [&](const auto& count) { return count.first == noun; });
      if (it == counts.end()) {
        counts.emplace_back(noun, 1);
      } else {
        ++it->second;
      }
    }
    for (const auto& [noun, n] : counts) {
      if (!summary.empty()) summary += ", ";
      summary += (noun == "header" ? noun : Counted(n, noun)) + ' ' +
                 KindName(static_cast<BookChange::Kind>(k));
    }
  }
  return summary;
}

}  // namespace

std::vector<BookChange> DiffBooks(const BookContent& a, const BookContent& b,
                                  std::uint64_t* units_read) {
  std::vector<BookChange> changes;
  std::uint64_t bases[2];
  DrawBases(bases);
  std::uint64_t read = 0;
  Differ(a, b, bases, &changes, &read).Book();
  if (units_read) *units_read = read;
  return changes;
}

void PrintBookDiff(const std::vector<BookChange>& changes,
                   const std::string& a_name, const std::string& b_name,
                   std::ostream& out) {
  out << "--- " << a_name << "\n+++ " << b_name << '\n';
  for (const BookChange& c : changes) {
    out << KindName(c.kind) << ' ' << PlaceText(c);
    switch (c.kind) {
      case BookChange::kChanged:
        out << '\n';
        for (const FieldChange& f : c.fields) {
          out << "    " << f.field << ": " << ValueText(f.before) << " -> "
              << ValueText(f.after) << '\n';
        }
        break;
      case BookChange::kAdded:
      case BookChange::kRemoved:
        // A sentence by its text; a list of them by its title and size.
        if (c.has_label) out << ": " << ValueText(c.label);
        if (SummaryNoun(c) != "sentence") {
          out << ", with " << Counted(c.sentences, "sentence");
        }
        out << '\n';
        break;
      case BookChange::kMoved:
        out << ": was " << c.place.back().noun << ' ' << c.place.back().a + 1
            << '\n';
        break;
    }
  }
  if (changes.empty()) {
    out << "no differences\n";
    return;
  }
  out << Summary(changes) << '\n';
}

Json BookDiffToJson(const std::vector<BookChange>& changes,
                    const std::string& a_name, const std::string& b_name) {
  Json list = Json::array();
  for (const BookChange& c : changes) {
    Json j{{"change", KindName(c.kind)},
           {"what", c.place.empty() ? "header" : c.place.back().noun},
           {"place", PlaceText(c)},
           {"path_a", PlacePath(c, true)},
           {"path_b", PlacePath(c, false)}};
    if (!c.place.empty() && c.place.back().has_id) j["id"] = c.place.back().id;
    if (c.kind == BookChange::kChanged) {
      Json fields = Json::array();
      for (const FieldChange& f : c.fields) {
        fields.push_back(Json{{"field", f.field},
                              {"old", ValueJson(f.before)},
                              {"new", ValueJson(f.after)}});
      }
      j["fields"] = fields;
    } else if (c.kind != BookChange::kMoved) {
      if (c.has_label) j["label"] = ValueJson(c.label);
      j["sentences"] = c.sentences;
    }
    list.push_back(j);
  }
  return Json{{"a", a_name}, {"b", b_name}, {"same", changes.empty()},
              {"changes", list}};
}

}  // namespace mybook::content
