// Subcommands: load through CMyBook, report, convert, write atomically.
#include "tools/booktool/commands.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <utf8.h>

#include <sys/stat.h>

#include "book/MyBook.h"
#include "testing/encrypt_image.h"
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

std::u16string Utf16Path(const std::string& utf8_path) {
  std::u16string path;
  try {
    utf8::utf8to16(utf8_path.begin(), utf8_path.end(), std::back_inserter(path));
  } catch (const utf8::exception&) {
    throw UsageError(utf8_path + ": the path is not valid UTF-8");
  }
  return path;
}

void LoadBook(const BookSource& source, LoadedBook* loaded) {
  const std::u16string path = Utf16Path(source.path);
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
  // The library's streams take UTF-16 paths; a path that is no UTF-8 names
  // no file the tool could write.
  std::u16string path16;
  if (!utf8::is_valid(path.begin(), path.end())) {
    throw BookError("cannot write " + path);
  }
  utf8::utf8to16(path.begin(), path.end(), std::back_inserter(path16));
  std::unique_ptr<OutputStream> stream =
      OutputStream::OpenTemporaryFor(path16.c_str());
  if (!stream) throw BookError("cannot write " + path);
  stream->Write(data, n);
  if (!stream->Commit()) throw BookError("cannot write " + path);
}

// A regular file at `path`.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

int RunBuild(const std::string& json_path, const std::string& output,
             bool encrypt, const std::string& password_file) {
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
  if (!encrypt) {
    WriteOutputFile(output, image.data(), image.size());
    return kExitOk;
  }
  Password password;
  ReadPassword(password_file, &password);
  const std::vector<unsigned char> cipher = EncryptImage(image, password.c_str());
  if (cipher.empty()) throw BookError("no DES cipher is available to encrypt with");
  WriteOutputFile(output, cipher.data(), cipher.size());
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

namespace mybook::booktool {

int RunDump(const BookSource& source, const std::string& output) {
  LoadedBook loaded;
  LoadBook(source, &loaded);
  const std::u16string path = Utf16Path(output);
  // Dump reports nothing: a report that is there afterwards is its success.
  ::unlink(output.c_str());
  loaded.book.Dump(path.c_str());
  if (!Exists(output)) throw BookError("cannot write " + output);
  return kExitOk;
}

int RunSave(const BookSource& source, const std::string& output) {
  LoadedBook loaded;
  LoadBook(source, &loaded);
  const std::u16string path = Utf16Path(output);
  struct stat before;
  const bool existed = ::stat(output.c_str(), &before) == 0;
  loaded.book.BinToFile(path.c_str());
  struct stat after;
  // A save replaces the file with a new one, or leaves the old one alone.
  if (::stat(output.c_str(), &after) != 0 ||
      (existed && after.st_ino == before.st_ino && after.st_dev == before.st_dev)) {
    throw BookError("cannot write " + output);
  }
  return kExitOk;
}

}  // namespace mybook::booktool
