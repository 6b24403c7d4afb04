/// @file
/// The records of a book's tree, the code unit and length types and the
/// limits every part shares. book/MyBook.h includes it; code that needs
/// the records but not the class includes this header alone.
#ifndef MYBOOK_BOOK_RECORDS_H_
#define MYBOOK_BOOK_RECORDS_H_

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
/// One UTF-16 code unit: `wchar_t` on Windows, `char16_t` elsewhere. Paths,
/// titles, roles and the strings of a book are made of these.
typedef char16_t MyBookChar;
/// An unsigned 32-bit length or byte offset: `unsigned long` on Windows,
/// `std::uint32_t` elsewhere.
typedef std::uint32_t MyBookULong;
#endif

static_assert(sizeof(MyBookChar) == 2, "text is 16-bit code units");
static_assert(sizeof(MyBookULong) == 4, "lengths and offsets are 32 bits");

/// The code units of every title array (BookName, LessonEn, LessonCn,
/// ReadingTitleEn). A title ends at its first 0 unit, or takes all 100 units
/// when it holds none: a reader never goes past the last unit.
enum { kMyBookTitleUnits = 100 };

#pragma pack(push, 1)

/// A reference to a NUL-terminated UTF-16LE string of the book image. It
/// means something only against the image of the CMyBook whose tree holds
/// it: pass `Offset` to CMyBook::GetString for the text.
struct StringRef {
  /// Bytes from the image's first byte to the string; may be odd.
  std::uint32_t Offset = 0;
  /// Carried unchanged; the library never interprets it.
  std::uint32_t Extra = 0;
};

/// A sentence: its numbers and the five strings it names. Its in-memory form
/// is byte for byte its 66-byte record in the book image (on a little-endian
/// machine); the fields after Role are therefore not 4-byte aligned.
struct tagSentenceBinary {
  std::int32_t SentenceId = 0;  ///< Identifier of the sentence.
  std::int32_t Interval = 0;    ///< Carried unchanged; no meaning to the library.
  /// The speaker role, one code unit (e.g. `A`); set in dialog sentences.
  MyBookChar Role = 0;
  StringRef English;       ///< The English text.
  StringRef PartEnglish;   ///< A part of the English text.
  StringRef Chinese;       ///< The Chinese text.
  StringRef AsrBnf;        ///< The speech-recognition grammar text.
  StringRef WaveFileName;  ///< The name of the sentence's wave file.
  std::int32_t Reserve1 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve2 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve3 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve4 = 0;  ///< Reserved; carried unchanged.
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

/// A dialog of the dialog-practice section.
struct tagDialogInfo {
  std::int32_t DialogId = 0;  ///< Identifier of the dialog.
  /// The lines of the dialog in order; each names its speaker in Role.
  std::vector<tagSentenceBinary> Sentences;
};

/// An article of the reading-comprehension section. A paragraph is a list of
/// sentences; it has no record of its own.
struct tagReadingArticleInfo {
  std::int32_t ReadingArticleId = 0;  ///< Identifier of the article.
  /// The English title (see kMyBookTitleUnits for where it ends).
  MyBookChar ReadingTitleEn[kMyBookTitleUnits] = {};
  /// The paragraphs in order, each a list of sentences.
  std::vector<std::vector<tagSentenceBinary>> Paragraphs;
};

/// A lesson and its four sections.
struct tagLessonInfo {
  std::int32_t LessonId = 0;  ///< Identifier of the lesson.
  /// The English title (see kMyBookTitleUnits for where it ends).
  MyBookChar LessonEn[kMyBookTitleUnits] = {};
  /// The Chinese title (see kMyBookTitleUnits for where it ends).
  MyBookChar LessonCn[kMyBookTitleUnits] = {};
  std::int32_t Aux1 = 0;  ///< Carried unchanged; no meaning to the library.
  std::int64_t Aux2 = 0;  ///< 8 bytes carried unchanged; no meaning to the library.
  std::vector<tagSentenceBinary> KeySentences;  ///< Section 1: key sentences.
  std::vector<tagDialogInfo> Dialogs;           ///< Section 2: dialog practice.
  std::vector<tagSentenceBinary> FreeDialog;    ///< Section 3: free dialog.
  /// Section 4: reading comprehension.
  std::vector<tagReadingArticleInfo> ReadingArticles;
  std::int32_t Reserve1 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve2 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve3 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve4 = 0;  ///< Reserved; carried unchanged.
};

/// The root of the tree: the book header and its lessons.
struct tagBookInfo {
  std::int32_t BookId = 0;  ///< Identifier of the book.
  /// The name of the book (see kMyBookTitleUnits for where it ends).
  MyBookChar BookName[kMyBookTitleUnits] = {};
  std::int32_t Grade = 0;  ///< The grade, as stored in the file.
  std::vector<tagLessonInfo> Lessons;  ///< The lessons in file order.
  std::int32_t Reserve1 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve2 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve3 = 0;  ///< Reserved; carried unchanged.
  std::int32_t Reserve4 = 0;  ///< Reserved; carried unchanged.
};

#endif  // MYBOOK_BOOK_RECORDS_H_
