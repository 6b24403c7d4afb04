// The book the editor has open, and everything the page may ask of it: the
// book's outline and a lesson at a time as JSON (the field lists' names,
// texts with their escapes marked), edits through the core's BookEditor as
// one step each, undo and redo, a search of the texts, lint of the lesson
// shown, and saving through the core's save.
//
// Every call that changes the book names the version the page last saw; a
// page behind the book (another tab edited it) gets a conflict and changes
// nothing. A save never writes over a file that changed on disk since it
// was opened or last saved. Calls are serialized by the session's lock: the
// server answers from several threads.
#ifndef MYBOOK_TOOLS_BOOKTOOL_SERVE_BOOK_SESSION_H_
#define MYBOOK_TOOLS_BOOKTOOL_SERVE_BOOK_SESSION_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "content/lint.h"
#include "content/text_codec.h"
#include "document/book_edits.h"
#include "document/document.h"
#include "tools/booktool/password.h"
#include "tools/booktool/serve/media_files.h"

namespace mybook::booktool::serve {

using content::Json;

// A request the session refuses: the HTTP status that says why, a code the
// page acts on ("conflict", "changed-on-disk", "invalid") and a message for
// the user.
class RequestError : public std::runtime_error {
 public:
  RequestError(int http_status, std::string code, const std::string& message)
      : std::runtime_error(message), http_status(http_status), code(std::move(code)) {}
  int http_status;
  std::string code;
};

// The UTF-16 of UTF-8 text from the page; a 400 RequestError for other
// bytes.
std::u16string Utf16Of(std::string_view utf8);

// The size and time of a file's last change, to see that it changed.
struct DiskStamp {
  std::uintmax_t size = 0;
  std::int64_t modified = 0;
  bool exists = false;
  bool operator==(const DiskStamp& o) const {
    return size == o.size && modified == o.modified && exists == o.exists;
  }
};
DiskStamp StampOf(const std::filesystem::path& path);

class BookSession {
 public:
  // Opens the book at `path` (UTF-8) with `password` when `encrypted`.
  // Throws BookError with the core's reason.
  BookSession(std::string path, bool encrypted, Password* password,
              std::optional<MediaDirectory> media);
  ~BookSession();

  // {"File", "Encrypted", "Media", "Header", "Lessons": [{"LessonEn",
  // "LessonCn", "Sentences"}], "Schema", "Findings", "State"}.
  Json Outline();
  // {"Index", "Lesson", "Findings", "State"}; a 404 RequestError past the
  // last lesson.
  Json Lesson(std::size_t index);

  // Applies `request` {"Version", "Ops": [...], "Show": n}: all its edits as
  // one step, or none. Answers {"State", "Outline" (when the lessons' list
  // or the header may have changed)} and, for the lesson Show when given,
  // "Sentences": [{"Path", "Sentence", "Findings"}] for edits of sentences'
  // texts and numbers within it, else "Lesson" (as Lesson answers).
  Json Edit(const Json& request);
  Json Undo(const Json& request);
  Json Redo(const Json& request);

  // Saves over the file opened; a conflict when the page is behind, a
  // "changed-on-disk" error when the file changed since it was read.
  Json Save(const Json& request);
  // Saves beside the file, under a new name the session picks (BOOK.edited
  // .dat, BOOK.edited-2.dat, ...); the book stays bound to the file opened.
  Json SaveCopy(const Json& request);
  // Reads the file again, dropping the edits and their history.
  Json Reload(const Json& request);

  // {"Hits": [{"Lesson", "Place", "Field", "Text"}], "More"}: the texts
  // and titles holding `query`, ASCII letters without regard to case.
  Json Search(const std::string& query);

  // The wave file a sentence names, found in the media directory.
  std::optional<std::filesystem::path> WaveFile(std::u16string_view name) const;

  // For the end of the run: whether there are edits not saved.
  bool Dirty();
  std::string FileName() const { return path_; }

 private:
  Json StateLocked() const;
  Json OutlineLocked();
  Json LessonLocked(std::size_t index);
  Json SentenceLocked(const Place& place);
  const tagSentenceBinary* SentenceAt(const Place& place, std::string* path) const;
  void RefreshMedia();
  // The findings of `book` whose place begins with `inside`, renamed to
  // begin with `renamed` instead; all of them for an empty `inside`.
  Json LintAlone(const tagBookInfo& book, const std::string& inside,
                 const std::string& renamed) const;
  void CheckVersion(const Json& request) const;
  void Open();  // reads path_ into doc_ and a new editor_
  Json SaveTo(const std::filesystem::path& target);

  mutable std::mutex lock_;
  std::string path_;
  std::filesystem::path file_;
  bool encrypted_;
  Password* password_;
  std::optional<MediaDirectory> media_;
  content::MediaIndex media_index_;  // its names, as last read
  std::unique_ptr<Document> doc_;
  std::unique_ptr<BookEditor> editor_;
  DiskStamp stamp_;
  // Counts every change of the book the page sees (edit, undo, redo,
  // reload), never going back, so a page's version names one state.
  std::uint64_t version_ = 1;
  std::uint64_t saved_version_ = 1;
};

}  // namespace mybook::booktool::serve

#endif  // MYBOOK_TOOLS_BOOKTOOL_SERVE_BOOK_SESSION_H_
