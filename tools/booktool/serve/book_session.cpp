// The session holds the only Document and BookEditor of the run; every
// public call takes the lock, checks the page's version where it changes
// the book, and answers JSON or throws RequestError.
#include "tools/booktool/serve/book_session.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include <utf8.h>

#include "content/book_info.h"
#include "content/image_strings.h"
#include "content/lint.h"
#include "image/record_fields.h"
#include "tools/booktool/serve/editor_json.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files.h"

namespace mybook::booktool::serve {

namespace fs = std::filesystem;

namespace {

// A cap on one answer's size: with exactly 200 matches Search reports More as false, and the 201st
// match sets More without being added.
constexpr std::size_t kMostSearchHits = 200;

// Tells a change the core rejects for its content (422) from everything else (500). An unlisted
// code falls to 500, so a new status code the user can correct needs its own case here.
int HttpStatusOf(const Status& status) {
  switch (status.code()) {
    case StatusCode::kInvalid:
    case StatusCode::kRange:
    case StatusCode::kTooLarge:
      return 422;
    default:
      return 500;
  }
}

// Turns a failed core status into the exception the session answers with. Edit calls it inside its
// try block, so the throw also rolls the open step back; Undo and Redo call it before they raise
// the version.
[[noreturn]] void Refuse(const Status& status) {
  throw RequestError(HttpStatusOf(status), HttpStatusOf(status) == 422 ? "invalid" : "failed",
                     status.message());
}

// Whether `json` is a whole number from 0 to `most`.
bool IsCount(const Json& json, std::uint64_t most) {
  // The unsigned form is tested first because is_number_integer is true for it as well, and
  // reading a value above INT64_MAX as signed would make it negative. A fraction such as 1.0 is
  // neither form and is refused.
  if (json.is_number_unsigned()) return json.get<std::uint64_t>() <= most;
  return json.is_number_integer() && json.get<std::int64_t>() >= 0 &&
         static_cast<std::uint64_t>(json.get<std::int64_t>()) <= most;
}

// A missing key reads as 0, so a place need name just the indexes its kind uses: Kind "lesson"
// with Lesson 2 is enough. A key that is present must hold a whole number of 32 bits; null or -1
// is a 400.
std::uint32_t Index(const Json& place, const char* key) {
  const auto it = place.find(key);
  if (it == place.end()) return 0;
  if (!IsCount(*it, UINT32_MAX)) {
    throw RequestError(400, "invalid", std::string("the place's ") + key + " is no index");
  }
  return it->get<std::uint32_t>();
}

// Checks the form of a place, not that the record exists: an index past the end of its list passes
// through here, and SentenceAt tests the bounds for itself.
Place PlaceOf(const Json& json) {
  if (!json.is_object()) throw RequestError(400, "invalid", "a place is an object");
  static const std::pair<const char*, RecordKind> kKinds[] = {
      {"book", RecordKind::kBook},           {"lesson", RecordKind::kLesson},
      {"dialog", RecordKind::kDialog},       {"article", RecordKind::kArticle},
      {"paragraph", RecordKind::kParagraph}, {"sentence", RecordKind::kSentence}};
  const std::string kind = json.value("Kind", std::string());
  Place place;
  const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [&](const auto& k) { return kind == k.first; });
  if (found == std::end(kKinds)) throw RequestError(400, "invalid", "no such kind of record");
  place.kind = found->second;
  place.lesson = Index(json, "Lesson");
  const std::uint32_t section = Index(json, "Section");
  // A sentence lives in one of four lists, so its section must be given; the 0 that Index returns
  // for a missing key is refused here too.
  if (place.kind == RecordKind::kSentence && (section < 1 || section > 4)) {
    throw RequestError(400, "invalid", "a sentence's section is 1 to 4");
  }
  // For other kinds a section outside 1 to 4 is ignored and Place keeps its default, so no number
  // outside that range is cast to Section.
  if (section >= 1 && section <= 4) place.section = static_cast<Section>(section);
  place.item = Index(json, "Item");
  place.paragraph = Index(json, "Paragraph");
  place.index = Index(json, "Index");
  return place;
}

// Texts travel as numbers because a stored text may hold a lone surrogate, which a UTF-8 JSON
// string cannot carry. [72, 105] gives "Hi", an empty array gives an empty text, and surrogates
// are not checked for pairing.
std::u16string UnitsOf(const Json& json) {
  if (!json.is_array()) throw RequestError(400, "invalid", "a text is an array of code units");
  std::u16string units;
  units.reserve(json.size());
  for (const Json& unit : json) {
    if (!IsCount(unit, 0xFFFF)) {
      throw RequestError(400, "invalid", "a code unit is a number from 0 to 65535");
    }
    units.push_back(static_cast<char16_t>(unit.get<std::uint32_t>()));
  }
  return units;
}

// A number as the page sends it: a JSON integer, or "0x" hex digits for an
// 8-byte field.
std::int64_t NumberOf(const Json& json) {
  if (json.is_number_integer()) return json.get<std::int64_t>();
  if (json.is_string()) {
    const std::string text = json.get<std::string>();
    // 18 characters are "0x" and 16 digits, 64 bits at most, so stoull below cannot overflow; a
    // bare "0x" is too short and is refused.
    if (text.size() > 2 && text.size() <= 18 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
      // The bits are kept and the sign follows from them: "0xFFFFFFFFFFFFFFFF" becomes -1. The
      // string form exists since a browser's number is exact only up to 2^53.
      return static_cast<std::int64_t>(std::stoull(text.substr(2), nullptr, 16));
    }
  }
  throw RequestError(400, "invalid", "a number is an integer, or 0x and hex digits");
}

// Whether an edit may change the outline (the lessons' list or the header).
bool TouchesOutline(const Json& op, const Place& place) {
  // The header is part of the outline, so an edit of the book record counts whatever its field. Of
  // a lesson's numbers just LessonId counts, because OutlineLocked reports repeated ids. Moves do
  // not come here; Edit judges them by the kind of their From place.
  if (place.kind == RecordKind::kBook) return true;
  if (place.kind != RecordKind::kLesson) return false;
  return op.value("Op", std::string()) != "number" ||
         op.value("Field", std::string()) == "LessonId";
}

// Picks the fields by their type, so Search needs no list of a sentence's text fields and covers a
// new one once the field list has it.
template <class Fn>
void ForEachText(const tagSentenceBinary& s, Fn&& fn) {
  VisitFieldsOfType<StringRef>(s, [&](const char* name, const StringRef& ref) { fn(name, ref); });
}

}  // namespace

std::u16string Utf16Of(std::string_view utf8) {
  std::u16string units;
  try {
    // The checked conversion throws at the first malformed sequence, and the units gathered so far
    // are dropped with the exception. A character above U+FFFF yields two units.
    utf8::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(units));
  } catch (const utf8::exception&) {
    throw RequestError(400, "invalid", "the text is not UTF-8");
  }
  return units;
}

// The fields are filled only after both queries succeed, so a file that is missing or cannot be
// examined gives the default stamp. That differs from the stamp of an existing file, which makes a
// deleted book count as changed on disk.
DiskStamp StampOf(const fs::path& path) {
  std::error_code error;
  DiskStamp stamp;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return stamp;
  const auto time = fs::last_write_time(path, error);
  if (error) return stamp;
  stamp.size = size;
  // Ticks of the file clock, with its own epoch and unit: fit for comparing two stamps for
  // equality, not for showing as a date.
  stamp.modified = static_cast<std::int64_t>(time.time_since_epoch().count());
  stamp.exists = true;
  return stamp;
}

// The password is kept as a pointer, not copied, and Open reads it again on each Reload, so for an
// encrypted book it must be non-null and outlive the session.
BookSession::BookSession(std::string path, bool encrypted, Password* password,
                         std::optional<MediaDirectory> media)
    : path_(std::move(path)),
      file_(fs::u8path(path_)),
      encrypted_(encrypted),
      password_(password),
      media_(std::move(media)) {
  Open();
  RefreshMedia();
}

// Members are destroyed in reverse order of declaration, so editor_ goes before the doc_ it points
// to; keep doc_ declared first.
BookSession::~BookSession() = default;

// Builds the new document aside and replaces the members only once it has opened, so a failed
// Reload leaves the old book, its edits and their history in place.
void BookSession::Open() {
  // Taken before the read: if another program writes the file during it, the later stamp differs
  // and Save refuses. A stamp taken afterwards would hide that write.
  const DiskStamp before = StampOf(file_);
  const std::basic_string<MyBookChar> path16 = LibraryPath(path_);
  auto doc = std::make_unique<Document>();
  const Status status =
      OpenBookFile(path16.c_str(), encrypted_ ? password_->bytes().data() : nullptr,
                   encrypted_ ? password_->bytes().size() : 0, doc.get());
  if (!status.ok()) throw BookError(ShownName(path_) + ": " + status.message());
  // The old editor holds a pointer to the old document, so it must go first. The new editor starts
  // with no history.
  editor_.reset();
  doc_ = std::move(doc);
  editor_ = std::make_unique<BookEditor>(doc_.get());
  stamp_ = before;
}

// The caller must hold the lock. Each call examines the file on disk, so the page learns of an
// outside change with its next answer. Dirty compares version numbers, not contents: from a saved
// version 1, an edit gives 2 and its undo gives 3, which still differs from 1.
Json BookSession::StateLocked() const {
  return Json{{"Version", version_},
              {"Dirty", version_ != saved_version_},
              {"CanUndo", editor_->CanUndo()},
              {"CanRedo", editor_->CanRedo()},
              {"ChangedOnDisk", !(StampOf(file_) == stamp_)}};
}

void BookSession::CheckVersion(const Json& request) const {
  if (!request.is_object() || !request.contains("Version") ||
      !IsCount(request["Version"], UINT64_MAX)) {
    throw RequestError(400, "invalid", "the request names no version of the book");
  }
  // Two tabs both at version 5: the first one's edit makes it 6, and the second, still sending 5,
  // is refused before anything changes.
  if (request["Version"].get<std::uint64_t>() != version_) {
    throw RequestError(409, "conflict",
                       "the book was changed in another tab or window since this page "
                       "last read it; reload the page to see the changes");
  }
}

Json BookSession::Outline() {
  // The mutex is not recursive: a method that already holds it must call the Locked variant, since
  // calling a public method from there would deadlock.
  std::lock_guard<std::mutex> hold(lock_);
  return OutlineLocked();
}

Json BookSession::OutlineLocked() {
  const tagBookInfo& book = doc_->tree();
  Json lessons = Json::array();
  for (const tagLessonInfo& lesson : book.Lessons) {
    lessons.push_back(Json{{"LessonEn", TextJson(content::TitleText(lesson.LessonEn))},
                           {"LessonCn", TextJson(content::TitleText(lesson.LessonCn))},
                           {"Sentences", content::SentenceCount(lesson)}});
  }
  // The header's own findings, and the lessons' ids that repeat: a lint of
  // the header and the lessons without their sections.
  tagBookInfo skeleton = HeaderOnly(book);
  skeleton.Lessons.reserve(book.Lessons.size());
  for (const tagLessonInfo& lesson : book.Lessons) {
    skeleton.Lessons.push_back(LessonHeaderOnly(lesson));
  }
  Json findings = Json::array();
  for (Json& f : LintAlone(skeleton, "", "")) {
    const std::string place = f.value("Place", std::string());
    // Keeps findings about the header and those such as "Lessons[3].LessonId";
    // "Lessons[3].LessonEn", or a place that is the bare lesson, is dropped.
    const bool lesson_id = place.rfind("Lessons[", 0) == 0 &&
                           place.find('.') != std::string::npos &&
                           place.substr(place.find('.')) == ".LessonId";
    // A lesson's titles have their findings in the lesson's own lint.
    if (place.rfind("Lessons[", 0) != 0 || lesson_id) findings.push_back(std::move(f));
  }
  return Json{{"File", ShownName(path_)},
              {"Encrypted", encrypted_},
              {"Media", media_.has_value()},
              {"Header", HeaderJson(book)},
              {"Lessons", std::move(lessons)},
              {"Schema", Schema()},
              {"Findings", std::move(findings)},
              {"State", StateLocked()}};
}

Json BookSession::Lesson(std::size_t index) {
  std::lock_guard<std::mutex> hold(lock_);
  return LessonLocked(index);
}

void BookSession::RefreshMedia() {
  if (!media_) return;
  // Starts from an empty index so that names of deleted files disappear. A directory that cannot
  // be read ends the loop without a throw, leaving the names read up to then.
  media_index_ = content::MediaIndex();
  std::error_code error;
  for (fs::directory_iterator it(media_->root(), error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    media_index_.Add(it->path().filename().u16string());
  }
}

// Unreached pool bytes are left out: every edit leaves the old text behind
// until a compaction.
Json BookSession::LintAlone(const tagBookInfo& book, const std::string& inside,
                            const std::string& renamed) const {
  content::LintOptions options;
  for (const content::LintRule& rule : content::LintRules()) {
    if (std::string_view(rule.code) != "MB116") options.rules.insert(&rule);
  }
  if (media_) options.media = &media_index_;
  Json findings = Json::array();
  // The trees passed in are cut-down copies of the document's own, and their string offsets still
  // point into its image, so lint gets that image rather than one built for the copy.
  for (content::LintFinding& f :
       content::LintBook(book, doc_->image().data(),
                         static_cast<std::uint32_t>(doc_->image().size()), options)) {
    if (!inside.empty()) {
      // With `inside` "Lessons[0]" and `renamed` "Lessons[7]", a finding at
      // "Lessons[0].KeySentences[2]" comes out at "Lessons[7].KeySentences[2]".
      if (f.place.compare(0, inside.size(), inside) != 0) continue;  // the rest of the book's
      // A place equal to `inside` has no next character; the '.' stands in for it so that a
      // finding on the record itself is kept.
      const char next = f.place.size() > inside.size() ? f.place[inside.size()] : '.';
      if (next != '.') continue;  // Lessons[0] is not Lessons[01]
      f.place = renamed + f.place.substr(inside.size());
    }
    findings.push_back(content::FindingToJson(f));
  }
  return findings;
}

// Follows the place down to its list, testing each index on the way; null means some index is past
// its end, and then *path is not written. Dialog 1, sentence 3 of lesson 2 gives
// "Lessons[2].Dialogs[1].Sentences[3]". The pointer leads into the document's tree, so use it
// before the next edit and under the lock.
const tagSentenceBinary* BookSession::SentenceAt(const Place& p, std::string* path) const {
  const tagBookInfo& book = doc_->tree();
  if (p.lesson >= book.Lessons.size()) return nullptr;
  const tagLessonInfo& lesson = book.Lessons[p.lesson];
  const std::string at = "Lessons[" + std::to_string(p.lesson) + "]";
  auto in = [&](const std::vector<tagSentenceBinary>& list,
                const std::string& name) -> const tagSentenceBinary* {
    if (p.index >= list.size()) return nullptr;
    *path = name + "[" + std::to_string(p.index) + "]";
    return &list[p.index];
  };
  switch (p.section) {
    case Section::kKeySentences:
      return in(lesson.KeySentences, at + ".KeySentences");
    case Section::kDialogs:
      if (p.item >= lesson.Dialogs.size()) return nullptr;
      return in(lesson.Dialogs[p.item].Sentences,
                at + ".Dialogs[" + std::to_string(p.item) + "].Sentences");
    case Section::kFreeDialog:
      return in(lesson.FreeDialog, at + ".FreeDialog");
    case Section::kReading:
      if (p.item >= lesson.ReadingArticles.size() ||
          p.paragraph >= lesson.ReadingArticles[p.item].Paragraphs.size()) {
        return nullptr;
      }
      return in(lesson.ReadingArticles[p.item].Paragraphs[p.paragraph],
                at + ".ReadingArticles[" + std::to_string(p.item) + "].Paragraphs[" +
                    std::to_string(p.paragraph) + "]");
  }
  return nullptr;
}

// A sentence as the page redraws its row: its fields and its findings, of
// a lint of the sentence alone (the rules that look at one sentence are
// all a text or a number of it can change, but for a repeated id).
Json BookSession::SentenceLocked(const Place& place) {
  std::string path;
  const tagSentenceBinary* s = SentenceAt(place, &path);
  // A null in the answer's list stands for a place that names no sentence.
  if (!s) return Json();
  const auto size = static_cast<std::uint32_t>(doc_->image().size());
  content::ImageStringFinder strings(doc_->image().data(), size);
  tagBookInfo one = HeaderOnly(doc_->tree());
  // Whatever list the sentence comes from, it is linted as the first key sentence of a one-lesson
  // book, so its findings have a known prefix that LintAlone swaps for the real path. The media
  // names are those last read; the directory is not read again for a row.
  one.Lessons.emplace_back().KeySentences.push_back(*s);
  return Json{{"Path", path},
              {"Sentence", SentenceJson(*s, &strings, size)},
              {"Findings", LintAlone(one, "Lessons[0].KeySentences[0]", path)}};
}

Json BookSession::LessonLocked(std::size_t index) {
  const tagBookInfo& book = doc_->tree();
  if (index >= book.Lessons.size()) {
    // The message counts lessons from 1, the index from 0: index 5 is reported as lesson 6.
    throw RequestError(404, "invalid", "the book has no lesson " + std::to_string(index + 1));
  }
  const unsigned char* image = doc_->image().data();
  const auto size = static_cast<std::uint32_t>(doc_->image().size());
  content::ImageStringFinder strings(image, size);
  Json lesson = LessonJson(book.Lessons[index], &strings, size);

  // Lint of this lesson alone, as the first of a book of one lesson. The
  // media directory is read again for it: files come and go.
  RefreshMedia();
  tagBookInfo one = HeaderOnly(book);
  one.Lessons.push_back(book.Lessons[index]);
  Json findings = LintAlone(one, "Lessons[0]", "Lessons[" + std::to_string(index) + "]");
  return Json{{"Index", index},
              {"Lesson", std::move(lesson)},
              {"Findings", std::move(findings)},
              {"State", StateLocked()}};
}

Json BookSession::Edit(const Json& request) {
  std::lock_guard<std::mutex> hold(lock_);
  CheckVersion(request);
  const auto ops = request.find("Ops");
  // An empty list is refused too, so the version does not rise and no step enters the history
  // without an operation.
  if (ops == request.end() || !ops->is_array() || ops->empty()) {
    throw RequestError(400, "invalid", "an edit names its operations");
  }
  bool outline = false;
  // Texts and numbers of sentences (but the ids, which lint compares
  // across a list) redraw their rows alone.
  std::vector<Place> rows;
  bool rows_only = true;
  // From here until Commit the operations form one step. Any exit in between must go through
  // Rollback, which is why parsing of the operations also happens inside the try block.
  editor_->Begin();
  try {
    for (const Json& op : *ops) {
      if (!op.is_object()) throw RequestError(400, "invalid", "an operation is an object");
      const std::string name = op.value("Op", std::string());
      Status status;
      if (name == "move") {
        // A missing From, To or Place becomes a JSON null, which PlaceOf refuses as no object; a
        // missing Units or Value is caught the same way by UnitsOf and NumberOf.
        const Place from = PlaceOf(op.value("From", Json()));
        const Place to = PlaceOf(op.value("To", Json()));
        outline = outline || from.kind == RecordKind::kLesson;
        rows_only = false;
        status = editor_->Move(from, to);
      } else {
        const Place place = PlaceOf(op.value("Place", Json()));
        outline = outline || TouchesOutline(op, place);
        const std::string field = op.value("Field", std::string());
        if ((name == "text" || name == "number") && place.kind == RecordKind::kSentence &&
            field != "SentenceId") {
          // Kept in the order of the operations and without removing duplicates: two texts of one
          // sentence in one request give its row twice, both showing the final state.
          rows.push_back(place);
        } else {
          rows_only = false;
        }
        if (name == "text") {
          status = editor_->SetText(place, field, UnitsOf(op.value("Units", Json())));
        } else if (name == "number") {
          status = editor_->SetNumber(place, field, NumberOf(op.value("Value", Json())));
        } else if (name == "insert") {
          status = editor_->Insert(place);
        } else if (name == "remove") {
          status = editor_->Remove(place);
        } else {
          throw RequestError(400, "invalid", "no such operation: " + name);
        }
      }
      if (!status.ok()) Refuse(status);
    }
  } catch (...) {
    // Catches every exception, those of the JSON library included, so a bad third operation also
    // takes back the first two. The version has not moved yet, and the rethrow hands the original
    // error to the caller.
    editor_->Rollback();
    throw;
  }
  editor_->Commit();
  // Raised before StateLocked builds the answer, so that the page receives the version it must
  // send with its next request.
  ++version_;
  Json answer = Json{{"State", StateLocked()}};
  // The edit is already committed, so an unusable Show is ignored instead of refused. The bound is
  // the lesson count after the edit: when the last of 5 lessons was removed, Show 4 fails 4 < 4
  // and no lesson is sent.
  const bool show = request.contains("Show") && IsCount(request["Show"], SIZE_MAX) &&
                    request["Show"].get<std::size_t>() < doc_->tree().Lessons.size();
  const std::size_t shown = show ? request["Show"].get<std::size_t>() : 0;
  // Rows suffice only if every edited sentence is in the lesson on show; otherwise that lesson is
  // sent whole, with a fresh lint and a fresh look at the media directory.
  if (show && rows_only &&
      std::all_of(rows.begin(), rows.end(), [&](const Place& p) { return p.lesson == shown; })) {
    Json sentences = Json::array();
    for (const Place& p : rows) sentences.push_back(SentenceLocked(p));
    answer["Sentences"] = std::move(sentences);
  } else if (show) {
    answer["Lesson"] = LessonLocked(shown);
  }
  if (outline) answer["Outline"] = OutlineLocked();
  return answer;
}

Json BookSession::Undo(const Json& request) {
  std::lock_guard<std::mutex> hold(lock_);
  CheckVersion(request);
  const Status status = editor_->Undo();
  if (!status.ok()) Refuse(status);
  // The version rises on an undo as well: edit 2, undo 3, redo 4. Going back to 1 would let a page
  // with an outdated view pass CheckVersion.
  ++version_;
  // A step may have touched any part of the book, so the whole outline is answered rather than the
  // parts that changed.
  return OutlineLocked();
}

Json BookSession::Redo(const Json& request) {
  std::lock_guard<std::mutex> hold(lock_);
  CheckVersion(request);
  const Status status = editor_->Redo();
  if (!status.ok()) Refuse(status);
  ++version_;
  return OutlineLocked();
}

// Writes without looking at what is at `target`; the callers check that first, Save by the stamp
// and SaveCopy by picking a free name. A failure throws before they update any state.
Json BookSession::SaveTo(const fs::path& target) {
  const std::basic_string<MyBookChar> path16 = LibraryPath(target.u8string());
  const Status status = SaveBook(*doc_, path16.c_str());
  if (!status.ok()) {
    throw RequestError(500, "failed", ShownName(target.u8string()) + ": " + status.message());
  }
  return Json{{"File", target.u8string()}};
}

Json BookSession::Save(const Json& request) {
  std::lock_guard<std::mutex> hold(lock_);
  CheckVersion(request);
  if (!(StampOf(file_) == stamp_)) {
    throw RequestError(409, "changed-on-disk",
                       ShownName(path_) + " changed on disk since it was opened; reload it "
                       "(your edits are dropped) or save your edits beside it");
  }
  Json answer = SaveTo(file_);
  // The save itself changes the file's size and time, so the stamp is taken anew; with the old one
  // the next Save would be refused as changed on disk.
  stamp_ = StampOf(file_);
  // Reached only after a successful write, so a failed save leaves the book dirty. It must precede
  // StateLocked for the answer to show Dirty as false.
  saved_version_ = version_;
  answer["State"] = StateLocked();
  return answer;
}

Json BookSession::SaveCopy(const Json& request) {
  std::lock_guard<std::mutex> hold(lock_);
  CheckVersion(request);
  const fs::path stem = file_.stem();
  const fs::path extension = file_.extension();
  fs::path target;
  for (int n = 1;; ++n) {
    fs::path name = stem;
    // For unit.dat the names tried are unit.edited.dat, unit.edited-2.dat and so on, up to
    // unit.edited-1000.dat.
    name += n == 1 ? ".edited" : ".edited-" + std::to_string(n);
    name += extension;
    target = file_.parent_path() / name;
    std::error_code error;
    // Looks at the link itself, not its target, so a dangling symbolic link counts as a taken name
    // and is not written through.
    if (!fs::exists(fs::symlink_status(target, error))) break;
    if (n == 1000) throw RequestError(500, "failed", "no free name beside the book");
  }
  // Neither stamp_ nor saved_version_ changes: the edits are still missing from the opened file,
  // so the book stays dirty.
  Json answer = SaveTo(target);
  answer["State"] = StateLocked();
  return answer;
}

Json BookSession::Reload(const Json& request) {
  std::lock_guard<std::mutex> hold(lock_);
  // The version is not checked, since a page that fell behind or met a conflict is the one that
  // needs to reload.
  if (!request.is_object()) throw RequestError(400, "invalid", "a request is an object");
  try {
    Open();
  } catch (const BookError& e) {
    throw RequestError(500, "failed", e.what());
  }
  // Other tabs still hold the old number and get a conflict on their next change; setting the
  // saved version equal marks the book as free of edits.
  ++version_;
  saved_version_ = version_;
  return OutlineLocked();
}

Json BookSession::Search(const std::string& query) {
  std::lock_guard<std::mutex> hold(lock_);
  std::u16string wanted = Utf16Of(query);
  // Folds A to Z alone, one unit for one unit; accented and full-width letters must match exactly.
  auto fold = [](std::u16string& s) {
    for (char16_t& c : s) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
  };
  fold(wanted);
  Json hits = Json::array();
  bool more = false;
  // An empty string is found in every text, so an empty query is answered here with no hits.
  if (wanted.empty()) return Json{{"Hits", hits}, {"More", false}};
  const tagBookInfo& book = doc_->tree();
  content::ImageStringFinder strings(doc_->image().data(),
                                     static_cast<std::uint32_t>(doc_->image().size()));
  std::u16string text;
  auto consider = [&](std::size_t lesson, const std::string& place, const char* field,
                      std::u16string units) {
    if (more) return;
    // Compares a folded copy, so that the hit shows the text with its own capitals.
    std::u16string folded = units;
    fold(folded);
    if (folded.find(wanted) == std::u16string::npos) return;
    // Tested after the match, so More means that a further match really exists, not merely that
    // the list is full.
    if (hits.size() == kMostSearchHits) {
      more = true;
      return;
    }
    hits.push_back(Json{{"Lesson", lesson}, {"Place", place}, {"Field", field},
                        {"Text", TextJson(units)}});
  };
  for (std::size_t l = 0; l < book.Lessons.size() && !more; ++l) {
    const tagLessonInfo& lesson = book.Lessons[l];
    const std::string at = "Lessons[" + std::to_string(l) + "]";
    consider(l, at, "LessonEn", content::TitleText(lesson.LessonEn));
    consider(l, at, "LessonCn", content::TitleText(lesson.LessonCn));
    for (std::size_t a = 0; a < lesson.ReadingArticles.size(); ++a) {
      consider(l, at + ".ReadingArticles[" + std::to_string(a) + "]", "ReadingTitleEn",
               content::TitleText(lesson.ReadingArticles[a].ReadingTitleEn));
    }
    auto sentence = [&](const std::string& path, const tagSentenceBinary& s) {
      ForEachText(s, [&](const char* name, const StringRef& ref) {
        // One buffer serves all the texts to save allocations; without the clear, a text would
        // begin with the one before it.
        text.clear();
        content::AppendUnits(strings.Find(ref.Offset), &text);
        consider(l, path, name, text);
      });
    };
    content::ForEachNamedSentenceIn(lesson, at, sentence);
  }
  return Json{{"Hits", std::move(hits)}, {"More", more}};
}

// Takes no lock: it reads only media_, which is set in the constructor and not reassigned, and
// leaves alone media_index_, which RefreshMedia rebuilds.
std::optional<fs::path> BookSession::WaveFile(std::u16string_view name) const {
  if (!media_) return std::nullopt;
  return media_->Find(name);
}

bool BookSession::Dirty() {
  std::lock_guard<std::mutex> hold(lock_);
  return version_ != saved_version_;
}

}  // namespace mybook::booktool::serve
