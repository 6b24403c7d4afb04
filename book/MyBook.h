// The public interface of mybook: the book records and CMyBook, the one
// exported class. A host includes this header alone; nothing else of the
// library is visible from outside it.
#ifndef MYBOOK_BOOK_MYBOOK_H_
#define MYBOOK_BOOK_MYBOOK_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// Text is UTF-16 code units and lengths and offsets are 32 bits on every
// platform. On Windows the interface keeps its native types; elsewhere the
// same widths come from char16_t and std::uint32_t.
#if defined(_WIN32)
typedef wchar_t MyBookChar;
typedef unsigned long MyBookULong;
#else
typedef char16_t MyBookChar;
typedef std::uint32_t MyBookULong;
#endif

static_assert(sizeof(MyBookChar) == 2, "text is 16-bit code units");
static_assert(sizeof(MyBookULong) == 4, "lengths and offsets are 32 bits");

#if defined(_WIN32)
#if defined(MYBOOK_STATIC)  // the library's objects linked into a program
#define MYBOOK_API
#elif defined(MYBOOK_BUILDING)
#define MYBOOK_API __declspec(dllexport)
#else
#define MYBOOK_API __declspec(dllimport)
#endif
#else
#define MYBOOK_API __attribute__((visibility("default")))
#endif

// Titles are 100 code units held inside the record. A title ends at its first
// 0 unit, or takes all 100 units when it holds none.
enum { kMyBookTitleUnits = 100 };

#pragma pack(push, 1)

// A reference to a NUL-terminated UTF-16LE string of the book image.
struct StringRef {
  std::uint32_t Offset = 0;  // bytes from the image's first byte; may be odd
  std::uint32_t Extra = 0;   // carried unchanged, never interpreted
};

// A sentence. Its in-memory form is byte for byte its 66-byte record in the
// book image (on a little-endian machine).
struct tagSentenceBinary {
  std::int32_t SentenceId = 0;
  std::int32_t Interval = 0;
  MyBookChar Role = 0;
  StringRef English;
  StringRef PartEnglish;
  StringRef Chinese;
  StringRef AsrBnf;
  StringRef WaveFileName;
  std::int32_t Reserve1 = 0;
  std::int32_t Reserve2 = 0;
  std::int32_t Reserve3 = 0;
  std::int32_t Reserve4 = 0;
};

#pragma pack(pop)

static_assert(sizeof(StringRef) == 8, "StringRef is two packed 32-bit fields");
static_assert(offsetof(StringRef, Extra) == 4, "StringRef layout");
static_assert(sizeof(tagSentenceBinary) == 66, "a sentence record is 66 bytes");
static_assert(offsetof(tagSentenceBinary, Interval) == 4, "sentence layout");
static_assert(offsetof(tagSentenceBinary, Role) == 8, "sentence layout");
static_assert(offsetof(tagSentenceBinary, English) == 10, "sentence layout");
static_assert(offsetof(tagSentenceBinary, PartEnglish) == 18, "sentence layout");
static_assert(offsetof(tagSentenceBinary, Chinese) == 26, "sentence layout");
static_assert(offsetof(tagSentenceBinary, AsrBnf) == 34, "sentence layout");
static_assert(offsetof(tagSentenceBinary, WaveFileName) == 42, "sentence layout");
static_assert(offsetof(tagSentenceBinary, Reserve1) == 50, "sentence layout");
static_assert(offsetof(tagSentenceBinary, Reserve2) == 54, "sentence layout");
static_assert(offsetof(tagSentenceBinary, Reserve3) == 58, "sentence layout");
static_assert(offsetof(tagSentenceBinary, Reserve4) == 62, "sentence layout");

struct tagDialogInfo {
  std::int32_t DialogId = 0;
  std::vector<tagSentenceBinary> Sentences;
};

// A paragraph is a list of sentences; it has no record of its own.
struct tagReadingArticleInfo {
  std::int32_t ReadingArticleId = 0;
  MyBookChar ReadingTitleEn[kMyBookTitleUnits] = {};
  std::vector<std::vector<tagSentenceBinary>> Paragraphs;
};

struct tagLessonInfo {
  std::int32_t LessonId = 0;
  MyBookChar LessonEn[kMyBookTitleUnits] = {};
  MyBookChar LessonCn[kMyBookTitleUnits] = {};
  std::int32_t Aux1 = 0;  // carried unchanged
  std::int64_t Aux2 = 0;  // 8 bytes, carried unchanged
  std::vector<tagSentenceBinary> KeySentences;
  std::vector<tagDialogInfo> Dialogs;
  std::vector<tagSentenceBinary> FreeDialog;
  std::vector<tagReadingArticleInfo> ReadingArticles;
  std::int32_t Reserve1 = 0;
  std::int32_t Reserve2 = 0;
  std::int32_t Reserve3 = 0;
  std::int32_t Reserve4 = 0;
};

struct tagBookInfo {
  std::int32_t BookId = 0;
  MyBookChar BookName[kMyBookTitleUnits] = {};
  std::int32_t Grade = 0;
  std::vector<tagLessonInfo> Lessons;
  std::int32_t Reserve1 = 0;
  std::int32_t Reserve2 = 0;
  std::int32_t Reserve3 = 0;
  std::int32_t Reserve4 = 0;
};

namespace mybook {
class ByteSink;
}

// One book: the record tree and the book image its strings point into.
//
// Paths are NUL-terminated UTF-16. A backslash separates the names of a
// path as a slash does, on every platform: Load, BinToFile, Dump and
// MyCreateDirectoryWithFileName all take "dir\book.dat" as the file
// book.dat in the directory dir.
//
// An object is used by one thread at a time; separate objects share nothing.
// Failures are reported only by Load's 0; running out of memory anywhere but
// in Load's own buffer requests throws std::bad_alloc.
class MYBOOK_API CMyBook {
 public:
  CMyBook();
  // The copy holds its own tree and its own copy of the image.
  CMyBook(const CMyBook& other);
  virtual ~CMyBook();
  CMyBook& operator=(const CMyBook& other);

  // Reads the book file at `path` (NUL-terminated UTF-16). With `encrypted`
  // nonzero the file is decrypted with the NUL-terminated `password`.
  // Returns 1 when the book was read, 0 on any failure. Call on an object
  // whose tree is empty (new, or after Unload): the lessons read are
  // appended to the tree. A file that cannot be opened or parsed leaves the
  // tree as it was.
  int Load(const MyBookChar* path, int encrypted, const unsigned char* password);

  // Empties the tree and zeroes its header. The last image stays held.
  void Unload();

  // The tree, at the same address for the object's whole life.
  const tagBookInfo* GetBook() const;
  tagBookInfo* GetBookForFriend();

  // The NUL-terminated string `offset` bytes into the image. An offset at or
  // past the image's end, or no image at all, gives an empty string. Every
  // string ends inside the object's buffer. An odd offset gives a pointer
  // that is not aligned for MyBookChar.
  const MyBookChar* GetString(MyBookULong offset) const;

  // Stores the image's length through `length` and returns its first byte,
  // or null when the object holds no image.
  unsigned char* GetBaseAddrForFriend(MyBookULong* length);

  // Saves the book as a plain book file at `path`, creating the directories
  // the path names. Reports nothing. A book whose file would be longer than
  // Load reads (2 GiB - 1 bytes) is not saved.
  //
  // The file is written as a new file beside the old one that then replaces
  // it at once, so that a failed save leaves an existing file as it was and
  // no reader sees half a book; the new file keeps the old one's
  // permissions, owner and group, and is readable by its owner alone until
  // it is complete. Where that cannot be done, the old file is written over
  // in place, as a plain write would do: when its directory may not be
  // written, when the new file's longer name would pass the system's path
  // limit, when the new file could not be given the old one's owner or group
  // (another user's file that may be written, in a sticky directory or not),
  // and when the file has other hard links, which then see the new content.
  // A save in place that fails leaves the file short.
  void BinToFile(const MyBookChar* path);

  // Writes a UTF-16LE text report of the book to `path`. Reports nothing.
  void Dump(const MyBookChar* path);

  // Creates every directory that `path` names in front of its last slash or
  // backslash, outermost first. The last component is never created.
  static void MyCreateDirectoryWithFileName(const MyBookChar* path);

 private:
  // Parses the `length`-byte image into `book`; 1 on success, 0 otherwise.
  int InitBookStructFromMemory(const unsigned char* image, MyBookULong length,
                               tagBookInfo* book);
  // Decodes the 66-byte sentence record at `record` and returns 66. The
  // parser decodes whole lists in place with the same decoding and does not
  // call it; it stays because it belongs to the exported class's fixed set
  // of members.
  int InputSentenceBinary(const unsigned char* record,
                          tagSentenceBinary* sentence);
  // Encodes `sentence` as its 66-byte record into `sink`.
  void OutputSentenceBinary(mybook::ByteSink* sink,
                            tagSentenceBinary* sentence);

  tagBookInfo m_bookInfo;
  unsigned char* m_pData;     // the book image (decoded bytes of the file)
  // Load's read buffer, as large as m_pData: a file is read into it whole,
  // and an encrypted one decrypted from it into m_pData. A plain file's
  // bytes are the image, so the two buffers trade places instead and this
  // one then holds nothing of use. Only Load reads it, after filling it.
  unsigned char* m_pFileBuf;
  MyBookULong m_dataLen;      // length of the image in m_pData
  MyBookULong m_bufSize;      // size of the last file read
};

#endif  // MYBOOK_BOOK_MYBOOK_H_
