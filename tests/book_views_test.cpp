// booktool's view and info against the field lists: each field is shown
// where its list says, with its value, and nowhere else. The book's every
// field holds a value of its own, so a value found in the text is that
// field's; the expectations come from the lists, so a field added to a
// record needs no new expected text here.
#include "content/book_info.h"
#include "content/book_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "content/text_codec.h"
#include "image/record_fields.h"
#include "testing/sample_books.h"
#include "testing/text.h"

namespace mybook {
namespace {

using content::Json;

// A field's value as the views write it.
template <class T>
std::string ValueText(const T& value, const test::SampleBook& book) {
  if constexpr (std::is_same_v<T, StringRef>) {
    return content::DisplayText(book.strings.at(value.Offset));
  } else if constexpr (kIsTitle<T>) {
    return content::DisplayText(test::TitleText(value));
  } else if constexpr (std::is_same_v<T, MyBookChar>) {
    return content::DisplayText(std::u16string(1, static_cast<char16_t>(value)));
  } else {
    return std::to_string(value);
  }
}

// True when `value` stands in `text` as a whole: not inside a longer number.
bool Shows(const std::string& text, const std::string& value) {
  for (std::size_t at = text.find(value); at != std::string::npos;
       at = text.find(value, at + 1)) {
    const bool digit_before = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]));
    const std::size_t end = at + value.size();
    const bool digit_after = end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
    if (!digit_before && !digit_after) return true;
  }
  return false;
}

// The lines of `text` without their indent.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line.substr(std::min(line.find_first_not_of(" \t"), line.size())));
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Calls `fn(record)` for the book and every record it holds.
template <class Record, class Fn>
void ForEachRecord(const Record& record, Fn& fn) {
  fn(record);
  VisitFields(record, [&](const char*, const auto& value) {
    using T = FieldType<decltype(value)>;
    if constexpr (IsList<T>::value) {
      for (const auto& element : value) {
        if constexpr (IsList<typename IsList<T>::Element>::value) {
          for (const auto& sentence : element) ForEachRecord(sentence, fn);
        } else {
          ForEachRecord(element, fn);
        }
      }
    }
  });
}

// The view of `book`, plain and with --all, against each record's list.
class ViewChecker {
 public:
  explicit ViewChecker(const test::SampleBook& book) : book_(book) {
    for (bool all : {false, true}) {
      content::ViewOptions options;
      options.all = all;
      std::ostringstream out;
      content::PrintBookView(book.tree, book.image.data(),
                             static_cast<std::uint32_t>(book.image.size()), options, out);
      (all ? all_ : plain_) = out.str();
    }
  }

  template <class Record>
  void operator()(const Record& record) {
    Check(record, std::make_index_sequence<kFieldCount<Record>>());
  }

 private:
  // Fields of one label that follow each other share its line, their values
  // apart by a space; a text has a line of its own.
  template <class Record, std::size_t... I>
  void Check(const Record& record, std::index_sequence<I...>) {
    std::string label;
    std::string values;
    bool line_is_all = false;
    auto flush = [&] {
      if (label.empty()) return;
      const std::string line = label + ": " + values;
      EXPECT_TRUE(HasLine(Lines(all_), line)) << line;
      EXPECT_EQ(HasLine(Lines(plain_), line), !line_is_all) << line;
      label.clear();
    };
    auto one = [&](auto index) {
      constexpr show::View view = Shown<show::View, Record, index>();
      const auto& field = kFieldAt<Record, index>;
      auto check = [&](const char* name, const auto& value) {
        using T = FieldType<decltype(value)>;
        if constexpr (IsList<T>::value) {
          return;
        } else {
          const std::string text = ValueText(value, book_);
          SCOPED_TRACE(name);
          if (view.where == show::View::kLine || view.where == show::View::kAll) {
            const bool all = view.where == show::View::kAll;
            if (!std::is_same_v<T, StringRef> && label == view.label && all == line_is_all) {
              values += " " + text;
            } else {
              flush();
              label = view.label;
              values = text;
              line_is_all = all;
            }
            if (std::is_same_v<T, StringRef>) flush();
          } else {
            flush();
            // A heading's field stands in the heading the view writes (some
            // only with --all); a field the view does not show is nowhere.
            EXPECT_EQ(Shows(all_, text), view.where == show::View::kHeading) << text;
          }
        }
      };
      VisitField(record, field, check);
    };
    (one(std::integral_constant<std::size_t, I>()), ...);
    flush();
  }

  const test::SampleBook& book_;
  std::string plain_;
  std::string all_;
};

TEST(BookViewTest, EveryFieldIsShownWhereItsListSays) {
  const test::SampleBook book = test::EveryFieldBook();
  ViewChecker check(book);
  ForEachRecord(book.tree, check);
}

// The info lines and JSON of the header and of each lesson: the fields the
// list gives an info label, with their values, one label's values on one
// line; the JSON has each under its field name, and no other field.
template <class Record, std::size_t... I>
void ExpectInfoOf(const Record& record, const test::SampleBook& book,
                  const std::vector<std::string>& lines, const Json& json,
                  std::index_sequence<I...>) {
  std::string label;
  std::string values;
  auto flush = [&] {
    if (label.empty()) return;
    const std::regex line(std::regex_replace(label, std::regex(R"([()])"), R"(\$&)") +
                          " *: " + values);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return std::regex_match(l, line); }))
        << label << ": " << values;
    label.clear();
  };
  auto one = [&](auto index) {
    constexpr const char* info = Shown<show::Info, Record, index>().label;
    const auto& field = kFieldAt<Record, index>;
    if constexpr (info == nullptr) {
      flush();
      // A list's name keys its counts or its lessons, not the field.
      if (!IsList<typename std::decay_t<decltype(field)>::Type>::value) {
        EXPECT_FALSE(json.contains(field.name)) << field.name;
      }
    } else {
      const auto& value = record.*field.member;
      const std::string text = ValueText(value, book);
      if (label == info) {
        values += " " + text;
      } else {
        flush();
        label = info;
        values = text;
      }
      ASSERT_TRUE(json.contains(field.name)) << field.name;
      if constexpr (kIsTitle<FieldType<decltype(value)>>) {
        EXPECT_EQ(json.at(field.name), Json(text)) << field.name;
      } else {
        EXPECT_EQ(json.at(field.name), Json(value)) << field.name;
      }
    }
  };
  (one(std::integral_constant<std::size_t, I>()), ...);
  flush();
}

TEST(BookInfoTest, HeaderAndLessonFieldsAreShownAsTheirListsSay) {
  const test::SampleBook book = test::EveryFieldBook();
  const auto length = static_cast<std::uint32_t>(book.image.size());
  std::ostringstream out;
  content::PrintBookInfo(book.tree, book.image.data(), length, out);
  const std::vector<std::string> lines = Lines(out.str());
  const Json json = content::BookInfoJson(book.tree, book.image.data(), length);
  ExpectInfoOf(book.tree, book, lines, json,
               std::make_index_sequence<kFieldCount<tagBookInfo>>());
  ASSERT_EQ(json.at("Lessons").size(), 1u);
  ExpectInfoOf(book.tree.Lessons[0], book, lines, json.at("Lessons")[0],
               std::make_index_sequence<kFieldCount<tagLessonInfo>>());
}

}  // namespace
}  // namespace mybook
