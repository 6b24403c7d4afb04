// Tree to JSON and back, record by record in image order.
//
// Titles: the text up to the first 0 unit; when units other than 0 follow
// it, an object {"Text", "Tail"} whose Tail lists the units behind the
// terminator (trailing zeros dropped). Aux2: a hexadecimal string, since
// 64-bit numbers lose bits in many JSON readers.
#include "tools/booktool/book_json.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>

#include "image/sentence_walk.h"
#include "tools/booktool/image_strings.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// ---- Export ----

Json TitleToJson(const MyBookChar* title) {
  const MyBookChar* end = title + kMyBookTitleUnits;
  const MyBookChar* nul = std::find(title, end, MyBookChar{0});
  const Json text = TextToJson(std::u16string(title, nul));
  if (nul == end) return text;
  const MyBookChar* tail_end = end;
  while (tail_end > nul + 1 && tail_end[-1] == 0) --tail_end;
  if (tail_end == nul + 1) return text;
  Json tail = Json::array();
  for (const MyBookChar* u = nul + 1; u < tail_end; ++u) {
    tail.push_back(static_cast<unsigned>(*u));
  }
  return Json{{"Text", text}, {"Tail", tail}};
}

Json Aux2ToJson(std::int64_t aux2) {
  char hex[19];
  std::snprintf(hex, sizeof(hex), "0x%016" PRIx64,
                static_cast<std::uint64_t>(aux2));
  return Json(hex);
}

class Exporter {
 public:
  Exporter(const unsigned char* image, std::uint32_t length)
      : image_(image), length_(length) {}

  Json Ref(const StringRef& ref) const {
    const std::uint32_t offset = ref.Offset;
    const std::uint32_t extra = ref.Extra;
    return Json{
        {"Offset", offset},
        {"Extra", extra},
        {"Text", TextToJson(ReadImageString(image_, length_, offset).units)}};
  }

  Json Sentence(const tagSentenceBinary& s) const {
    Json j{{"SentenceId", +s.SentenceId},
           {"Interval", +s.Interval},
           {"Role", static_cast<unsigned>(s.Role)}};
    int field = 0;
    ForEachStringRef(s, [&](const StringRef& ref) {
      j[kStringRefNames[field++]] = Ref(ref);
    });
    j["Reserve1"] = +s.Reserve1;
    j["Reserve2"] = +s.Reserve2;
    j["Reserve3"] = +s.Reserve3;
    j["Reserve4"] = +s.Reserve4;
    return j;
  }

  Json Sentences(const std::vector<tagSentenceBinary>& list) const {
    Json j = Json::array();
    for (const tagSentenceBinary& s : list) j.push_back(Sentence(s));
    return j;
  }

  Json Lesson(const tagLessonInfo& l) const {
    Json dialogs = Json::array();
    for (const tagDialogInfo& d : l.Dialogs) {
      dialogs.push_back(
          Json{{"DialogId", d.DialogId}, {"Sentences", Sentences(d.Sentences)}});
    }
    Json articles = Json::array();
    for (const tagReadingArticleInfo& a : l.ReadingArticles) {
      Json paragraphs = Json::array();
      for (const auto& p : a.Paragraphs) paragraphs.push_back(Sentences(p));
      articles.push_back(Json{{"ReadingArticleId", a.ReadingArticleId},
                              {"ReadingTitleEn", TitleToJson(a.ReadingTitleEn)},
                              {"Paragraphs", paragraphs}});
    }
    return Json{{"LessonId", l.LessonId},
                {"LessonEn", TitleToJson(l.LessonEn)},
                {"LessonCn", TitleToJson(l.LessonCn)},
                {"Aux1", l.Aux1},
                {"Aux2", Aux2ToJson(l.Aux2)},
                {"KeySentences", Sentences(l.KeySentences)},
                {"Dialogs", dialogs},
                {"FreeDialog", Sentences(l.FreeDialog)},
                {"ReadingArticles", articles},
                {"Reserve1", l.Reserve1},
                {"Reserve2", l.Reserve2},
                {"Reserve3", l.Reserve3},
                {"Reserve4", l.Reserve4}};
  }

 private:
  const unsigned char* image_;
  std::uint32_t length_;
};

// ---- Import ----

std::int64_t IntegerFromJson(const Json& v, const std::string& where,
                             std::int64_t min, std::int64_t max) {
  bool fits = false;
  std::int64_t n = 0;
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    fits = u <= static_cast<std::uint64_t>(max);
    n = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    n = v.get<std::int64_t>();
    fits = n >= min && n <= max;
  }
  if (!fits) {
    throw BookError(where + ": must be an integer from " + std::to_string(min) +
                    " to " + std::to_string(max));
  }
  return n;
}

// Reads the members of one JSON object; Finish refuses the keys no one
// asked for, which catches misspelt field names.
class ObjectReader {
 public:
  ObjectReader(const Json& value, std::string path)
      : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) {
      throw BookError((path_.empty() ? "the book" : path_) +
                      ": must be an object");
    }
  }

  std::string Where(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
  }

  const Json* Get(const char* key) {
    asked_.insert(key);
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  void Int32(const char* key, std::int32_t* out) {
    if (const Json* v = Get(key)) {
      *out = static_cast<std::int32_t>(
          IntegerFromJson(*v, Where(key), INT32_MIN, INT32_MAX));
    }
  }

  void Title(const char* key, MyBookChar* title) {
    std::fill(title, title + kMyBookTitleUnits, MyBookChar{0});
    const Json* v = Get(key);
    if (!v) return;
    std::u16string units;
    std::u16string tail;
    if (v->is_object()) {
      ObjectReader parts(*v, Where(key));
      if (const Json* text = parts.Get("Text")) {
        units = TextFromJson(*text, parts.Where("Text"));
      }
      if (const Json* t = parts.Get("Tail")) {
        if (!t->is_array()) throw BookError(parts.Where("Tail") + ": must be an array");
        for (const Json& unit : *t) {
          tail.push_back(static_cast<char16_t>(
              IntegerFromJson(unit, parts.Where("Tail"), 0, 0xFFFF)));
        }
      }
      parts.Finish();
    } else {
      units = TextFromJson(*v, Where(key));
    }
    if (!tail.empty()) units += u'\0' + tail;
    if (units.size() > kMyBookTitleUnits) {
      throw BookError(Where(key) + ": a title holds at most 100 code units");
    }
    std::copy(units.begin(), units.end(), title);
  }

  // Calls fn(element, path) for each element of the array at `key`.
  template <class Fn>
  void Array(const char* key, Fn&& fn) {
    const Json* v = Get(key);
    if (!v) return;
    if (!v->is_array()) throw BookError(Where(key) + ": must be an array");
    for (std::size_t i = 0; i < v->size(); ++i) {
      fn((*v)[i], Where(key) + "[" + std::to_string(i) + "]");
    }
  }

  void Finish() const {
    for (auto it = value_.begin(); it != value_.end(); ++it) {
      if (!asked_.count(it.key())) {
        throw BookError(Where(it.key()) + ": unknown key");
      }
    }
  }

 private:
  const Json& value_;
  std::string path_;
  std::set<std::string> asked_;
};

// The four reserves of a book or a lesson (a sentence's are packed).
template <class Record>
void ReadReserves(ObjectReader& r, Record* record) {
  r.Int32("Reserve1", &record->Reserve1);
  r.Int32("Reserve2", &record->Reserve2);
  r.Int32("Reserve3", &record->Reserve3);
  r.Int32("Reserve4", &record->Reserve4);
}

class Importer {
 public:
  explicit Importer(std::vector<ImportedString>* strings) : strings_(strings) {}

  void Ref(ObjectReader& r, const char* key, StringRef* ref) {
    ImportedString s;
    *ref = StringRef();
    if (const Json* v = r.Get(key)) {
      if (v->is_object()) {
        ObjectReader fields(*v, r.Where(key));
        if (const Json* offset = fields.Get("Offset")) {
          s.has_offset = true;
          s.offset = static_cast<std::uint32_t>(
              IntegerFromJson(*offset, fields.Where("Offset"), 0, UINT32_MAX));
        }
        if (const Json* extra = fields.Get("Extra")) {
          ref->Extra = static_cast<std::uint32_t>(
              IntegerFromJson(*extra, fields.Where("Extra"), 0, UINT32_MAX));
        }
        if (const Json* text = fields.Get("Text")) {
          s.text = TextFromJson(*text, fields.Where("Text"));
        }
        fields.Finish();
      } else {
        s.text = TextFromJson(*v, r.Where(key));
      }
    }
    ref->Offset = s.offset;
    strings_->push_back(std::move(s));
  }

  tagSentenceBinary Sentence(const Json& j, const std::string& path) {
    ObjectReader r(j, path);
    tagSentenceBinary s;
    std::int32_t n = 0;
    r.Int32("SentenceId", &n);
    s.SentenceId = n;
    n = 0;
    r.Int32("Interval", &n);
    s.Interval = n;
    if (const Json* role = r.Get("Role")) s.Role = Role(*role, r.Where("Role"));
    Ref(r, "English", &s.English);
    Ref(r, "PartEnglish", &s.PartEnglish);
    Ref(r, "Chinese", &s.Chinese);
    Ref(r, "AsrBnf", &s.AsrBnf);
    Ref(r, "WaveFileName", &s.WaveFileName);
    std::int32_t reserve[4] = {};
    r.Int32("Reserve1", &reserve[0]);
    r.Int32("Reserve2", &reserve[1]);
    r.Int32("Reserve3", &reserve[2]);
    r.Int32("Reserve4", &reserve[3]);
    s.Reserve1 = reserve[0];
    s.Reserve2 = reserve[1];
    s.Reserve3 = reserve[2];
    s.Reserve4 = reserve[3];
    r.Finish();
    return s;
  }

  void Sentences(ObjectReader& r, const char* key,
                 std::vector<tagSentenceBinary>* out) {
    r.Array(key, [&](const Json& j, const std::string& path) {
      out->push_back(Sentence(j, path));
    });
  }

  tagLessonInfo Lesson(const Json& j, const std::string& path) {
    ObjectReader r(j, path);
    tagLessonInfo l;
    r.Int32("LessonId", &l.LessonId);
    r.Title("LessonEn", l.LessonEn);
    r.Title("LessonCn", l.LessonCn);
    r.Int32("Aux1", &l.Aux1);
    if (const Json* aux2 = r.Get("Aux2")) l.Aux2 = Aux2(*aux2, r.Where("Aux2"));
    Sentences(r, "KeySentences", &l.KeySentences);
    r.Array("Dialogs", [&](const Json& dj, const std::string& dpath) {
      ObjectReader d(dj, dpath);
      tagDialogInfo& dialog = l.Dialogs.emplace_back();
      d.Int32("DialogId", &dialog.DialogId);
      Sentences(d, "Sentences", &dialog.Sentences);
      d.Finish();
    });
    Sentences(r, "FreeDialog", &l.FreeDialog);
    r.Array("ReadingArticles", [&](const Json& aj, const std::string& apath) {
      ObjectReader a(aj, apath);
      tagReadingArticleInfo& article = l.ReadingArticles.emplace_back();
      a.Int32("ReadingArticleId", &article.ReadingArticleId);
      a.Title("ReadingTitleEn", article.ReadingTitleEn);
      a.Array("Paragraphs", [&](const Json& pj, const std::string& ppath) {
        if (!pj.is_array()) throw BookError(ppath + ": must be an array");
        auto& paragraph = article.Paragraphs.emplace_back();
        for (std::size_t i = 0; i < pj.size(); ++i) {
          paragraph.push_back(
              Sentence(pj[i], ppath + "[" + std::to_string(i) + "]"));
        }
      });
      a.Finish();
    });
    ReadReserves(r, &l);
    r.Finish();
    return l;
  }

 private:
  // A number, or a string of one code unit ("A").
  static MyBookChar Role(const Json& v, const std::string& where) {
    if (v.is_string()) {
      const std::u16string units = TextFromJson(v, where);
      if (units.size() != 1) {
        throw BookError(where + ": a role is one UTF-16 code unit");
      }
      return units[0];
    }
    return static_cast<MyBookChar>(IntegerFromJson(v, where, 0, 0xFFFF));
  }

  // A number, or a string of up to 16 hexadecimal digits after "0x".
  static std::int64_t Aux2(const Json& v, const std::string& where) {
    if (!v.is_string()) return IntegerFromJson(v, where, INT64_MIN, INT64_MAX);
    const std::string& s = v.get_ref<const std::string&>();
    const bool hex = s.size() > 2 && s.size() <= 18 && s[0] == '0' &&
                     (s[1] == 'x' || s[1] == 'X') &&
                     s.find_first_not_of("0123456789abcdefABCDEF", 2) ==
                         std::string::npos;
    if (!hex) throw BookError(where + ": must be 0x and up to 16 hex digits");
    return static_cast<std::int64_t>(std::stoull(s.substr(2), nullptr, 16));
  }

  std::vector<ImportedString>* strings_;
};

}  // namespace

Json ExportBook(const tagBookInfo& book, const unsigned char* image,
                std::uint32_t length) {
  const Exporter exporter(image, length);
  Json lessons = Json::array();
  for (const tagLessonInfo& l : book.Lessons) lessons.push_back(exporter.Lesson(l));
  return Json{{"BookId", book.BookId},
              {"BookName", TitleToJson(book.BookName)},
              {"Grade", book.Grade},
              {"Lessons", lessons},
              {"Reserve1", book.Reserve1},
              {"Reserve2", book.Reserve2},
              {"Reserve3", book.Reserve3},
              {"Reserve4", book.Reserve4}};
}

ImportedBook ImportBook(const Json& json) {
  ImportedBook out;
  Importer importer(&out.strings);
  ObjectReader r(json, "");
  tagBookInfo& book = out.tree;
  r.Int32("BookId", &book.BookId);
  r.Title("BookName", book.BookName);
  r.Int32("Grade", &book.Grade);
  r.Array("Lessons", [&](const Json& j, const std::string& path) {
    book.Lessons.push_back(importer.Lesson(j, path));
  });
  ReadReserves(r, &book);
  r.Finish();
  return out;
}

}  // namespace mybook::booktool
