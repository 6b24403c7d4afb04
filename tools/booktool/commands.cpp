// Subcommands: open and save through the book core, report, convert,
// write atomically.
#include "tools/booktool/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "book/MyBook.h"
#include "document/document.h"
#include "document/table_apply.h"
#include "platform/input_file.h"
#include "content/book_diff.h"
#include "content/book_info.h"
#include "content/book_json.h"
#include "content/html_page.h"
#include "content/image_strings.h"
#include "content/lint.h"
#include "content/pool_layout.h"
#include "content/table_formats.h"
#include "content/text_table.h"
#include "crypto/encrypt_image.h"
#include "document/book_edits.h"
#include "document/document.h"
#include "document/table_apply.h"
#include "dump/book_report.h"
#include "dump/utf16_text.h"
#include "tools/booktool/password.h"
#include "tools/booktool/private_dir.h"
#include "tools/booktool/progress.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files.h"

namespace mybook::booktool {

namespace {

// A loaded book: the core's document, whose image outlives every use of
// the tree.
struct LoadedBook {
  Document doc;
  const unsigned char* image = nullptr;
  std::uint32_t length = 0;
  const tagBookInfo* tree() const { return &doc.tree(); }
};

// Opens, writes and commits in one go, for content that is already complete in memory. An
// exception on the way leaves the function before Commit.
void WriteBytes(const std::string& path, const Console& console,
                OutputFile::Kind kind, const std::vector<unsigned char>& bytes) {
  OutputFile out(path, console, kind);
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

// A book the core did not open, with its status: the fault's place for
// check's JSON.
class RefusedBook : public BookError {
 public:
  RefusedBook(const std::string& message, Status status)
      : BookError(message), status(std::move(status)) {}
  Status status;
};

// The line for a book the core refused, in the core's words: the file's
// name in front, and after a hint that it may be encrypted the tool's own
// option (`option`; null for a command that has none).
[[noreturn]] void ThrowRefused(const std::string& name, Status status, const char* option) {
  if (status.system_error() != 0 && status.code() != StatusCode::kTooLarge) {
    std::string reason = status.message();
    if (FailureOfSystemError(status.system_error()) == SystemFailure::kDevice) {
      reason += "; give a file, a pipe or -";
    }
    throw RefusedBook("cannot open " + name + ": " + reason, std::move(status));
  }
  if (status.has_fault() && status.fault().looks_like_json) {
    throw RefusedBook(name + " looks like JSON: build a book from it with 'booktool build'",
                      std::move(status));
  }
  std::string message = name + ": " + status.message();
  if (status.has_fault() && status.fault().may_be_encrypted && option) {
    message += std::string(": give ") + option;
  }
  throw RefusedBook(message, std::move(status));
}

// Opens `path` through the core; "-" is the console's stdin, read up to
// the book's bound as the tool reads every input. `hint` is the option
// that a hint that the book may be encrypted names.
void LoadBook(const std::string& path, const Decryption& decryption,
              const Password* password, const Console& console, LoadedBook* loaded,
              const char* hint = "-e") {
  const char* key = nullptr;
  std::size_t key_size = 0;
  if (decryption.encrypted) {
    key = reinterpret_cast<const char*>(password->c_str());
    key_size = std::char_traits<char>::length(key);
  }
  Status status;
  if (IsStandardStream(path)) {
    const std::vector<unsigned char> bytes =
        ReadWholeFile(path, console, kBookInput, ShownName(path));
    status = OpenBookBytes(bytes.data(), bytes.size(), key, key_size, &loaded->doc);
  } else {
    status = OpenBookFile(LibraryPath(path).c_str(), key, key_size, &loaded->doc);
  }
  if (!status.ok()) ThrowRefused(ShownName(path), status, hint);
  loaded->image = loaded->doc.image().data();
  loaded->length = static_cast<std::uint32_t>(loaded->doc.image().size());
}

void LoadBook(const BookSource& source, const Console& console,
              LoadedBook* loaded) {
  // Stays untouched for a plain source; the overload below then passes Load a null password.
  Password password;
  if (source.decryption.encrypted) {
    ReadPassword(source.decryption.password_file, console, PasswordUse::kOpen,
                 &password);
  }
  LoadBook(source.path, source.decryption, &password, console, loaded);
}

// A book written from a book read: encrypted again with the password it was
// opened with, unless `plain`.
SaveOptions SaveOptionsFor(bool plain) {
  SaveOptions options;
  options.cipher = plain ? SaveOptions::Cipher::kPlain : SaveOptions::Cipher::kAsOpened;
  return options;
}

// Writes `doc` into `output` by the core's rule for the bytes.
void WriteDocument(const Document& doc, const std::string& name, const std::string& output,
                   bool plain, const Console& console) {
  OutputFile out(output, console, OutputFile::kBinary);
  const Status written = WriteBook(doc, &out, SaveOptionsFor(plain));
  if (!written.ok()) throw BookError(name + ": " + written.message());
  out.Commit();
}


// Whether text that should be JSON is binary: a NUL or another control
// character than white space among its first bytes.
bool LooksBinary(const char* bytes, std::size_t n) {
  // A look at the head, at most 4096 bytes, is enough for a hint; a control character further on
  // is left to the JSON parser. Empty input counts as text.
  const std::size_t shown = std::min<std::size_t>(n, 4096);
  return std::any_of(bytes, bytes + shown, [](char c) {
    // Without the cast, a platform with signed char would see UTF-8 bytes such as 0xC3 as
    // negative, hence below 0x20, and call accented text binary.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f';
  });
}


// Text for stdout, with control characters escaped on a terminal (JSON
// too: its own escapes leave DEL and the C1 controls as they are, and the
// \u escapes written in their place are JSON's own).
void PrintText(const std::string& text, const Console& console) {
  *console.out << (console.out_terminal ? content::EscapeControls(text) : text);
}

// The report's UTF-16LE bytes shown as UTF-8 text, line ends kept.
class ShowingSink final : public ByteSink {
 public:
  // The string lists the control characters that are kept even when `controls` asks for escaping,
  // so the report's lines and tabs survive on a terminal.
  ShowingSink(content::Controls controls, OutputFile* out)
      : shower_(controls, u"\r\n\t"), out_(out) {}
  void Put(const unsigned char* bytes, std::size_t n) override {
    text_.clear();
    shower_.Feed(bytes, n, &text_);
    out_->Write(text_);
  }
  // Call once, after the Utf16Text that feeds this sink has been drained, so that no Put can
  // follow. It writes what the shower gives out at the end of input.
  void Finish() {
    text_.clear();
    shower_.Finish(&text_);
    out_->Write(text_);
  }

 private:
  content::Utf16LeShower shower_;
  OutputFile* out_;
  std::string text_;
};

// The result may point into `output`, so it must not outlive that string; callers pass it on at
// once or copy it.
const char* OrStdout(const std::string& output) {
  return output.empty() ? "-" : output.c_str();
}

// "42296960 bytes (40.3 MiB)"; the MiB from one on.
std::string Bytes(std::uint64_t bytes) {
  std::string text = std::to_string(bytes) + " bytes";
  if (bytes < (1 << 20)) return text;
  char mib[32];
  std::snprintf(mib, sizeof mib, " (%.1f MiB)", static_cast<double>(bytes) / (1 << 20));
  return text + mib;
}

// Holds a listing of the book (view, export, the page, the table) to
// `max_output` bytes, or when that is 0 to kListingBookTimes the book and
// kListingSlack more: each reference shows its text, so a book whose
// references share one long text lists it once a reference and its
// listing grows with the square of the book. A listing whose texts alone
// pass the limit (those it shows in every case) is refused before anything
// is written; past the limit while written, the output stops and a file's
// target is left as it was.
constexpr std::uint64_t kListingBookTimes = 64;
constexpr std::uint64_t kListingSlack = std::uint64_t{16} << 20;

void LimitListing(const std::string& book_path, const LoadedBook& loaded,
                  std::uint64_t max_output, std::size_t lesson, bool every_text,
                  const std::string& output, OutputFile* out) {
  const std::uint64_t limit =
      max_output != 0 ? max_output : kListingBookTimes * loaded.length + kListingSlack;
  const std::string name = ShownName(book_path);
  const std::string why =
      "(the book's texts are written once for each reference to them); the limit is " +
      Bytes(limit) +
      (max_output != 0 ? "" : ", 64 times the book and 16 MiB") +
      ": raise it with --max-output SIZE";
  const std::uint64_t floor = content::ListedTextUnits(*loaded.tree(), loaded.image,
                                                       loaded.length, lesson, every_text);
  if (floor > limit) {
    throw BookError(name + ": the output would be at least " + Bytes(floor) + " " + why);
  }
  const bool to_stdout = IsStandardStream(OrStdout(output));
  out->Limit(limit, name + ": the output stopped at its limit " + why +
                        (to_stdout ? "; what went to stdout is incomplete"
                                   : "; " + ShownName(output) + " was not written"));
}

}  // namespace

int RunInfo(const BookSource& source, bool json, const Console& console) {
  LoadedBook loaded;
  LoadBook(source, console, &loaded);
  if (json) {
    content::Json info = {{"File", ShownName(source.path)}};
    info.update(content::BookInfoJson(*loaded.tree(), loaded.image, loaded.length));
    PrintText(info.dump(2, ' ', /*ensure_ascii=*/false) + '\n', console);
    return kExitOk;
  }
  std::ostringstream text;
  content::PrintBookInfo(*loaded.tree(), loaded.image, loaded.length, text);
  PrintText(text.str(), console);
  return kExitOk;
}

int RunView(const BookSource& source, const content::ViewOptions& options,
            std::uint64_t max_output, const Console& console) {
  LoadedBook loaded;
  LoadBook(source, console, &loaded);
  const tagBookInfo& book = *loaded.tree();
  if (options.lesson > book.Lessons.size()) {
    throw UsageError("--lesson " + std::to_string(options.lesson) + ": " +
                     ShownName(source.path) + " has " +
                     std::to_string(book.Lessons.size()) + " lessons");
  }
  content::ViewOptions shown = options;
  shown.controls = console.out_terminal ? content::Controls::kEscaped : content::Controls::kAsIs;
  OutputFile out("-", console, OutputFile::kText);
  LimitListing(source.path, loaded, max_output, options.lesson, options.all, "-", &out);
  SinkStream text(&out);
  content::PrintBookView(book, loaded.image, loaded.length, shown, text);
  text.flush();
  out.Commit();
  return kExitOk;
}

int RunExport(const BookSource& source, const std::string& output,
              std::uint64_t max_output, const Console& console) {
  LoadedBook loaded;
  LoadBook(source, console, &loaded);
  OutputFile out(OrStdout(output), console, OutputFile::kText);
  LimitListing(source.path, loaded, max_output, 0, true, output, &out);
  Progress progress(console, "exporting");
  content::WriteBookJson(*loaded.tree(), loaded.image, loaded.length, &out,
                [&](std::size_t done, std::size_t total) {
                  progress.Update(done, total, "lessons");
                });
  out.Commit();
  return kExitOk;
}

int RunBuild(const std::string& json_path, const std::string& output,
             const Encryption& encryption, const Console& console) {
  // Refused before any input is read, so the user does not wait for a conversion whose result has
  // nowhere to go.
  OutputFile::RefuseTerminal(output, console, OutputFile::kBinary);
  const std::string name = ShownName(json_path);
  const std::string not_json = name + " is not JSON (it looks like a book file)";
  // No JSON tree is ever built: the records and the pool are made as the
  // parser goes. A file is read where it is mapped; stdin or a pipe as a
  // stream.
  content::ImportedBook book;
  const MappedFile mapped(json_path, kJsonInput);
  // Lives outside the try because both the handler and the code after it need to ask whether
  // reading itself failed. It stays null when the file is mapped.
  std::unique_ptr<BoundedInput> in;
  try {
    if (mapped.mapped()) {
      if (LooksBinary(mapped.data(), mapped.size())) throw BookError(not_json);
      content::ImportBook(mapped.data(), mapped.size(), &book);
    } else {
      in = std::make_unique<BoundedInput>(json_path, console, kJsonInput);
      // The head is only looked at; ImportBook below still parses the input from its start.
      const std::string_view head = in->Peek();
      if (LooksBinary(head.data(), head.size())) throw BookError(not_json);
      content::ImportBook(in->stream(), &book);
    }
  } catch (const BookError& e) {
    // A broken read looks to the parser like JSON that stops early. Check throws the real cause
    // first, before the parser's complaint is passed on.
    if (in) in->Check();  // a failed read or too much input is the cause
    // This message already carries the name; adding it again below would print it twice.
    if (e.what() == not_json) throw;
    throw BookError(name + ": " + e.what());
  }
  // Needed after success too: input that failed or was stopped at a limit could still have ended
  // where the JSON was complete.
  if (in) in->Check();
  const std::vector<unsigned char> image = content::LayOutBook(&book.tree, &book.strings);
  if (!encryption.encrypt) {
    WriteBytes(output, console, OutputFile::kBinary, image);
    return kExitOk;
  }
  Password password;
  // Asked for only once the JSON has been imported and laid out, so nobody types a password for
  // input that is then rejected.
  ReadPassword(encryption.password_file, console, PasswordUse::kEncrypt, &password,
               encryption.allow_empty_password);
  const std::vector<unsigned char> cipher = EncryptImage(image, password.c_str());
  // An empty result is how EncryptImage reports failure, and it must not be written as a book.
  if (cipher.empty()) throw BookError("no DES cipher is available to encrypt with");
  WriteBytes(output, console, OutputFile::kBinary, cipher);
  return kExitOk;
}

int RunCheck(const std::vector<std::string>& paths, const Decryption& decryption,
             bool json, const Console& console) {
  Password password;
  if (decryption.encrypted) {
    ReadPassword(decryption.password_file, console, PasswordUse::kOpen, &password);
  }
  int status = kExitOk;
  Progress progress(console, "checking");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    progress.Update(i, paths.size(), "files");
    const std::string& path = paths[i];
    const std::string name = ShownName(path);
    std::vector<std::string> problems;
    content::Json faults = content::Json::array();
    try {
      LoadedBook loaded;
      LoadBook(path, decryption, &password, console, &loaded);
      for (const Problem& p : CheckBook(loaded.doc)) {
        problems.push_back(name + ": " + p.place + ": " + p.text);
        faults.push_back({{"Place", p.place}, {"Message", p.text}});
      }
    } catch (const RefusedBook& e) {
      problems.push_back(e.what());
      if (e.status.has_fault() && !e.status.fault().looks_like_json &&
          e.status.code() == StatusCode::kDamaged) {
        const BookFault& fault = e.status.fault();
        faults.push_back({{"Place", fault.place},
                          {"Offset", fault.offset},
                          {"Needed", fault.needed},
                          {"Message", fault.description}});
      } else {
        faults.push_back({{"Message", e.what()}});
      }
    } catch (const BookError& e) {
      problems.push_back(e.what());
      faults.push_back({{"Message", e.what()}});
    }
    progress.Clear();
    if (!problems.empty()) status = kExitBookProblem;
    if (json) {
      const content::Json report = {{"File", name}, {"Ok", problems.empty()}, {"Faults", faults}};
      PrintText(report.dump(-1, ' ', /*ensure_ascii=*/false) + '\n', console);
      continue;
    }
    for (const std::string& p : problems) PrintError(console, p);
    if (problems.empty()) PrintText(name + ": ok\n", console);
  }
  return status;
}

int RunDump(const BookSource& source, const std::string& output,
            ReportEncoding encoding, const Console& console) {
  LoadedBook loaded;
  LoadBook(source, console, &loaded);
  const std::string target = OrStdout(output);
  const bool utf16 = encoding == ReportEncoding::kUtf16 ||
                     (encoding == ReportEncoding::kDefault && !IsStandardStream(target));
  OutputFile out(target, console, utf16 ? OutputFile::kBinary : OutputFile::kText);

  if (utf16) {
    Utf16Text report(&out);
    FormatBookReport(*loaded.tree(), loaded.image, loaded.length, &report);
    report.Drain();
  } else {
    const bool terminal = IsStandardStream(target) && console.out_terminal;
    ShowingSink shown(terminal ? content::Controls::kEscaped : content::Controls::kAsIs, &out);
    Utf16Text report(&shown);
    FormatBookReport(*loaded.tree(), loaded.image, loaded.length, &report);
    report.Drain();
    shown.Finish();
  }
  out.Commit();
  return kExitOk;
}

int RunSave(const BookSource& source, const std::string& output, bool plain,
            const Console& console) {
  OutputFile::RefuseTerminal(output, console, OutputFile::kBinary);
  LoadedBook loaded;
  LoadBook(source, console, &loaded);
  WriteDocument(loaded.doc, ShownName(source.path), output, plain, console);
  return kExitOk;
}

int RunEncrypt(const std::string& plain, const std::string& output,
               const Encryption& encryption, const Console& console) {
  // Only a book that loads is encrypted, so that a book already encrypted,
  // or any other file, is not wrapped in a second layer by mistake; the
  // command takes no password to open with, so a hint names none.
  LoadedBook loaded;
  LoadBook(plain, Decryption{}, nullptr, console, &loaded, /*hint=*/nullptr);
  OutputFile out(output, console, OutputFile::kBinary);
  Password password;
  ReadPassword(encryption.password_file, console, PasswordUse::kEncrypt, &password,
               encryption.allow_empty_password);
  SaveOptions options;
  options.cipher = SaveOptions::Cipher::kEncrypted;
  options.password = reinterpret_cast<const char*>(password.c_str());
  options.password_size = password.bytes().size();
  const Status written = WriteBook(loaded.doc, &out, options);
  if (!written.ok()) throw BookError(written.message());
  out.Commit();
  return kExitOk;
}

int RunHtml(const BookSource& source, const std::string& output,
            std::uint64_t max_output, const Console& console) {
  LoadedBook loaded;
  LoadBook(source, console, &loaded);
  OutputFile out(OrStdout(output), console, OutputFile::kText);
  LimitListing(source.path, loaded, max_output, 0, true, output, &out);
  content::WriteHtmlPage(*loaded.tree(), loaded.image, loaded.length, &out);
  out.Commit();
  return kExitOk;
}

int RunDiff(const BookSource& a, const BookSource& b, bool json,
            const Console& console) {
  Password password;
  if (a.decryption.encrypted || b.decryption.encrypted) {
    ReadPassword(a.decryption.password_file, console, PasswordUse::kOpen, &password);
  }
  LoadedBook first, second;
  LoadBook(a.path, a.decryption, &password, console, &first);
  LoadBook(b.path, b.decryption, &password, console, &second);
  const std::vector<content::BookChange> changes =
      content::DiffBooks(content::BookContent{first.tree(), first.image, first.length},
                content::BookContent{second.tree(), second.image, second.length});
  const std::string a_name = ShownName(a.path);
  const std::string b_name = ShownName(b.path);
  if (json) {
    PrintText(content::BookDiffToJson(changes, a_name, b_name).dump(2, ' ', false) + '\n',
              console);
  } else {
    std::ostringstream text;
    content::PrintBookDiff(changes, a_name, b_name, text);
    PrintText(text.str(), console);
  }
  if (changes.empty()) return kExitOk;
  return kExitBooksDiffer;
}

int RunLintList(const Console& console) {
  std::string text;
  for (const content::LintRule& rule : content::LintRules()) {
    // Pads the severity to 8 columns so that names line up: "error" gets 3 spaces. A severity name
    // must not exceed 8 characters, as the subtraction is unsigned.
    text += std::string(rule.code) + "  " + content::SeverityName(rule.severity) +
            std::string(8 - std::strlen(content::SeverityName(rule.severity)), ' ') +
            rule.name + ": " + rule.description + "\n";
  }
  PrintText(text, console);
  return kExitOk;
}

namespace {

// `media` is filled here but owned by the caller, and the returned options may point to it, so it
// must outlive them.
content::LintOptions LintOptionsOf(const LintRequest& request, content::MediaIndex* media) {
  content::LintOptions options;
  // Resolves a code or name to its rule, for enabling and disabling alike. The name is user input
  // and is escaped before it enters the message.
  auto rule = [](const std::string& name) {
    const content::LintRule* found = content::FindLintRule(name);
    if (!found) {
      throw UsageError("no rule is called '" + content::EscapeControls(name) +
                       "'; 'booktool lint --list' lists them");
    }
    return found;
  };
  for (const std::string& name : request.enable) options.rules.insert(rule(name));
  // Filled before the disabled rules are removed. With none enabled and one disabled, all but that
  // one run; disabling every enabled rule leaves none and does not bring back the full set.
  if (options.rules.empty()) {
    for (const content::LintRule& r : content::LintRules()) options.rules.insert(&r);
  }
  for (const std::string& name : request.disable) options.rules.erase(rule(name));
  const auto severity = content::SeverityFromName(request.severity);
  if (!severity) throw ArgumentError("--severity is note, warning or error");
  options.min_severity = *severity;
  if (!request.media_dir.empty()) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code forms are used so that a failure, at opening or midway, ends the loop and is
    // reported once below. Only direct entries are indexed, by file name; subdirectories are not
    // entered.
    fs::directory_iterator it(fs::u8path(request.media_dir), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      media->Add(it->path().filename().u16string());
    }
    if (error) {
      throw BookError("cannot read the media directory " + ShownName(request.media_dir) +
                      ": " + error.message());
    }
    options.media = media;
  }
  return options;
}

}  // namespace

int RunLint(const LintRequest& request, const Console& console) {
  content::MediaIndex media;
  const content::LintOptions options = LintOptionsOf(request, &media);
  Password password;
  if (request.decryption.encrypted) {
    ReadPassword(request.decryption.password_file, console, PasswordUse::kOpen, &password);
  }
  int status = kExitOk;
  bool trouble = false;
  for (const std::string& path : request.paths) {
    const std::string name = ShownName(path);
    std::vector<content::LintFinding> findings;
    try {
      LoadedBook loaded;
      LoadBook(path, request.decryption, &password, console, &loaded);
      findings = content::LintBook(*loaded.tree(), loaded.image, loaded.length, options);
    } catch (const BookError& e) {
      trouble = true;
      if (request.json) {
        const content::Json report = {{"File", name}, {"Error", e.what()}};
        PrintText(report.dump(-1, ' ', /*ensure_ascii=*/false) + '\n', console);
      } else {
        PrintError(console, e.what());
      }
      continue;
    }
    std::size_t counts[3] = {};
    for (const content::LintFinding& f : findings) ++counts[static_cast<int>(f.rule->severity)];
    const std::size_t errors = counts[static_cast<int>(content::Severity::kError)];
    const std::size_t warnings = counts[static_cast<int>(content::Severity::kWarning)];
    const std::size_t notes = counts[static_cast<int>(content::Severity::kNote)];
    if (errors != 0) status = kExitLintErrors;
    if (request.json) {
      content::Json list = content::Json::array();
      for (const content::LintFinding& f : findings) list.push_back(content::FindingToJson(f));
      const content::Json report = {
          {"File", name},
          {"Findings", std::move(list)},
          {"Errors", errors},
          {"Warnings", warnings},
          {"Notes", notes}};
      PrintText(report.dump(-1, ' ', /*ensure_ascii=*/false) + '\n', console);
      continue;
    }
    std::string text;
    for (const content::LintFinding& f : findings) {
      text += name + ": " + content::FormatFinding(f) + "\n";
    }
    PrintText(text, console);
    auto count = [](std::size_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    *console.err << content::EscapeControls(name) << ": "
                 << count(errors, "error") << ", " << count(warnings, "warning") << ", "
                 << count(notes, "note")
                 << '\n';
  }
  return trouble ? kExitLintTrouble : status;
}

namespace {

content::TableFormat TableFormatFor(const TableRequest& request) {
  content::TableFormat format = content::TableFormat::kCsv;
  if (!request.format.empty()) {
    if (!content::TableFormatOfName("." + request.format, &format)) {
      throw ArgumentError("--format must be csv, xlsx, xliff or po, not " + request.format);
    }
  } else {
    content::TableFormatOfName(request.table, &format);
  }
  if (!content::TableFormatBuiltIn(format)) {
    throw BookError(std::string("this booktool was built without the ") +
                    content::TableFormatName(format) + " format; use CSV (-o texts.csv)");
  }
  return format;
}

}  // namespace

int RunTableExport(const TableRequest& request, const Console& console) {
  const content::TableFormat format = TableFormatFor(request);
  const bool binary = format == content::TableFormat::kWorkbook;
  OutputFile::RefuseTerminal(OrStdout(request.table), console,
                             binary ? OutputFile::kBinary : OutputFile::kText);
  LoadedBook loaded;
  LoadBook(request.source, console, &loaded);
  const tagBookInfo& book = *loaded.tree();
  OutputFile out(OrStdout(request.table), console,
                 binary ? OutputFile::kBinary : OutputFile::kText);
  LimitListing(request.source.path, loaded, request.max_output, 0, true, request.table, &out);
  // The workbook's and gettext's libraries write files alone: theirs goes
  // to a scratch file, then to the output as every output goes.
  std::vector<unsigned char> written;
  if (format == content::TableFormat::kWorkbook || format == content::TableFormat::kPo) {
    const PrivateDir scratch;
    const std::string file = scratch.File("table");
    if (format == content::TableFormat::kWorkbook) {
      content::WriteTableWorkbook(book, loaded.image, loaded.length, file);
    } else {
      content::WriteTablePo(book, loaded.image, loaded.length, request.languages, file);
    }
    written = ReadWholeFile(file, console, kTableInput, ShownName(file));
  }
  switch (format) {
    case content::TableFormat::kCsv:
      content::WriteTextTable(book, loaded.image, loaded.length, &out);
      break;
    case content::TableFormat::kXliff:
      content::WriteTableXliff(book, loaded.image, loaded.length, request.languages, &out);
      break;
    default:
      out.Write(written.data(), written.size());
  }
  out.Commit();
  return kExitOk;
}

int RunTableApply(const TableRequest& request, bool plain, const Console& console) {
  const content::TableFormat format = TableFormatFor(request);
  OutputFile::RefuseTerminal(request.output, console, OutputFile::kBinary);
  LoadedBook loaded;
  Password password;
  const BookSource& source = request.source;
  if (source.decryption.encrypted) {
    ReadPassword(source.decryption.password_file, console, PasswordUse::kOpen, &password);
  }
  LoadBook(source.path, source.decryption, &password, console, &loaded);
  const tagBookInfo& book = *loaded.tree();
  const std::string name = ShownName(request.table);
  std::vector<content::TableChange> changes;
  try {
    if (format == content::TableFormat::kPo) {
      // gettext's library reads a file by a name of chars: a pipe's bytes,
      // or a file's whose name it cannot open, go to one it can.
      std::unique_ptr<PrivateDir> scratch;
      std::string path = request.table;
      if (IsStandardStream(path) || !CharNameOpens(path) ||
          !InspectInput(path, kTableInput).regular) {
        const std::vector<unsigned char> bytes =
            ReadWholeFile(path, console, kTableInput, name);
        scratch = std::make_unique<PrivateDir>();
        path = scratch->File("table.po");
        WriteBytes(path, console, OutputFile::kBinary, bytes);
      }
      changes = content::ReadTablePo(book, loaded.image, loaded.length, path);
    } else {
      // A file is read where it is mapped; a pipe whole.
      std::vector<unsigned char> bytes;
      std::unique_ptr<MappedFile> mapped;
      std::string_view text;
      if (!IsStandardStream(request.table)) {
        mapped = std::make_unique<MappedFile>(request.table, kTableInput);
      }
      if (mapped && mapped->mapped()) {
        text = std::string_view(mapped->data(), mapped->size());
      } else {
        bytes = ReadWholeFile(request.table, console, kTableInput, name);
        text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      }
      changes = content::ReadTableBytes(format, book, loaded.image, loaded.length, text);
    }
  } catch (const BookError& e) {
    throw BookError(name + ": " + e.what());
  }
  // Through the edit model, as one step; the new book encrypted again as
  // the one it came from unless `plain`.
  std::string where;
  BookEditor editor(&loaded.doc);
  const Status applied = ApplyTableChanges(changes, &editor, &where);
  if (!applied.ok()) throw BookError(name + ": " + where + ": " + applied.message());
  WriteDocument(loaded.doc, ShownName(source.path), request.output, plain, console);
  return kExitOk;
}

int RunCompact(const BookSource& source, const std::string& output, bool plain,
               const Console& console) {
  OutputFile::RefuseTerminal(output, console, OutputFile::kBinary);
  LoadedBook loaded;
  LoadBook(source, console, &loaded);
  const Status compacted = BookEditor(&loaded.doc).Compact();
  if (!compacted.ok()) throw BookError(ShownName(source.path) + ": " + compacted.message());
  WriteDocument(loaded.doc, ShownName(source.path), output, plain, console);
  return kExitOk;
}

}  // namespace mybook::booktool
