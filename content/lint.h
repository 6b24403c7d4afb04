// The content checks of a book that the library reads: texts a learner
// would miss or could not see, wave file names that name no file, ids that
// repeat, titles cut at their 100 units, pool bytes nothing points at. Each
// rule has a stable code (MB101...), a name, a severity and one line that
// says what it finds; a finding names its place as the JSON export does.
//
// Every distinct string offset is read once, however many references share
// it, so a book's cost is its records plus its strings.
#ifndef MYBOOK_CONTENT_LINT_H_
#define MYBOOK_CONTENT_LINT_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "book/records.h"
#include "content/text_codec.h"

namespace mybook::content {

enum class Severity { kNote, kWarning, kError };

const char* SeverityName(Severity severity);
// "note", "warning" or "error"; nothing for another word.
std::optional<Severity> SeverityFromName(std::string_view name);

struct LintRule {
  const char* code;         // MB101: never reused for another rule
  const char* name;         // empty-english
  Severity severity;
  const char* description;  // one line
};

// Every rule, in order of code.
const std::vector<LintRule>& LintRules();
// The rule of a code or a name; null for neither.
const LintRule* FindLintRule(std::string_view code_or_name);

// The file names of a media directory, found as Windows finds a name: two
// names are one when they differ only in letter case.
class MediaIndex {
 public:
  void Add(std::u16string_view name);
  bool Has(std::u16string_view name) const;
  // The units of the longest name: no longer name is one of them.
  std::size_t longest() const { return longest_; }

  // The name as the index keeps it: two names are one when their folds are.
  static std::u16string Fold(std::u16string_view name);

 private:
  std::set<std::u16string> folded_;
  std::size_t longest_ = 0;
};

// Whether Windows refuses `name` as a file's name: empty, a control
// character, one of <>:"/\|?*, a last space or dot, a device's name (CON,
// com1.wav). Such a wave file name names no file anywhere.
bool IsRefusedFileName(std::u16string_view name);

struct LintOptions {
  // The rules that run: all when empty.
  std::set<const LintRule*> rules;
  // Findings below this severity are left out.
  Severity min_severity = Severity::kNote;
  // The wave files, when a directory was given.
  const MediaIndex* media = nullptr;
  // When set, receives the text units the run read: about one for each
  // unit of the image's strings and a few for each reference, however the
  // references point into the strings.
  std::uint64_t* units_read = nullptr;
};

struct LintFinding {
  const LintRule* rule = nullptr;
  // As the JSON export places it: Lessons[0].Dialogs[1].Sentences[2].Chinese;
  // empty for the book as a whole.
  std::string place;
  std::optional<std::int32_t> sentence_id;
  std::optional<std::uint32_t> offset;  // of the string or title in the image
  std::string message;
  // The text concerned, quoted on one line with hidden characters escaped
  // (QuotedText), cut after kShownUnits units; empty when there is none.
  std::string text;
  // The same units as they stand, and whether the text ran on past them.
  std::u16string units;
  bool cut = false;

  static constexpr std::size_t kShownUnits = 80;
};

// The findings for the tree and `length`-byte image of one loaded book, in
// image order, the pool's last.
std::vector<LintFinding> LintBook(const tagBookInfo& book, const unsigned char* image,
                                  std::uint32_t length, const LintOptions& options);

// One line of text for a finding (without a line end):
// "Lessons[0].KeySentences[1].Chinese (sentence 17, byte 0x2a4): warning:
// the Chinese text is empty [MB102 untranslated]".
std::string FormatFinding(const LintFinding& finding);

// A finding as JSON: Code, Name, Severity, Place, SentenceId, Offset,
// Message, and for a text its first kShownUnits units as Text (a string, or
// an array of units where they are not valid UTF-16, as the export gives
// them), Cut (true where the text runs on) and Shown (the quoted, escaped
// form of the text output); SentenceId, Offset and the text only where the
// finding has them.
Json FindingToJson(const LintFinding& finding);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_LINT_H_
