// PO through gettext's own library: one message for each row, msgctxt the
// place, msgid the English, msgstr the translation (the Chinese, or the
// title itself where a row has no Chinese), the other texts as extracted
// comments. A translation that `msgfmt -c` would refuse beside its msgid
// (one begins or ends with a line end and the other not) goes out as an
// extracted comment with an empty msgstr, which gives the book's text back.
//
// libgettextpo reports through callbacks that take no context and must not
// return on a fatal error: the report goes to the thread's one reading at a
// time, and a fatal one jumps back out of the library, past C frames only.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include <gettext-po.h>

#include "content/book_error.h"
#include "content/table_formats.h"
#include "content/table_rows.h"
#include "content/text_codec.h"

namespace mybook::content {

namespace {

struct PoReport {
  std::jmp_buf fatal;
  char first[512] = {};  // the first problem, "line L: TEXT"
};

thread_local PoReport* report = nullptr;

void Note(int severity, const char* filename, std::size_t line, const char* text) {
  if (!report) return;
  if (severity != PO_SEVERITY_WARNING && report->first[0] == '\0') {
    if (filename && line != static_cast<std::size_t>(-1)) {
      std::snprintf(report->first, sizeof report->first, "line %zu: %s", line, text ? text : "");
    } else {
      std::snprintf(report->first, sizeof report->first, "%s", text ? text : "");
    }
  }
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(report->fatal, 1);
}

void OnError(int severity, po_message_t, const char* filename, std::size_t line, std::size_t,
             int, const char* text) {
  Note(severity, filename, line, text);
}

void OnError2(int severity, po_message_t, const char* filename, std::size_t line, std::size_t,
              int, const char* text, po_message_t, const char*, std::size_t, std::size_t, int,
              const char*) {
  Note(severity, filename, line, text);
}

const po_xerror_handler kHandler = {OnError, OnError2};

// The report's first problem, trimmed of its line end.
std::string Problem(const PoReport& r) {
  std::string text = r.first;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Runs the library call in a frame that holds nothing to destroy, so that
// a fatal error may jump back to it.
po_file_t ReadPoFile(const char* path, PoReport* r) {
  report = r;
  po_file_t file = nullptr;
  if (setjmp(r->fatal) == 0) {
    file = po_file_read(path, &kHandler);
  } else {
    file = nullptr;
  }
  report = nullptr;
  return file;
}

po_file_t WritePoFile(po_file_t file, const char* path, PoReport* r) {
  report = r;
  po_file_t written = nullptr;
  if (setjmp(r->fatal) == 0) {
    written = po_file_write(file, path, &kHandler);
  } else {
    written = nullptr;
  }
  report = nullptr;
  return written;
}

struct FileFree {
  void operator()(po_file_t f) const { po_file_free(f); }
};
using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, FileFree>;

struct IteratorFree {
  void operator()(po_message_iterator_t i) const { po_message_iterator_free(i); }
};
using PoIterator = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, IteratorFree>;

bool LineEndsAgree(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return true;
  return (a.front() == '\n') == (b.front() == '\n') && (a.back() == '\n') == (b.back() == '\n');
}

}  // namespace

void WriteTablePo(const tagBookInfo& book, const unsigned char* image, std::uint32_t length,
                  const TableLanguages& languages, const std::string& path) {
  const std::vector<TableRow> rows = TableRows(book);
  TableTexts texts(image, length);
  const std::vector<std::string>& header = TableHeader();
  PoFile file(po_file_create());
  if (!file) throw std::bad_alloc();
  PoIterator it(po_message_iterator(file.get(), nullptr));
  po_message_t head = po_message_create();
  po_message_set_msgid(head, "");
  const std::string name = texts.Of(rows.front(), kEnglishColumn);
  // No date: the same book gives the same file.
  po_message_set_msgstr(head, ("Project-Id-Version: " + name +
                               "\nPO-Revision-Date: 1970-01-01 00:00+0000"
                               "\nLast-Translator: none\nLanguage-Team: none"
                               "\nLanguage: " + languages.target +
                               "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
                               "Content-Transfer-Encoding: 8bit\nX-Source-Language: " +
                               languages.source + "\n")
                                  .c_str());
  po_message_insert(it.get(), head);
  std::string comments;
  std::string source;
  std::vector<RowNote> notes;
  for (const TableRow& row : rows) {
    po_message_t message = po_message_create();
    const std::string place = PlaceId(row);
    po_message_set_msgctxt(message, place.c_str());
    // The place as a reference too: the XLIFF po2xliff makes keeps it.
    po_message_add_filepos(message, place.c_str(), static_cast<std::size_t>(-1));
    source = texts.Of(row, kEnglishColumn);
    po_message_set_msgid(message, source.c_str());
    const std::size_t target = TargetColumn(row);
    const std::string translation = texts.Of(row, target);
    comments.clear();
    auto note = [&](const std::string& what, const std::string& text) {
      if (!text.empty()) comments += what + ": " + text + "\n";
    };
    if (LineEndsAgree(source, translation)) {
      po_message_set_msgstr(message, translation.c_str());
    } else {
      po_message_set_msgstr(message, "");
      note(header[kPlaceColumns + target], translation);
    }
    RowNotes(book, row, &texts, &notes);
    for (const RowNote& n : notes) note(n.name, n.text);
    if (!comments.empty()) {
      comments.pop_back();
      po_message_set_extracted_comments(message, comments.c_str());
    }
    po_message_insert(it.get(), message);
  }
  it.reset();
  PoReport r;
  if (!WritePoFile(file.get(), path.c_str(), &r) || r.first[0]) {
    throw BookError("the PO file cannot be written: " + Problem(r));
  }
}

std::vector<TableChange> ReadTablePo(const tagBookInfo& book, const unsigned char* image,
                                        std::uint32_t length, const std::string& path) {
  PoReport r;
  PoFile file(ReadPoFile(path.c_str(), &r));
  if (r.first[0]) throw BookError(Problem(r));
  if (!file) throw BookError("the PO file cannot be read");
  const char* head = po_file_domain_header(file.get(), nullptr);
  if (head) {
    std::unique_ptr<char, decltype(&std::free)> type(po_header_field(head, "Content-Type"),
                                                     &std::free);
    if (type && std::string(type.get()).find("charset=UTF-8") == std::string::npos &&
        std::string(type.get()).find("charset=utf-8") == std::string::npos) {
      throw BookError("the PO file is not in UTF-8 (" + std::string(type.get()) +
                      "); save it as UTF-8");
    }
  }

  TableEdits edits(book, image, length);
  const std::vector<TableRow>& rows = edits.rows();
  PoIterator it(po_message_iterator(file.get(), nullptr));
  std::size_t next = 0;
  for (po_message_t m = po_next_message(it.get()); m; m = po_next_message(it.get())) {
    const char* context = po_message_msgctxt(m);
    if (po_message_is_obsolete(m)) continue;
    if (!context && po_message_msgid(m)[0] == '\0') continue;  // the header
    // The place is the context, or, in the PO that xliff2po makes of the
    // XLIFF (no contexts), the first reference.
    const po_filepos_t reference = po_message_filepos(m, 0);
    const char* id_text = context ? context : reference ? po_filepos_file(reference) : "";
    const std::string id = id_text ? id_text : "";
    if (next >= rows.size()) {
      throw BookError((context ? "msgctxt \"" : "reference \"") + EscapeControls(id) +
                      "\": the file goes on past the book's last message");
    }
    const std::string wanted = PlaceId(rows[next]);
    if (id != wanted) {
      throw BookError((context ? "msgctxt \"" : "reference \"") + EscapeControls(id) +
                      "\": the message here must be \"" + wanted +
                      "\", as in the book; the messages, their order and their contexts are "
                      "the book's and cannot change");
    }
    const std::size_t target = TargetColumn(rows[next]);
    const std::string translation = po_message_msgstr(m);
    const std::string where = (context ? "msgctxt \"" : "reference \"") + wanted + "\"";
    if (po_message_msgid_plural(m)) throw BookError(where + ": the message has plural forms");
    if (!translation.empty()) {
      if (po_message_is_fuzzy(m) && translation != edits.Shown(next, target)) {
        throw BookError(where + ": the translation is marked fuzzy; review it and take the "
                        "fuzzy flag off, or give the book's text back");
      }
      edits.Set(next, target, translation, where);
    }
    ++next;
  }
  if (next < rows.size()) {
    throw BookError("the file ends before the book: " + std::to_string(rows.size() - next) +
                    " messages are missing, the first \"" + PlaceId(rows[next]) + "\"");
  }
  return edits.Take();
}

}  // namespace mybook::content
