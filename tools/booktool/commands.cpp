// Subcommands: load through CMyBook, report, convert, write atomically.
#include "tools/booktool/commands.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <utf8.h>

#include "book/MyBook.h"
#include "platform/output_stream.h"
#include "tools/booktool/book_info.h"
#include "tools/booktool/book_json.h"
#include "tools/booktool/image_strings.h"
#include "tools/booktool/password.h"
#include "tools/booktool/pool_layout.h"
#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

// A loaded book with its image, which outlives every use of the tree.
struct LoadedBook {
  CMyBook book;
  const unsigned char* image = nullptr;
  std::uint32_t length = 0;
};

void LoadBook(const BookSource& source, LoadedBook* loaded) {
  std::u16string path;
  try {
    utf8::utf8to16(source.path.begin(), source.path.end(),
                   std::back_inserter(path));
  } catch (const utf8::exception&) {
    throw UsageError(source.path + ": the path is not valid UTF-8");
  }
  Password password;
  if (source.encrypted) ReadPassword(source.password_file, &password);
  if (!loaded->book.Load(path.c_str(), source.encrypted ? 1 : 0,
                         source.encrypted ? password.c_str() : nullptr)) {
    throw BookError(source.path + ": cannot load the book (the file is "
                    "unreadable" +
                    (source.encrypted ? ", cannot be decrypted" : "") +
                    " or its records run past its end)");
  }
  MyBookULong length = 0;
  loaded->image = loaded->book.GetBaseAddrForFriend(&length);
  loaded->length = length;
}

void WriteOutputFile(const std::string& path, const void* data, std::size_t n) {
  std::unique_ptr<OutputStream> stream = OutputStream::OpenTemporaryFor(path);
  if (!stream) throw BookError("cannot write " + path);
  stream->Write(data, n);
  if (!stream->Commit()) throw BookError("cannot write " + path);
}

}  // namespace

int RunInfo(const BookSource& source, std::ostream& out) {
  LoadedBook loaded;
  LoadBook(source, &loaded);
  PrintBookInfo(*loaded.book.GetBook(), loaded.image, loaded.length, out);
  return kExitOk;
}

int RunExport(const BookSource& source, const std::string& output,
              std::ostream& out) {
  LoadedBook loaded;
  LoadBook(source, &loaded);
  const std::string text =
      ExportBook(*loaded.book.GetBook(), loaded.image, loaded.length)
          .dump(2, ' ', /*ensure_ascii=*/false) +
      "\n";
  if (output.empty()) {
    out << text;
  } else {
    WriteOutputFile(output, text.data(), text.size());
  }
  return kExitOk;
}

int RunBuild(const std::string& json_path, const std::string& output) {
  std::ifstream in(json_path, std::ios::binary);
  if (!in) throw BookError("cannot read " + json_path);
  Json json;
  try {
    json = Json::parse(in);
  } catch (const Json::parse_error& e) {
    throw BookError(json_path + ": not JSON: " + e.what());
  }
  ImportedBook book;
  try {
    book = ImportBook(json);
  } catch (const BookError& e) {
    throw BookError(json_path + ": " + e.what());
  }
  const std::vector<unsigned char> image = LayOutBook(&book);
  WriteOutputFile(output, image.data(), image.size());
  return kExitOk;
}

int RunCheck(const BookSource& source, std::ostream& out, std::ostream& err) {
  LoadedBook loaded;
  LoadBook(source, &loaded);
  const std::vector<std::string> problems =
      FindStringProblems(*loaded.book.GetBook(), loaded.image, loaded.length);
  for (const std::string& p : problems) err << source.path << ": " << p << '\n';
  if (!problems.empty()) return kExitBookProblem;
  out << source.path << ": ok\n";
  return kExitOk;
}

}  // namespace mybook::booktool
