/* mybook.h: the C interface of mybook, for hosts built with any compiler and
   for other languages (ctypes, P/Invoke, Delphi, Visual Basic). C99; every
   type is a fixed-width integer, a pointer or an opaque handle. Library:
   mybook_c, loaded at run time as libmybook_c.so.0 on Linux and
   mybook_c.dll on Windows (libmybook_c.so, without the version, is only
   the link-time name of the development package). */
#ifndef MYBOOK_H
#define MYBOOK_H

#include <stddef.h>
#include <stdint.h>

/* MYBOOK_VERSION_STRING and MYBOOK_VERSION_NUMBER: the version this header
   belongs to, generated from the project's version. A host compares them
   with mybook_version() to learn whether the library it runs with is the
   one it was built against. */
#include "mybook_version.h"

/*
 * Calling convention and linkage
 * ------------------------------
 * Every function is MYBOOK_C_CALL: __cdecl on Windows (the caller cleans
 * the stack, names undecorated in mybook_c.dll's export table), the
 * platform's C convention elsewhere. mybook_c.def lists the exports, so that
 * Microsoft's tools make an import library with
 *   lib /def:mybook_c.def /machine:x86 /out:mybook_c.lib
 *
 * Types across languages
 * ----------------------
 * Every enum (mybook_status, mybook_section, mybook_field) is passed and
 * returned as a 32-bit signed int, whatever size the host's language gives
 * its own enumerations (Delphi's take 1 or 2 bytes unless {$MINENUMSIZE 4}):
 * declare such parameters Int32/int. uint32_t is an unsigned 32-bit integer,
 * size_t the pointer's width (UIntPtr, NativeUInt), a handle a pointer.
 *
 * Results
 * -------
 * Every function but mybook_version, mybook_status_name, mybook_close and
 * mybook_builder_free returns a mybook_status and hands its results over
 * through out-pointers, which are written only on MYBOOK_OK. A NULL where a
 * pointer is needed is MYBOOK_E_INVALID, an index past its list
 * MYBOOK_E_RANGE, a section other than the four MYBOOK_E_INVALID: never a
 * crash. Every out-pointer must point somewhere (a NULL one is
 * MYBOOK_E_INVALID), but for those a function names as optional
 * (mybook_last_fault's); `needed` is never optional. A status other than
 * MYBOOK_OK leaves the book (and the builder) exactly as it was, but for
 * the fault that a failed load records (mybook_last_fault). No C++ exception ever leaves the library:
 * running out of memory is MYBOOK_E_NOMEM.
 *
 * Ownership
 * ---------
 * A book from mybook_new, mybook_open*, mybook_build is the caller's, to be
 * given back to mybook_close; a builder likewise to mybook_builder_free.
 * Strings the library hands out as pointers are the book's: each function
 * says how long its pointer lives. Strings copied into the caller's buffer
 * follow snprintf: at most `capacity` bytes including a closing NUL are
 * written (nothing when `capacity` is 0, when `buffer` may be NULL; a NULL
 * buffer with a capacity above 0 is MYBOOK_E_INVALID), cut at a character,
 * and `*needed` receives the length of the whole text in bytes without the
 * NUL; the text was cut when `*needed >= capacity`. So a call with a NULL
 * buffer and capacity 0 asks the length, and a second with a buffer of
 * `*needed + 1` bytes gets the whole text.
 *
 * Static text (mybook_version, mybook_status_name) is the library's and
 * lives as long as the library is loaded: read it through the pointer and
 * never free it. A binding that marshals a `char*` return into its own
 * string frees the pointer afterwards (.NET's `string` return does): declare
 * the return as a pointer (IntPtr) and copy the text out.
 *
 * Text
 * ----
 * A book's text is UTF-16 code units. The *16 functions hand out the units
 * as they stand in the book (little-endian, lone surrogates kept) with a
 * length in units; such a pointer is typed `const void*` because a string
 * of the book file may start at an odd byte, where it is not aligned for
 * uint16_t: where alignment matters, copy the 2*count bytes (memcpy) before
 * reading units. The *_utf8 functions copy the text as UTF-8, each lone
 * surrogate as U+FFFD. Paths are UTF-8 (or UTF-16 in the *_w functions);
 * a backslash separates the names of a path as a slash does.
 *
 * Passwords are NUL-terminated bytes, taken as they are: the bytes of the
 * password's UTF-8 text, as booktool and the Python module pass them, so
 * that a book encrypted by one opens in the others. A language whose
 * default marshals strings in the system's ANSI code page (C#'s
 * DllImport) must pass UTF-8 bytes itself (a byte[] with a closing 0, or
 * UnmanagedType.LPUTF8Str): otherwise a password beyond ASCII gives other
 * bytes, and the book MYBOOK_E_PASSWORD.
 *
 * Threads
 * -------
 * As with the C++ class: the library starts no threads and takes no locks.
 * A book or a builder is used by one thread at a time; separate books and
 * builders share nothing and may be used on separate threads at once.
 * mybook_version and mybook_status_name may be called from any thread.
 */

#if defined(_WIN32)
#define MYBOOK_C_CALL __cdecl
/* Building the DLL, the .def names the exports; MYBOOK_C_STATIC: the
   interface's objects are linked into the program itself. */
#if defined(MYBOOK_C_BUILDING) || defined(MYBOOK_C_STATIC)
#define MYBOOK_C_API
#else
#define MYBOOK_C_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define MYBOOK_C_CALL
#define MYBOOK_C_API __attribute__((visibility("default")))
#else
#define MYBOOK_C_CALL
#define MYBOOK_C_API
#endif

/* Each enum below is passed and returned as a 32-bit int, and every
   enumerator's value is written out: a host in another language copies the
   numbers, never counts the enumerators. In C++ the enums take int as their
   fixed type, so that every int a host passes is one of their values, as it
   is in C. */
#ifdef __cplusplus
#define MYBOOK_ENUM(name) enum name : int
#else
#define MYBOOK_ENUM(name) enum name
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What a call did. MYBOOK_OK is 0; the others keep their values in every
   later version, and new ones are added at the end. */
typedef MYBOOK_ENUM(mybook_status) {
  MYBOOK_OK = 0,
  MYBOOK_E_INVALID = 1,    /* a NULL, a field of another record, a value the
                              field cannot hold, text that is not UTF-8 */
  MYBOOK_E_RANGE = 2,      /* an index past the end of its list */
  MYBOOK_E_NOT_FOUND = 3,  /* no such file or directory; no fault recorded */
  MYBOOK_E_ACCESS = 4,     /* the file or directory may not be opened so
                              (permissions, or a directory named as a file) */
  MYBOOK_E_IO = 5,         /* the system failed a read or write (a full disk),
                              or the file is no regular file */
  MYBOOK_E_DAMAGED = 6,    /* the bytes are not a book: see mybook_last_fault */
  MYBOOK_E_PASSWORD = 7,   /* an encrypted book that does not decrypt to a
                              book: a wrong password, or damaged */
  MYBOOK_E_TOO_LARGE = 8,  /* a file over 2 GiB - 1 bytes, a title over 100
                              units, strings or records too large for a book */
  MYBOOK_E_NOMEM = 9,      /* memory ran out; nothing changed */
  MYBOOK_E_UNSUPPORTED = 10, /* OpenSSL offers no DES cipher to encrypt with */
  MYBOOK_E_INTERNAL = 11   /* a fault of the library itself */
} mybook_status;

/* The four sections of a lesson; any other value is MYBOOK_E_INVALID. */
typedef MYBOOK_ENUM(mybook_section) {
  MYBOOK_KEY_SENTENCES = 1, /* sentences */
  MYBOOK_DIALOGS = 2,       /* dialogs, each a list of sentences */
  MYBOOK_FREE_DIALOG = 3,   /* sentences */
  MYBOOK_READING = 4        /* articles, each a list of paragraphs of sentences */
} mybook_section;

/* The fields of the records, each of one record kind (the high byte). A
   record's numbers count up from its kind's first code in the order of the
   record in the book file, a string's Extra right behind its offset; its
   titles count up from the first code plus 0x80. The numbers are read and
   set as int64_t; a field holds what its type holds:
   int32 for ids, Grade, Interval, Aux1 and the reserves, 0..65535 for a
   Role (one UTF-16 unit), 0..4294967295 for a string's offset and Extra,
   any value for Aux2. A string field's number is its byte offset into the
   book file. Titles (100 units each) are read and set as text. */
typedef MYBOOK_ENUM(mybook_field) {
  MYBOOK_BOOK_ID = 0x100,
  MYBOOK_BOOK_GRADE = 0x101,
  MYBOOK_BOOK_RESERVE1 = 0x102,
  MYBOOK_BOOK_RESERVE2 = 0x103,
  MYBOOK_BOOK_RESERVE3 = 0x104,
  MYBOOK_BOOK_RESERVE4 = 0x105,
  MYBOOK_BOOK_NAME = 0x180,                /* title */

  MYBOOK_LESSON_ID = 0x200,
  MYBOOK_LESSON_AUX1 = 0x201,
  MYBOOK_LESSON_AUX2 = 0x202,
  MYBOOK_LESSON_RESERVE1 = 0x203,
  MYBOOK_LESSON_RESERVE2 = 0x204,
  MYBOOK_LESSON_RESERVE3 = 0x205,
  MYBOOK_LESSON_RESERVE4 = 0x206,
  MYBOOK_LESSON_EN = 0x280,                /* title */
  MYBOOK_LESSON_CN = 0x281,                /* title */

  MYBOOK_DIALOG_ID = 0x300,

  MYBOOK_ARTICLE_ID = 0x400,
  MYBOOK_ARTICLE_TITLE_EN = 0x480,         /* title */

  MYBOOK_SENTENCE_ID = 0x500,
  MYBOOK_SENTENCE_INTERVAL = 0x501,
  MYBOOK_SENTENCE_ROLE = 0x502,
  MYBOOK_SENTENCE_ENGLISH = 0x503,         /* string: its offset */
  MYBOOK_SENTENCE_ENGLISH_EXTRA = 0x504,
  MYBOOK_SENTENCE_PART_ENGLISH = 0x505,    /* string */
  MYBOOK_SENTENCE_PART_ENGLISH_EXTRA = 0x506,
  MYBOOK_SENTENCE_CHINESE = 0x507,         /* string */
  MYBOOK_SENTENCE_CHINESE_EXTRA = 0x508,
  MYBOOK_SENTENCE_ASR_BNF = 0x509,         /* string */
  MYBOOK_SENTENCE_ASR_BNF_EXTRA = 0x50A,
  MYBOOK_SENTENCE_WAVE_FILE_NAME = 0x50B,  /* string */
  MYBOOK_SENTENCE_WAVE_FILE_NAME_EXTRA = 0x50C,
  MYBOOK_SENTENCE_RESERVE1 = 0x50D,
  MYBOOK_SENTENCE_RESERVE2 = 0x50E,
  MYBOOK_SENTENCE_RESERVE3 = 0x50F,
  MYBOOK_SENTENCE_RESERVE4 = 0x510
} mybook_field;

/* A book: its records and the bytes of the file its strings point into. */
typedef struct mybook_book mybook_book;
/* The strings of a book under construction (mybook_build). */
typedef struct mybook_builder mybook_builder;

/* ---- The library ------------------------------------------------------ */

/* The library's version, "MAJOR.MINOR.PATCH"; static text (never freed).
   The header's own is MYBOOK_VERSION_STRING. */
MYBOOK_C_API const char* MYBOOK_C_CALL mybook_version(void);
/* The enumerator's name ("MYBOOK_E_NOT_FOUND"), "MYBOOK_E_UNKNOWN" for a
   value that is none; static text (never freed). */
MYBOOK_C_API const char* MYBOOK_C_CALL mybook_status_name(mybook_status status);

/* The message of the last call on `book` that failed, UTF-8, naming the
   function ("mybook_save: the disk is full ..."); "" when none has. The
   core's own words where the call went through it (loads, saves, edits,
   undo and redo, compaction), else what the status means. A call that succeeds
   leaves it; the text lives until the next failed call on the book or
   mybook_close. A failed mybook_open hands out no book: to learn why in
   words, mybook_new and mybook_load. */
MYBOOK_C_API const char* MYBOOK_C_CALL mybook_errmsg(const mybook_book* book);

/* ---- Opening and closing --------------------------------------------- */

/* A new book without lessons, a header of zeros and no file bytes: the
   records for mybook_build, or a book to load into. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_new(mybook_book** out);

/* Opens a book file; `password_or_null` (NUL-terminated UTF-8 bytes) for
   an encrypted one, NULL for a plain one. On failure *out is left alone.
   The file is read through the library's file access (libfileop, or the
   host's library in its place) in one read, exactly as CMyBook::Load reads
   it. To say why a file cannot be read, it is first opened once by the
   system's own calls and looked at (does it exist, may it be read, is it a
   regular file, its size): that decides MYBOOK_E_NOT_FOUND,
   MYBOOK_E_ACCESS, MYBOOK_E_IO and MYBOOK_E_TOO_LARGE before anything is
   read. What the book holds, and whether it is one, comes from the one read
   alone: a file replaced between the two gives the new file's book or a
   status, never a mix of both, and a file that vanishes in between gives
   MYBOOK_E_IO. A damaged book is MYBOOK_E_DAMAGED (plain) or
   MYBOOK_E_PASSWORD (encrypted); to learn where it is damaged, use
   mybook_new, mybook_load and mybook_last_fault. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_open(const char* path_utf8,
                                                     const char* password_or_null,
                                                     mybook_book** out);
/* mybook_open with a NUL-terminated UTF-16 path. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_open_w(const uint16_t* path_utf16,
                                                       const char* password_or_null,
                                                       mybook_book** out);
/* mybook_open of the `size` bytes at `data`, which are copied (or
   decrypted) and need not outlive the call. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_open_memory(const void* data, size_t size,
                                                            const char* password_or_null,
                                                            mybook_book** out);

/* The same into an existing book, which on success then holds the new file
   alone (its earlier records, strings and pointers are gone). On failure
   the book keeps its records and strings, and a book that the parser
   refused is recorded for mybook_last_fault. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_load(mybook_book* book, const char* path_utf8,
                                                     const char* password_or_null);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_load_w(mybook_book* book,
                                                       const uint16_t* path_utf16,
                                                       const char* password_or_null);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_load_memory(mybook_book* book,
                                                            const void* data, size_t size,
                                                            const char* password_or_null);

/* Where the last load into `book` found the bytes not to be a book, in the
   words booktool uses: `*place` the record, as the path booktool's JSON
   gives it ("Lessons[0].Dialogs[1].Sentences", "BookId"),
   `*offset` the first byte that does not fit, `*message` the sentence
   ("lesson 1, dialog 2: 40 sentences need 2640 bytes from byte 0x1234, but
   the file ends 1200 bytes later"), all UTF-8. The strings are the book's
   and live until its next load or mybook_close; any out-pointer may be
   NULL. MYBOOK_E_NOT_FOUND when the last load succeeded, failed for another
   reason, or none was made. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_last_fault(const mybook_book* book,
                                                           const char** place,
                                                           uint32_t* offset,
                                                           const char** message);

/* Releases the book and everything it handed out. NULL is allowed. */
MYBOOK_C_API void MYBOOK_C_CALL mybook_close(mybook_book* book);

/* ---- Counts ------------------------------------------------------------
   A list of sentences is named by (lesson, section, item, paragraph):
   MYBOOK_KEY_SENTENCES and MYBOOK_FREE_DIALOG use neither item nor
   paragraph, MYBOOK_DIALOGS takes the dialog as `item`, MYBOOK_READING the
   article as `item` and its `paragraph`. Indexes not used are ignored. */

MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_lesson_count(const mybook_book* book,
                                                             uint32_t* count);
/* Key sentences, dialogs, free-dialog sentences or articles of a lesson. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_section_count(const mybook_book* book,
                                                              uint32_t lesson,
                                                              mybook_section section,
                                                              uint32_t* count);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_paragraph_count(const mybook_book* book,
                                                                uint32_t lesson,
                                                                uint32_t article,
                                                                uint32_t* count);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_sentence_count(
    const mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t* count);

/* ---- Numbers -----------------------------------------------------------
   `field` must belong to the record the function names (MYBOOK_BOOK_* for
   the book, ...), and not be a title. A value the field cannot hold is
   MYBOOK_E_INVALID. MYBOOK_LESSON_AUX2's value is its 8 bytes in the file
   read as one little-endian 64-bit two's-complement number. */

MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_book_number(const mybook_book* book,
                                                            mybook_field field,
                                                            int64_t* value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_lesson_number(const mybook_book* book,
                                                              uint32_t lesson,
                                                              mybook_field field,
                                                              int64_t* value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_dialog_number(const mybook_book* book,
                                                              uint32_t lesson,
                                                              uint32_t dialog,
                                                              mybook_field field,
                                                              int64_t* value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_article_number(const mybook_book* book,
                                                               uint32_t lesson,
                                                               uint32_t article,
                                                               mybook_field field,
                                                               int64_t* value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_sentence_number(
    const mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t sentence, mybook_field field, int64_t* value);

MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_book_number(mybook_book* book,
                                                                mybook_field field,
                                                                int64_t value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_lesson_number(mybook_book* book,
                                                                  uint32_t lesson,
                                                                  mybook_field field,
                                                                  int64_t value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_dialog_number(mybook_book* book,
                                                                  uint32_t lesson,
                                                                  uint32_t dialog,
                                                                  mybook_field field,
                                                                  int64_t value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_article_number(mybook_book* book,
                                                                   uint32_t lesson,
                                                                   uint32_t article,
                                                                   mybook_field field,
                                                                   int64_t value);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_sentence_number(
    mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t sentence, mybook_field field, int64_t value);

/* ---- Titles ------------------------------------------------------------
   `field` is MYBOOK_BOOK_NAME (lesson and article ignored),
   MYBOOK_LESSON_EN or MYBOOK_LESSON_CN (article ignored) or
   MYBOOK_ARTICLE_TITLE_EN. A title's text runs to its first 0 unit or over
   all its 100 units. */

/* The title's units, inside the book's records. The pointer lives until
   the book is closed or loaded again, or a call inserts or removes a
   record of the list that holds the title's record (for an article's title,
   of its lesson's articles or of the lessons); setting the title changes
   the units behind it. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_title16(const mybook_book* book,
                                                        uint32_t lesson, uint32_t article,
                                                        mybook_field field,
                                                        const void** units,
                                                        uint32_t* count);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_title_utf8(const mybook_book* book,
                                                           uint32_t lesson,
                                                           uint32_t article,
                                                           mybook_field field, char* buffer,
                                                           size_t capacity, size_t* needed);
/* Sets the title; the units behind the text become 0. Text of more than
   100 units is MYBOOK_E_TOO_LARGE; 0 units at the text's end are taken
   as the units behind it, a 0 unit inside it is MYBOOK_E_INVALID. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_title_utf8(mybook_book* book,
                                                               uint32_t lesson,
                                                               uint32_t article,
                                                               mybook_field field,
                                                               const char* text);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_title16(mybook_book* book,
                                                            uint32_t lesson, uint32_t article,
                                                            mybook_field field,
                                                            const uint16_t* units,
                                                            uint32_t count);

/* ---- Strings of sentences ----------------------------------------------
   `field` is one of the five string fields (MYBOOK_SENTENCE_ENGLISH, ...).
   A string is read from the book's file bytes at its offset up to its NUL
   unit, never past the file's end: an offset past the end gives "", a
   string without a NUL ends with the file (its last odd byte, if any, is
   left out of the *16 view and taken as GetString shows it in UTF-8). */

/* The string's units, inside the book's file bytes. The pointer lives
   until the book is closed or loaded again; edits of the records keep it. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_string16(
    const mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t sentence, mybook_field field, const void** units,
    uint32_t* count);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_string_utf8(
    const mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t sentence, mybook_field field, char* buffer,
    size_t capacity, size_t* needed);
/* The string at a byte offset of the book's file bytes, as above. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_string_at16(const mybook_book* book,
                                                            uint32_t offset,
                                                            const void** units,
                                                            uint32_t* count);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_string_at_utf8(const mybook_book* book,
                                                               uint32_t offset, char* buffer,
                                                               size_t capacity,
                                                               size_t* needed);

/* ---- Setting strings ---------------------------------------------------
   A sentence's string set by its place and field, as the getters name
   them. A text the book's pool holds already is pointed at; any other goes
   behind the pool, once however often it is set while the book is open
   (the text it replaced stays until mybook_compact). The string's Extra is
   kept. MYBOOK_E_INVALID for a text holding a 0 unit, UTF-8 that is not
   UTF-8 (an encoded surrogate included) or a field that is no string;
   MYBOOK_E_RANGE for a place past its list; MYBOOK_E_TOO_LARGE when the
   book would pass 2 GiB - 1 bytes (judged before the text is read). A
   refused call changes nothing. Setting a string may move the book's file
   bytes: the pointers mybook_string16 and mybook_string_at16 handed out
   before become invalid. The first edit of a book read from a file or
   built (a string, a number, a title, a record inserted, removed or moved)
   moves its records and file bytes too, and with them every pointer
   handed out before. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_text_utf8(
    mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t sentence, mybook_field field, const char* text);
/* `count` units at `units` (NULL only with a count of 0). */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_set_text16(
    mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t sentence, mybook_field field, const uint16_t* units,
    uint32_t count);

/* Lays the book's string pool out anew, as a freshly built book's: each
   string some sentence refers to, once, right behind the records, and
   nothing else. What every string reads stays the same; offsets change.
   Every pointer the book handed out (strings and titles) becomes
   invalid. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_compact(mybook_book* book);

/* ---- Records -----------------------------------------------------------
   Insertion puts a new record of zeros (empty lists, empty titles, and a
   sentence's five strings empty: each points at an empty string of the
   book's pool, never into the book's header) at `index`, from 0 to the
   list's count (the end); removal takes the record at `index` with
   everything it holds. A move takes the record from one place to another
   of its kind, in the same list or another (a sentence into any of the
   four sections); the destination's index is where the record stands
   afterwards, from 0 to the count of the list without it. Title pointers
   into the lists' records (and, for lessons, into their articles) become
   invalid. In a book that mybook_build will take, a new sentence's strings
   hold handle 0, the empty text. */

MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_insert_lesson(mybook_book* book,
                                                              uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_remove_lesson(mybook_book* book,
                                                              uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_insert_dialog(mybook_book* book,
                                                              uint32_t lesson,
                                                              uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_remove_dialog(mybook_book* book,
                                                              uint32_t lesson,
                                                              uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_insert_article(mybook_book* book,
                                                               uint32_t lesson,
                                                               uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_remove_article(mybook_book* book,
                                                               uint32_t lesson,
                                                               uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_insert_paragraph(mybook_book* book,
                                                                 uint32_t lesson,
                                                                 uint32_t article,
                                                                 uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_remove_paragraph(mybook_book* book,
                                                                 uint32_t lesson,
                                                                 uint32_t article,
                                                                 uint32_t index);
/* Into the list of sentences (lesson, section, item, paragraph). */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_insert_sentence(
    mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t index);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_remove_sentence(
    mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t index);

MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_move_lesson(mybook_book* book, uint32_t from,
                                                            uint32_t to);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_move_dialog(mybook_book* book, uint32_t lesson,
                                                            uint32_t dialog,
                                                            uint32_t to_lesson,
                                                            uint32_t to_dialog);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_move_article(mybook_book* book,
                                                             uint32_t lesson,
                                                             uint32_t article,
                                                             uint32_t to_lesson,
                                                             uint32_t to_article);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_move_paragraph(
    mybook_book* book, uint32_t lesson, uint32_t article, uint32_t paragraph,
    uint32_t to_lesson, uint32_t to_article, uint32_t to_paragraph);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_move_sentence(
    mybook_book* book, uint32_t lesson, mybook_section section, uint32_t item,
    uint32_t paragraph, uint32_t index, uint32_t to_lesson, mybook_section to_section,
    uint32_t to_item, uint32_t to_paragraph, uint32_t to_index);

/* ---- Undo and redo -----------------------------------------------------
   Every edit above (numbers, titles, strings, inserts, removals, moves) is
   one step of the book's history, which reaches back to the book's load
   (or to its last mybook_compact) and keeps the newest 64 MiB of steps.
   Setting a string's offset or Extra as a number (MYBOOK_SENTENCE_ENGLISH,
   MYBOOK_SENTENCE_ENGLISH_EXTRA, ...) is no step: it forgets the history.
   mybook_undo takes back the newest step, mybook_redo makes again the one
   undone last; a new edit forgets the steps undone. MYBOOK_E_RANGE when
   there is none. Title and string pointers handed out before become
   invalid. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_undo(mybook_book* book);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_redo(mybook_book* book);
/* `*can_undo` and `*can_redo` become 1 when mybook_undo, mybook_redo would
   succeed, else 0. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_history(const mybook_book* book,
                                                        int32_t* can_undo,
                                                        int32_t* can_redo);

/* ---- Saving and the report ---------------------------------------------
   None of these changes the book. */

/* Saves the book as a plain book file, as CMyBook::BinToFile does (the
   directories of the path made first; a temporary beside the file that
   replaces it once complete, or the file itself where that cannot be), and
   says how it went: MYBOOK_E_NOT_FOUND (a directory of the path missing
   and not made), MYBOOK_E_ACCESS, MYBOOK_E_IO (the disk is full, ...),
   MYBOOK_E_TOO_LARGE (the file would pass 2 GiB - 1 bytes). A failed save
   leaves an existing file as it was, but for a save in place. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_save(mybook_book* book, const char* path_utf8);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_save_w(mybook_book* book,
                                                       const uint16_t* path_utf16);
/* mybook_save of an encrypted book file for the NUL-terminated UTF-8
   `password`, which mybook_open then opens with it. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_save_encrypted(mybook_book* book,
                                                               const char* path_utf8,
                                                               const char* password);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_save_encrypted_w(mybook_book* book,
                                                                 const uint16_t* path_utf16,
                                                                 const char* password);
/* Writes the labelled text report of CMyBook::Dump (UTF-16LE, CR LF) to
   the file, created or truncated; a failed write may leave it short. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_dump(mybook_book* book, const char* path_utf8);
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_dump_w(mybook_book* book,
                                                       const uint16_t* path_utf16);

/* ---- Building a book ---------------------------------------------------
   A new book is made of records and strings: the records in a book (from
   mybook_new, edited with the functions above), whose string fields hold
   the handles that the builder gave for their texts; mybook_build lays the
   strings out behind the records, each distinct text once. Handle 0 is the
   empty text, which every builder holds: a string field left as a new
   record has it (0) is empty, and adding an empty text gives 0. */

/* A builder with no strings. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_builder_new(mybook_builder** out);
/* Releases the builder. NULL is allowed. */
MYBOOK_C_API void MYBOOK_C_CALL mybook_builder_free(mybook_builder* builder);
/* Takes a NUL-terminated UTF-8 text and gives its handle (0 for ""). */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_builder_add_utf8(mybook_builder* builder,
                                                                 const char* text,
                                                                 uint32_t* handle);
/* Takes `count` UTF-16 units (any units but 0, lone surrogates too) and
   gives their handle; a 0 unit, which would end the string for every
   reader, is MYBOOK_E_INVALID. `units` may be NULL when `count` is 0. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_builder_add16(mybook_builder* builder,
                                                              const uint16_t* units,
                                                              uint32_t count,
                                                              uint32_t* handle);
/* A new book of the records of `records` with the builder's strings: every
   string field of `records` must hold a handle of `builder`
   (MYBOOK_E_INVALID otherwise). Neither `records` nor `builder` is changed,
   so one builder may build many books. *out is the caller's. */
MYBOOK_C_API mybook_status MYBOOK_C_CALL mybook_build(const mybook_builder* builder,
                                                      const mybook_book* records,
                                                      mybook_book** out);

#ifdef __cplusplus
}
#endif

#endif /* MYBOOK_H */
