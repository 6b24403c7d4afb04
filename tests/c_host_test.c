/* A host of the C interface written in C99: walks the small test book,
   edits, saves, reopens, dumps, builds and encrypts books, and provokes
   every status it can from outside. Usage: c_host_test TESTDATA SCRATCH
   (TESTDATA holds small_book.dat and its report small_book.txt; SCRATCH
   is an existing directory for its files). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mybook.h"

/* Exercises the mybook C interface from a plain C program and turns what it finds into an exit
   code. main stores its two directory arguments in testdata and scratch, runs the tests one after
   another, then prints the counts kept here. Every check passes through CHECK or EXPECT, which
   count and report a failure but let the test run on, so the tests guard against null books
   themselves. Most tests open a fresh small book with open_small, drive it through the interface,
   and compare the results by way of walk, string_is, units_are or a byte comparison of saved
   files. */
static int failures = 0;
static int checks = 0;

/* The condition becomes 0 or 1 before the call, so a pointer or a 64-bit value can stand in it
   without being narrowed to int. The text and line reported are those of the place that uses the
   macro. */
#define CHECK(cond) check((cond) ? 1 : 0, #cond, __LINE__)
/* The wanted status comes first. The call is evaluated once, so calls that edit a book can be
   wrapped directly. */
#define EXPECT(status, call) expect((status), (call), #call, __LINE__)

static void check(int ok, const char* what, int line) {
  ++checks;
  if (!ok) {
    ++failures;
    fprintf(stderr, "c_host_test.c:%d: failed: %s\n", line, what);
  }
}

/* Prints both statuses by name, so a broken mybook_status_name would garble these reports too;
   test_statuses checks those names. */
static void expect(mybook_status want, mybook_status got, const char* what, int line) {
  ++checks;
  if (want != got) {
    ++failures;
    fprintf(stderr, "c_host_test.c:%d: %s gave %s, not %s\n", line, what,
            mybook_status_name(got), mybook_status_name(want));
  }
}

/* Both directories are filled by main before the first test and are read-only from then on. The
   tests' path buffers hold 1200 bytes: a directory of at most 1023 bytes, a slash and a short file
   name fit. */
static char testdata[1024];
static char scratch[1024];

/* A path below the scratch directory (one at a time is used). */
static const char* in_scratch(const char* name, char* out, size_t size) {
  /* Returning the caller's buffer lets the path be built inside the argument list of a call and
     used again by name on the following lines. */
  snprintf(out, size, "%s/%s", scratch, name);
  return out;
}

/* Returns a malloc'ed buffer that the caller frees, or NULL if the file can't be opened. On NULL
   *size is left alone, which is why callers start it at 0. */
static unsigned char* read_file(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  unsigned char* bytes;
  long n;
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  /* An empty file still asks for one byte: malloc(0) may return NULL, which callers would take for
     a file that could not be opened. */
  bytes = (unsigned char*)malloc(n > 0 ? (size_t)n : 1);
  *size = fread(bytes, 1, (size_t)n, f);
  fclose(f);
  return bytes;
}

/* Creates the file or replaces its contents. A size of 0 leaves an empty file, which test_statuses
   needs for its empty book. */
static void write_file(const char* path, const unsigned char* bytes, size_t size) {
  FILE* f = fopen(path, "wb");
  CHECK(f != NULL);
  if (!f) return;
  CHECK(fwrite(bytes, 1, size, f) == size);
  fclose(f);
}

/* The UTF-16 units of a *16 result, copied: they may be unaligned. */
static int units_are(const void* units, uint32_t count, const uint16_t* want,
                     uint32_t want_count) {
  /* The copy gives memcmp aligned units of its own and caps the length: anything over 128 units
     counts as a mismatch. The counts are compared first, so neither side is read past its end. */
  uint16_t copy[128];
  if (count != want_count || count > 128) return 0;
  memcpy(copy, units, 2 * (size_t)count);
  return memcmp(copy, want, 2 * (size_t)count) == 0;
}

/* Any status but MYBOOK_OK counts as a mismatch, so a wrong index reads as "not this string" and
   not as an empty one. */
static int string_is(const mybook_book* book, uint32_t lesson, mybook_section section,
                     uint32_t item, uint32_t paragraph, uint32_t sentence, mybook_field field,
                     const char* want) {
  char text[256];
  size_t needed = 0;
  if (mybook_string_utf8(book, lesson, section, item, paragraph, sentence, field, text,
                         sizeof text, &needed) != MYBOOK_OK) {
    return 0;
  }
  /* needed is the full length in bytes without the terminator, even if the text was cut to fit.
     Comparing it with strlen(want) therefore catches a longer string whose first 255 bytes happen
     to match. */
  return needed == strlen(want) && strcmp(text, want) == 0;
}

static int64_t number(mybook_status (*get)(const mybook_book*, mybook_field, int64_t*),
                      const mybook_book* book, mybook_field field) {
  /* A value no test expects: a getter that reports success without writing its result is caught by
     the caller's comparison. */
  int64_t value = -12345;
  EXPECT(MYBOOK_OK, get(book, field, &value));
  return value;
}

/* Every record, number, title and string of a book, through every reader;
   returns the sentences seen. */
static uint32_t walk(const mybook_book* book) {
  /* sentences runs through all the loops and is the result, while the other counters start afresh
     in each list. A reader that fails leaves its count at the initial value, so the walk goes on
     and the failure is recorded. */
  uint32_t lessons = 0, l, sentences = 0;
  int s;
  EXPECT(MYBOOK_OK, mybook_lesson_count(book, &lessons));
  for (l = 0; l < lessons; ++l) {
    /* The loop counts with an int and casts back to the enum; it relies on the section values
       following one another from MYBOOK_KEY_SENTENCES to MYBOOK_READING. */
    for (s = MYBOOK_KEY_SENTENCES; s <= MYBOOK_READING; ++s) {
      const mybook_section section = (mybook_section)s;
      uint32_t items = 0, item;
      EXPECT(MYBOOK_OK, mybook_section_count(book, l, section, &items));
      /* These two sections hold their sentences directly, without dialogs or articles between, and
         are addressed with item 0. The count is still asked for, to exercise the reader, and then
         replaced by 1 so that the item loop runs once. */
      if (section == MYBOOK_KEY_SENTENCES || section == MYBOOK_FREE_DIALOG) items = 1;
      for (item = 0; item < items; ++item) {
        uint32_t paragraphs = 1, p;
        /* Articles are divided into paragraphs; the other sections keep the initial count of 1 and
           pass paragraph 0. */
        if (section == MYBOOK_READING) {
          EXPECT(MYBOOK_OK, mybook_paragraph_count(book, l, item, &paragraphs));
        }
        for (p = 0; p < paragraphs; ++p) {
          uint32_t count = 0, i;
          int f;
          EXPECT(MYBOOK_OK, mybook_sentence_count(book, l, section, item, p, &count));
          for (i = 0; i < count; ++i, ++sentences) {
            /* Every field of a sentence can be read as a number, the text fields included: for
               those the number is the string's offset. */
            for (f = MYBOOK_SENTENCE_ID; f <= MYBOOK_SENTENCE_RESERVE4; ++f) {
              int64_t v;
              EXPECT(MYBOOK_OK, mybook_sentence_number(book, l, section, item, p, i,
                                                       (mybook_field)f, &v));
            }
            /* Text fields alternate with their _EXTRA numbers, hence the step of 2. A step of 1
               would land on fields such as MYBOOK_SENTENCE_ENGLISH_EXTRA, for which
               mybook_string16 gives MYBOOK_E_INVALID. */
            for (f = MYBOOK_SENTENCE_ENGLISH; f <= MYBOOK_SENTENCE_WAVE_FILE_NAME; f += 2) {
              const void* units = NULL;
              uint32_t n = 0;
              size_t needed = 0;
              EXPECT(MYBOOK_OK, mybook_string16(book, l, section, item, p, i,
                                                (mybook_field)f, &units, &n));
              /* This holds for empty strings as well: the small book has at least one, the key
                 sentence's part English, and it too must come with a pointer. */
              CHECK(units != NULL);
              /* A NULL buffer of size 0 asks for the length alone. */
              EXPECT(MYBOOK_OK, mybook_string_utf8(book, l, section, item, p, i,
                                                   (mybook_field)f, NULL, 0, &needed));
            }
          }
        }
      }
    }
  }
  /* Callers compare this with a number worked out from their edits, so a sentence lost or gained
     anywhere in the book shows up. */
  return sentences;
}

/* The caller owns the book and closes it. On failure the result is NULL with the failure already
   counted, so callers just return. */
static mybook_book* open_small(void) {
  char path[1200];
  mybook_book* book = NULL;
  snprintf(path, sizeof path, "%s/small_book.dat", testdata);
  EXPECT(MYBOOK_OK, mybook_open(path, NULL, &book));
  return book;
}

/* The expected values are the contents of small_book.dat; a change to that file has to be carried
   through here and into the sums that other tests derive from it. */
static void test_reading(void) {
  static const uint16_t red[] = {'R', 'e', 'd', '.'};
  static const uint16_t lone[] = {0xD800, 'A'};
  static const uint16_t small_name[] = {'S', 'm', 'a', 'l', 'l'};
  mybook_book* book = open_small();
  const void* units = NULL;
  uint32_t count = 0;
  int64_t v = 0;
  char text[64];
  size_t needed = 0;
  if (!book) return;

  /* One key sentence, two in the first dialog and one in the article's second paragraph make 4.
     The second dialog, the first paragraph and the whole second lesson therefore hold none, which
     the editing tests rely on. */
  CHECK(walk(book) == 4);
  CHECK(number(mybook_book_number, book, MYBOOK_BOOK_ID) == 42);
  CHECK(number(mybook_book_number, book, MYBOOK_BOOK_GRADE) == -3);
  CHECK(number(mybook_book_number, book, MYBOOK_BOOK_RESERVE4) == 9);
  EXPECT(MYBOOK_OK, mybook_lesson_count(book, &count));
  CHECK(count == 2);
  EXPECT(MYBOOK_OK, mybook_lesson_number(book, 0, MYBOOK_LESSON_AUX1, &v));
  CHECK(v == -1);
  EXPECT(MYBOOK_OK, mybook_lesson_number(book, 0, MYBOOK_LESSON_AUX2, &v));
  /* The top bit is set, so as an int64_t the value is negative. Comparing as unsigned checks all
     64 bits without writing it as a negative number. */
  CHECK((uint64_t)v == 0x8123456789abcdefULL);
  EXPECT(MYBOOK_OK, mybook_lesson_number(book, 1, MYBOOK_LESSON_ID, &v));
  CHECK(v == 2);
  EXPECT(MYBOOK_OK, mybook_section_count(book, 0, MYBOOK_DIALOGS, &count));
  CHECK(count == 2);
  EXPECT(MYBOOK_OK, mybook_dialog_number(book, 0, 1, MYBOOK_DIALOG_ID, &v));
  CHECK(v == 3);
  EXPECT(MYBOOK_OK, mybook_article_number(book, 0, 0, MYBOOK_ARTICLE_ID, &v));
  CHECK(v == 4);
  EXPECT(MYBOOK_OK, mybook_paragraph_count(book, 0, 0, &count));
  CHECK(count == 2);
  EXPECT(MYBOOK_OK, mybook_sentence_count(book, 0, MYBOOK_READING, 0, 0, &count));
  /* An empty paragraph is a valid place with a count of 0, unlike an index past the list, which
     gives MYBOOK_E_RANGE. */
  CHECK(count == 0);

  EXPECT(MYBOOK_OK, mybook_sentence_number(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                           MYBOOK_SENTENCE_INTERVAL, &v));
  CHECK(v == 500);
  EXPECT(MYBOOK_OK, mybook_sentence_number(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                           MYBOOK_SENTENCE_WAVE_FILE_NAME_EXTRA, &v));
  /* All 32 bits set, read as unsigned: a signed read would give -1. The reserve field below is
     signed and gives -7, so the two fields must not share one conversion. */
  CHECK(v == 4294967295LL);
  EXPECT(MYBOOK_OK, mybook_sentence_number(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                           MYBOOK_SENTENCE_RESERVE1, &v));
  CHECK(v == -7);
  EXPECT(MYBOOK_OK, mybook_sentence_number(book, 0, MYBOOK_DIALOGS, 0, 0, 1,
                                           MYBOOK_SENTENCE_ROLE, &v));
  /* Above 32767, so it shows that the role is an unsigned 16-bit value: read as signed it would
     come out as -9216. */
  CHECK(v == 56320);

  CHECK(string_is(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Red."));
  CHECK(string_is(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_CHINESE,
                  "\xE7\xBA\xA2\xE8\x89\xB2\xE3\x80\x82"));
  CHECK(string_is(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_PART_ENGLISH, ""));
  /* The last character lies beyond 16 bits: a surrogate pair in the book, which must become one
     four-byte UTF-8 sequence and not two of three bytes. */
  CHECK(string_is(book, 0, MYBOOK_DIALOGS, 0, 0, 1, MYBOOK_SENTENCE_ENGLISH,
                  "Blue \xF0\x9F\x98\x80"));
  CHECK(string_is(book, 0, MYBOOK_READING, 0, 1, 0, MYBOOK_SENTENCE_ENGLISH,
                  "The sky is blue."));
  /* A lone surrogate: kept in UTF-16, U+FFFD in UTF-8. */
  CHECK(string_is(book, 0, MYBOOK_DIALOGS, 0, 0, 0, MYBOOK_SENTENCE_CHINESE,
                  "\xEF\xBF\xBD" "A"));
  EXPECT(MYBOOK_OK, mybook_string16(book, 0, MYBOOK_DIALOGS, 0, 0, 0, MYBOOK_SENTENCE_CHINESE,
                                    &units, &count));
  /* The same string as just read in UTF-8. Only the 16-bit reader gives back the lone unit as it
     is, so a host that copies text between books without loss has to use that one. */
  CHECK(units_are(units, count, lone, 2));
  EXPECT(MYBOOK_OK, mybook_string16(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                    MYBOOK_SENTENCE_ENGLISH, &units, &count));
  CHECK(units_are(units, count, red, 4));
  /* By offset, and past the end of the file. */
  EXPECT(MYBOOK_OK, mybook_sentence_number(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                           MYBOOK_SENTENCE_ENGLISH, &v));
  /* The number read from a text field is the offset this call takes, so both routes must lead to
     the same four units. */
  EXPECT(MYBOOK_OK, mybook_string_at16(book, (uint32_t)v, &units, &count));
  CHECK(units_are(units, count, red, 4));
  /* An offset past the end is no error: the call succeeds with the empty text, and the buffer
     still gets its terminator. */
  EXPECT(MYBOOK_OK, mybook_string_at_utf8(book, 0xFFFFFFFFu, text, sizeof text, &needed));
  CHECK(needed == 0 && text[0] == '\0');

  /* Titles: the name ends at its first 0 unit, whatever follows it. */
  EXPECT(MYBOOK_OK, mybook_title16(book, 0, 0, MYBOOK_BOOK_NAME, &units, &count));
  CHECK(units_are(units, count, small_name, 5));
  EXPECT(MYBOOK_OK, mybook_title_utf8(book, 0, 0, MYBOOK_LESSON_CN, text, sizeof text, &needed));
  /* Two characters of three bytes each give 6; like the string calls, the title calls report
     bytes, not characters or units. */
  CHECK(strcmp(text, "\xE9\xA2\x9C\xE8\x89\xB2") == 0 && needed == 6);
  EXPECT(MYBOOK_OK, mybook_title_utf8(book, 0, 0, MYBOOK_ARTICLE_TITLE_EN, text, sizeof text,
                                      &needed));
  CHECK(strcmp(text, "Sky") == 0);

  /* snprintf's convention, cut at a character. */
  EXPECT(MYBOOK_OK, mybook_string_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                       MYBOOK_SENTENCE_CHINESE, text, 5, &needed));
  /* A buffer of 5 has room for 4 bytes and the terminator. The first character takes 3 and the
     second would bring it to 6, so the text stops after one character, while needed still reports
     the full 9. */
  CHECK(needed == 9 && strcmp(text, "\xE7\xBA\xA2") == 0);
  EXPECT(MYBOOK_OK, mybook_string_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                       MYBOOK_SENTENCE_CHINESE, NULL, 0, &needed));
  CHECK(needed == 9);
  /* A buffer of 1 holds just the terminator: the text is empty, and needed tells the 5 bytes of
     "Small". */
  EXPECT(MYBOOK_OK, mybook_title_utf8(book, 0, 0, MYBOOK_BOOK_NAME, text, 1, &needed));
  CHECK(needed == 5 && text[0] == '\0');
  mybook_close(book);
}

/* The same book through mybook_open_w, mybook_open_memory and a name beyond
   ASCII. */
static void test_opening(void) {
  char path[1200];
  uint16_t wide[1200];
  size_t i, size = 0;
  unsigned char* bytes;
  mybook_book* book = NULL;
  mybook_book* again = NULL;
  uint32_t count = 0;

  snprintf(path, sizeof path, "%s/small_book.dat", testdata);
  /* Each byte becomes one unit, which is right for ASCII, so this test expects an ASCII test
     directory. The cast keeps a byte above 127 from being sign-extended. */
  for (i = 0; path[i]; ++i) wide[i] = (unsigned char)path[i];
  wide[i] = 0;
  EXPECT(MYBOOK_OK, mybook_open_w(wide, NULL, &book));
  /* The null check comes first so that a failed open is reported once and walk isn't run on a
     missing book. */
  CHECK(book && walk(book) == 4);

  bytes = read_file(path, &size);
  CHECK(bytes != NULL);
  if (bytes) {
    EXPECT(MYBOOK_OK, mybook_open_memory(bytes, size, NULL, &again));
    /* Overwriting the bytes before the walk makes any pointer into the caller's buffer show up as
       wrong text, where a plain free might leave the old contents readable. */
    memset(bytes, 0xEE, size);  /* the book holds its own copy */
    CHECK(again && walk(again) == 4);
    CHECK(again && string_is(again, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                             MYBOOK_SENTENCE_ENGLISH, "Red."));
    free(bytes);
  }
  /* again may be NULL here if the open failed; mybook_close accepts that. It is then reset so that
     the next open starts from NULL. */
  mybook_close(again);
  again = NULL;

  /* "课本.dat", saved by its UTF-8 name and opened by its UTF-16 one. */
  if (book) {
    static const uint16_t name[] = {'/', 0x8BFE, 0x672C, '.', 'd', 'a', 't', 0};
    size_t n = strlen(scratch);
    /* in_scratch overwrites path, which is no longer needed for the small book. The wide name must
       spell the same file as these UTF-8 bytes, or the open below finds nothing. */
    EXPECT(MYBOOK_OK, mybook_save(book, in_scratch("\xE8\xAF\xBE\xE6\x9C\xAC.dat", path,
                                                   sizeof path)));
    for (i = 0; i < n; ++i) wide[i] = (unsigned char)scratch[i];
    /* The offset n counts units and sizeof counts bytes: 8 units, the closing 0 among them, are 16
       bytes. That 0 also ends the path, replacing whatever the longer or shorter earlier path left
       there. */
    memcpy(wide + n, name, sizeof name);
    EXPECT(MYBOOK_OK, mybook_open_w(wide, NULL, &again));
    /* If the open failed, the NULL book gives MYBOOK_E_INVALID, so the failure is reported and
       nothing crashes. */
    EXPECT(MYBOOK_OK, mybook_lesson_count(again, &count));
    CHECK(count == 2);
    mybook_close(again);
  }
  mybook_close(book);
}

/* Makes one edit of nearly every kind, then saves and reopens the book, so that each result is
   read from the file and not from the edited book in memory. */
static void test_editing(void) {
  char path[1200];
  mybook_book* book = open_small();
  mybook_book* saved = NULL;
  uint32_t count = 0;
  int64_t v = 0;
  char text[64];
  size_t needed = 0;
  if (!book) return;

  /* The smallest 32-bit value, written as a difference because C has no negative literals and
     2147483648 doesn't fit in an int. */
  EXPECT(MYBOOK_OK, mybook_set_book_number(book, MYBOOK_BOOK_ID, -2147483647 - 1));
  EXPECT(MYBOOK_OK, mybook_set_lesson_number(book, 0, MYBOOK_LESSON_AUX2, INT64_MIN));
  EXPECT(MYBOOK_OK, mybook_set_title_utf8(book, 0, 0, MYBOOK_LESSON_EN, "Colors"));
  /* Index 2 equals the number of lessons, which appends. The new lesson is then filled under that
     same index. */
  EXPECT(MYBOOK_OK, mybook_insert_lesson(book, 2));
  EXPECT(MYBOOK_OK, mybook_set_lesson_number(book, 2, MYBOOK_LESSON_ID, 3));
  EXPECT(MYBOOK_OK, mybook_insert_sentence(book, 2, MYBOOK_FREE_DIALOG, 0, 0, 0));
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(book, 2, MYBOOK_FREE_DIALOG, 0, 0, 0,
                                               MYBOOK_SENTENCE_ROLE, 'B'));
  /* The new sentence names the key sentence's English text by its offset. */
  EXPECT(MYBOOK_OK, mybook_sentence_number(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                           MYBOOK_SENTENCE_ENGLISH, &v));
  /* Setting a text field as a number makes it share an existing string. The offset has to come
     from this same book, since it means nothing in another. */
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(book, 2, MYBOOK_FREE_DIALOG, 0, 0, 0,
                                               MYBOOK_SENTENCE_ENGLISH, v));
  /* The second dialog holds no sentences, so its removal leaves the sentence total alone. */
  EXPECT(MYBOOK_OK, mybook_remove_dialog(book, 0, 1));
  /* Each list must exist before something can go into it: the article comes before its paragraph,
     the paragraph before its sentence, and the dialog before its own. Otherwise the insert gives
     MYBOOK_E_RANGE. */
  EXPECT(MYBOOK_OK, mybook_insert_article(book, 1, 0));
  EXPECT(MYBOOK_OK, mybook_insert_paragraph(book, 1, 0, 0));
  EXPECT(MYBOOK_OK, mybook_insert_sentence(book, 1, MYBOOK_READING, 0, 0, 0));
  EXPECT(MYBOOK_OK, mybook_insert_dialog(book, 1, 0));
  EXPECT(MYBOOK_OK, mybook_insert_sentence(book, 1, MYBOOK_DIALOGS, 0, 0, 0));
  EXPECT(MYBOOK_OK, mybook_remove_sentence(book, 1, MYBOOK_DIALOGS, 0, 0, 0));
  /* Takes out the empty first paragraph, so the one with the sentence moves down to index 0. */
  EXPECT(MYBOOK_OK, mybook_remove_paragraph(book, 0, 0, 0));
  /* 4 to begin with, plus one in the new lesson's free dialog and one in the new article. The
     dialog sentence was inserted and removed again, and the dialog and paragraph taken out were
     empty: 6. */
  CHECK(walk(book) == 6);

  /* Nothing in this program creates the directory "edited", so the save has to make it where it is
     absent. mybook_dump differs: test_statuses expects it to fail for a missing directory. */
  EXPECT(MYBOOK_OK, mybook_save(book, in_scratch("edited/book.dat", path, sizeof path)));
  EXPECT(MYBOOK_OK, mybook_open(path, NULL, &saved));
  /* The original book must be closed on this way out too; the rest of the test needs the reopened
     one. */
  if (!saved) {
    mybook_close(book);
    return;
  }
  CHECK(walk(saved) == 6);
  CHECK(number(mybook_book_number, saved, MYBOOK_BOOK_ID) == -2147483647 - 1);
  EXPECT(MYBOOK_OK, mybook_lesson_number(saved, 0, MYBOOK_LESSON_AUX2, &v));
  CHECK(v == INT64_MIN);
  EXPECT(MYBOOK_OK, mybook_title_utf8(saved, 0, 0, MYBOOK_LESSON_EN, text, sizeof text,
                                      &needed));
  CHECK(strcmp(text, "Colors") == 0);
  EXPECT(MYBOOK_OK, mybook_lesson_count(saved, &count));
  CHECK(count == 3);
  EXPECT(MYBOOK_OK, mybook_section_count(saved, 0, MYBOOK_DIALOGS, &count));
  CHECK(count == 1);
  EXPECT(MYBOOK_OK, mybook_paragraph_count(saved, 0, 0, &count));
  CHECK(count == 1);
  EXPECT(MYBOOK_OK, mybook_sentence_number(saved, 2, MYBOOK_FREE_DIALOG, 0, 0, 0,
                                           MYBOOK_SENTENCE_ROLE, &v));
  CHECK(v == 'B');
  CHECK(string_is(saved, 2, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Red."));
  /* Sentence 1 of the first dialog wasn't touched by the edits around it, so it must still read as
     it did in the small book. */
  CHECK(string_is(saved, 0, MYBOOK_DIALOGS, 0, 0, 1, MYBOOK_SENTENCE_ENGLISH,
                  "Blue \xF0\x9F\x98\x80"));
  mybook_close(saved);
  mybook_close(book);
}

/* The report is the one CMyBook::Dump writes, byte for byte. */
static void test_dump(void) {
  /* One buffer serves both paths, so the written report has to be read before the reference path
     replaces its name. */
  char path[1200];
  size_t got_size = 0, want_size = 0;
  unsigned char* got;
  unsigned char* want;
  mybook_book* book = open_small();
  if (!book) return;
  EXPECT(MYBOOK_OK, mybook_dump(book, in_scratch("report.txt", path, sizeof path)));
  got = read_file(path, &got_size);
  snprintf(path, sizeof path, "%s/small_book.txt", testdata);
  want = read_file(path, &want_size);
  /* The sizes are compared before the bytes: memcmp with want_size would otherwise run past the
     end of a shorter report. Either pointer may be NULL, and freeing NULL below does nothing. */
  CHECK(got && want && got_size == want_size && memcmp(got, want, want_size) == 0);
  free(got);
  free(want);
  mybook_close(book);
}

/* A book from nothing: records in a new book, strings from a builder. */
static void test_building(void) {
  /* Ends in a lone surrogate, which UTF-8 can't express, so it has to be added and compared as
     16-bit units. */
  static const uint16_t hello16[] = {'H', 'i', 0xDC00};
  char path[1200];
  mybook_builder* builder = NULL;
  mybook_book* records = NULL;
  mybook_book* built = NULL;
  mybook_book* reopened = NULL;
  uint32_t empty = 0, hello = 0, chinese = 0, odd = 0;
  const void* units = NULL;
  uint32_t count = 0;

  EXPECT(MYBOOK_OK, mybook_builder_new(&builder));
  EXPECT(MYBOOK_OK, mybook_new(&records));
  if (!builder || !records) return;
  /* The empty text has handle 0. That is also what a string field holds until it is set, so unset
     fields need no special treatment from the host. */
  EXPECT(MYBOOK_OK, mybook_builder_add_utf8(builder, "", &empty));
  EXPECT(MYBOOK_OK, mybook_builder_add_utf8(builder, "Hello", &hello));
  EXPECT(MYBOOK_OK, mybook_builder_add_utf8(builder, "\xE4\xBD\xA0\xE5\xA5\xBD", &chinese));
  EXPECT(MYBOOK_OK, mybook_builder_add16(builder, hello16, 3, &odd));
  CHECK(empty == 0);
  {
    /* A 0 unit would cut the string short for every reader. */
    static const uint16_t with_zero[] = {'a', 0, 'b'};
    /* A value that isn't a handle: the refused call must leave the caller's variable untouched, so
       it still reads 99 afterwards. */
    uint32_t refused = 99;
    EXPECT(MYBOOK_E_INVALID, mybook_builder_add16(builder, with_zero, 3, &refused));
    CHECK(refused == 99);
  }
  EXPECT(MYBOOK_OK, mybook_set_book_number(records, MYBOOK_BOOK_ID, 7));
  EXPECT(MYBOOK_OK, mybook_set_title_utf8(records, 0, 0, MYBOOK_BOOK_NAME, "Built"));
  EXPECT(MYBOOK_OK, mybook_insert_lesson(records, 0));
  /* The second sentence goes in at index 1, which is the end of the list once the first exists;
     swapping these two lines would make the first insert fail. */
  EXPECT(MYBOOK_OK, mybook_insert_sentence(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0));
  EXPECT(MYBOOK_OK, mybook_insert_sentence(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 1));
  /* In records meant for a builder the string fields hold the builder's handles, not offsets in a
     file. mybook_build makes a book whose text can be read; records itself keeps the handles. */
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                               MYBOOK_SENTENCE_ENGLISH, hello));
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                               MYBOOK_SENTENCE_CHINESE, chinese));
  /* The same handle a second time: any number of sentences may name one string, and both must read
     "Hello" in the built book. */
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 1,
                                               MYBOOK_SENTENCE_ENGLISH, hello));
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 1,
                                               MYBOOK_SENTENCE_ASR_BNF, odd));
  EXPECT(MYBOOK_OK, mybook_build(builder, records, &built));
  /* The records keep their handles: a second build gives the same book. */
  EXPECT(MYBOOK_OK, mybook_build(builder, records, &reopened));
  mybook_close(reopened);
  reopened = NULL;
  if (built) {
    CHECK(string_is(built, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Hello"));
    CHECK(string_is(built, 0, MYBOOK_KEY_SENTENCES, 0, 0, 1, MYBOOK_SENTENCE_ENGLISH, "Hello"));
    CHECK(string_is(built, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_CHINESE,
                    "\xE4\xBD\xA0\xE5\xA5\xBD"));
    /* The wave file name was never set, so its field still holds 0, the empty text's handle. */
    CHECK(string_is(built, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_WAVE_FILE_NAME, ""));
    EXPECT(MYBOOK_OK, mybook_save(built, in_scratch("built.dat", path, sizeof path)));
    EXPECT(MYBOOK_OK, mybook_open(path, NULL, &reopened));
    CHECK(reopened && walk(reopened) == 2);
    /* Read back from the file, the lone surrogate must have survived the builder, the build, the
       save and the reopening unchanged. */
    EXPECT(MYBOOK_OK, mybook_string16(reopened, 0, MYBOOK_KEY_SENTENCES, 0, 0, 1,
                                      MYBOOK_SENTENCE_ASR_BNF, &units, &count));
    CHECK(units_are(units, count, hello16, 3));
    CHECK(number(mybook_book_number, reopened, MYBOOK_BOOK_ID) == 7);
    mybook_close(reopened);
  }
  /* A string field that holds no handle of the builder. */
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(records, 0, MYBOOK_KEY_SENTENCES, 0, 0, 1,
                                               MYBOOK_SENTENCE_ENGLISH, 4));
  EXPECT(MYBOOK_E_INVALID, mybook_build(builder, records, &reopened));
  /* The built book, the records and the builder are three separate objects, and each has to be
     released by its own call. */
  mybook_close(built);
  mybook_close(records);
  mybook_builder_free(builder);
}

/* A field the host never sets is the empty text, whatever text came first. */
static void test_unset_fields_are_empty(void) {
  mybook_builder* builder = NULL;
  mybook_book* records = NULL;
  mybook_book* built = NULL;
  /* empty starts at 7 so that the 0 expected below must have been written by the call. */
  uint32_t hello = 0, empty = 7;
  EXPECT(MYBOOK_OK, mybook_builder_new(&builder));
  EXPECT(MYBOOK_OK, mybook_new(&records));
  if (!builder || !records) return;
  /* "Hello" is added first on purpose. If the builder gave handle 0 to whichever string came
     first, each field left unset would read "Hello". */
  EXPECT(MYBOOK_OK, mybook_builder_add_utf8(builder, "Hello", &hello));
  /* NULL with a count of 0 is the empty text, not a missing argument. */
  EXPECT(MYBOOK_OK, mybook_builder_add16(builder, NULL, 0, &empty));
  CHECK(hello != 0 && empty == 0);
  EXPECT(MYBOOK_OK, mybook_insert_lesson(records, 0));
  EXPECT(MYBOOK_OK, mybook_insert_sentence(records, 0, MYBOOK_FREE_DIALOG, 0, 0, 0));
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(records, 0, MYBOOK_FREE_DIALOG, 0, 0, 0,
                                               MYBOOK_SENTENCE_ENGLISH, hello));
  EXPECT(MYBOOK_OK, mybook_build(builder, records, &built));
  if (built) {
    CHECK(string_is(built, 0, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Hello"));
    CHECK(string_is(built, 0, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_CHINESE, ""));
    CHECK(string_is(built, 0, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_WAVE_FILE_NAME, ""));
  }
  mybook_close(built);
  mybook_close(records);
  mybook_builder_free(builder);
}

/* The password is checked both for a file and for bytes in memory, with the right one, a wrong
   one, and one given for a book that isn't encrypted. */
static void test_encryption(void) {
  char path[1200];
  mybook_book* book = open_small();
  mybook_book* opened = NULL;
  size_t size = 0;
  unsigned char* bytes;
  if (!book) return;
  EXPECT(MYBOOK_OK, mybook_save_encrypted(book, in_scratch("book.enc", path, sizeof path),
                                          "secret"));
  EXPECT(MYBOOK_OK, mybook_open(path, "secret", &opened));
  CHECK(opened && walk(opened) == 4);
  CHECK(opened && string_is(opened, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                            MYBOOK_SENTENCE_ENGLISH, "Red."));
  mybook_close(opened);
  /* Reset so that the check after the wrong password proves that the failed open stored no book. */
  opened = NULL;
  EXPECT(MYBOOK_E_PASSWORD, mybook_open(path, "wrong", &opened));
  CHECK(opened == NULL);
  bytes = read_file(path, &size);
  if (bytes) {
    EXPECT(MYBOOK_OK, mybook_open_memory(bytes, size, "secret", &opened));
    CHECK(opened && walk(opened) == 4);
    mybook_close(opened);
    opened = NULL;
    EXPECT(MYBOOK_E_PASSWORD, mybook_open_memory(bytes, size, "wrong", &opened));
    free(bytes);
  }
  /* A plain book opened as encrypted. */
  snprintf(path, sizeof path, "%s/small_book.dat", testdata);
  /* The file is intact, but with a password given the answer is MYBOOK_E_PASSWORD, not
     MYBOOK_E_DAMAGED. A host can't tell a wrong password from a plain book by the status. */
  EXPECT(MYBOOK_E_PASSWORD, mybook_open(path, "secret", &opened));
  mybook_close(book);
}

/* Every status a host can provoke, and what a failed call leaves. */
static void test_statuses(void) {
  char path[1200];
  char small[1200];
  unsigned char* bytes;
  size_t size = 0;
  mybook_book* book = open_small();
  mybook_book* other = NULL;
  const char* place = NULL;
  const char* message = NULL;
  uint32_t offset = 0, count = 0;
  int64_t v = 0;
  int s;
  /* One unit more than the longest title allowed, so that the same array can show the refused
     length and the accepted one. */
  uint16_t long_title[101];
  const void* title_units = NULL;
  uint32_t title_count = 0;
  if (!book) return;

  /* Relies on the statuses being numbered without gaps from MYBOOK_OK to MYBOOK_E_INTERNAL. A
     status added without a name would fall through to "MYBOOK_E_UNKNOWN" and fail here. */
  for (s = MYBOOK_OK; s <= MYBOOK_E_INTERNAL; ++s) {
    const char* name = mybook_status_name((mybook_status)s);
    CHECK(strncmp(name, "MYBOOK_", 7) == 0 && strcmp(name, "MYBOOK_E_UNKNOWN") != 0);
  }
  CHECK(strcmp(mybook_status_name((mybook_status)99), "MYBOOK_E_UNKNOWN") == 0);
  CHECK(strcmp(mybook_status_name(MYBOOK_OK), "MYBOOK_OK") == 0);
  CHECK(mybook_version()[0] >= '0' && mybook_version()[0] <= '9');

  /* Invalid arguments. */
  EXPECT(MYBOOK_E_INVALID, mybook_open(NULL, NULL, &other));
  EXPECT(MYBOOK_E_INVALID, mybook_open("x", NULL, NULL));
  /* The byte 0xFF occurs in no UTF-8 text, so the path is refused as an argument and isn't
     reported as a missing file. */
  EXPECT(MYBOOK_E_INVALID, mybook_open("\xFF.dat", NULL, &other));
  EXPECT(MYBOOK_E_INVALID, mybook_lesson_count(NULL, &count));
  EXPECT(MYBOOK_E_INVALID, mybook_lesson_count(book, NULL));
  /* A field belongs to one kind of record: a lesson's field is refused for the book even though
     both records have an id. */
  EXPECT(MYBOOK_E_INVALID, mybook_book_number(book, MYBOOK_LESSON_ID, &v));
  /* A title has no number. A sentence's text field does have one, its offset, so
     mybook_sentence_number accepts what this call refuses. */
  EXPECT(MYBOOK_E_INVALID, mybook_lesson_number(book, 0, MYBOOK_LESSON_EN, &v));
  EXPECT(MYBOOK_E_INVALID, mybook_section_count(book, 0, (mybook_section)9, &count));
  /* A section outside the four is no list, for reads and edits alike. */
  EXPECT(MYBOOK_E_INVALID, mybook_string_utf8(book, 0, (mybook_section)0, 0, 0, 0,
                                              MYBOOK_SENTENCE_ENGLISH, NULL, 0, &size));
  EXPECT(MYBOOK_E_INVALID, mybook_insert_sentence(book, 0, (mybook_section)5, 0, 0, 0));
  EXPECT(MYBOOK_E_INVALID, mybook_string_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                              MYBOOK_SENTENCE_ENGLISH, NULL, 0, NULL));
  EXPECT(MYBOOK_E_INVALID, mybook_string_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                              MYBOOK_SENTENCE_ID, NULL, 0, &size));
  /* An _EXTRA field is a plain number beside its text, so it can't be read as a string. */
  EXPECT(MYBOOK_E_INVALID, mybook_string16(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                           MYBOOK_SENTENCE_ENGLISH_EXTRA, (const void**)&message,
                                           &count));
  /* A NULL buffer is accepted with size 0, to ask for the length; with any room claimed, as the 4
     here, it is an error. */
  EXPECT(MYBOOK_E_INVALID, mybook_title_utf8(book, 0, 0, MYBOOK_BOOK_NAME, NULL, 4, &size));
  /* One past the largest signed 32-bit value. A value that doesn't fit is refused and not cut
     down; the 65536 for the 16-bit role and the -1 for an unsigned offset below are the same case. */
  EXPECT(MYBOOK_E_INVALID, mybook_set_book_number(book, MYBOOK_BOOK_ID, 2147483648LL));
  EXPECT(MYBOOK_E_INVALID, mybook_set_sentence_number(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                      MYBOOK_SENTENCE_ROLE, 65536));
  EXPECT(MYBOOK_E_INVALID, mybook_set_sentence_number(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                      MYBOOK_SENTENCE_CHINESE, -1));
  /* 0xC3 announces a two-byte character, but "(" isn't a continuation byte, so the text isn't
     UTF-8. */
  EXPECT(MYBOOK_E_INVALID, mybook_set_title_utf8(book, 0, 0, MYBOOK_BOOK_NAME, "\xC3("));
  EXPECT(MYBOOK_E_INVALID, mybook_save(book, NULL));
  EXPECT(MYBOOK_E_INVALID, mybook_save(book, ""));
  EXPECT(MYBOOK_E_INVALID, mybook_open_memory(NULL, 10, NULL, &other));

  /* Indexes past their lists. */
  EXPECT(MYBOOK_E_RANGE, mybook_lesson_number(book, 2, MYBOOK_LESSON_ID, &v));
  EXPECT(MYBOOK_E_RANGE, mybook_section_count(book, 99, MYBOOK_DIALOGS, &count));
  EXPECT(MYBOOK_E_RANGE, mybook_dialog_number(book, 0, 2, MYBOOK_DIALOG_ID, &v));
  EXPECT(MYBOOK_E_RANGE, mybook_sentence_count(book, 0, MYBOOK_READING, 0, 2, &count));
  EXPECT(MYBOOK_E_RANGE, mybook_sentence_number(book, 0, MYBOOK_DIALOGS, 0, 0, 2,
                                                MYBOOK_SENTENCE_ID, &v));
  EXPECT(MYBOOK_E_RANGE, mybook_title16(book, 0, 1, MYBOOK_ARTICLE_TITLE_EN,
                                        (const void**)&message, &count));
  /* An insert may name the place just past the end, so with two lessons 2 is allowed and 3 is the
     first index refused. A removal needs an existing record, so there 2 is already too far. */
  EXPECT(MYBOOK_E_RANGE, mybook_insert_lesson(book, 3));
  EXPECT(MYBOOK_E_RANGE, mybook_remove_lesson(book, 2));
  /* The second lesson has no dialogs, so dialog 0 is itself past the end, whatever the sentence
     index. */
  EXPECT(MYBOOK_E_RANGE, mybook_insert_sentence(book, 1, MYBOOK_DIALOGS, 0, 0, 0));
  EXPECT(MYBOOK_E_RANGE, mybook_remove_paragraph(book, 0, 0, 2));

  /* Too large: a title of 101 units. */
  memset(long_title, 0, sizeof long_title);
  for (s = 0; s < 101; ++s) long_title[s] = 'x';
  EXPECT(MYBOOK_E_TOO_LARGE, mybook_set_title16(book, 0, 0, MYBOOK_LESSON_EN, long_title, 101));
  /* Exactly 100 units fit, with no room needed for a closing 0. */
  EXPECT(MYBOOK_OK, mybook_set_title16(book, 0, 0, MYBOOK_LESSON_EN, long_title, 100));
  /* A whole buffer padded with 0 units is the text before them; a 0 unit
     inside the text is refused. */
  memset(long_title, 0, sizeof long_title);
  long_title[0] = 'a';
  long_title[1] = 'b';
  EXPECT(MYBOOK_OK, mybook_set_title16(book, 0, 0, MYBOOK_LESSON_CN, long_title, 100));
  EXPECT(MYBOOK_OK, mybook_title16(book, 0, 0, MYBOOK_LESSON_CN, &title_units, &title_count));
  /* Units "a" and "b" come before the first 0, so the title is 2 units long although 100 were
     passed. */
  CHECK(title_count == 2);
  /* The units are now a, b, 0, c. Of the four passed, the 0 at index 2 has text after it, so it is
     inside the text and not padding. */
  long_title[3] = 'c';
  EXPECT(MYBOOK_E_INVALID, mybook_set_title16(book, 0, 0, MYBOOK_LESSON_CN, long_title, 4));

  /* Files that cannot be opened or saved. */
  EXPECT(MYBOOK_E_NOT_FOUND, mybook_open(in_scratch("missing.dat", path, sizeof path), NULL,
                                         &other));
  /* A directory exists but can't be read as a file, which is MYBOOK_E_ACCESS and not
     MYBOOK_E_NOT_FOUND. */
  EXPECT(MYBOOK_E_ACCESS, mybook_open(scratch, NULL, &other));
  EXPECT(MYBOOK_E_ACCESS, mybook_save(book, scratch));
#if defined(_WIN32)
  EXPECT(MYBOOK_E_IO, mybook_open("NUL", NULL, &other));
#else
  EXPECT(MYBOOK_E_IO, mybook_open("/dev/null", NULL, &other));
#endif
  /* Makes plain.dat an ordinary file first, so that the next save finds a file where its path
     needs a directory. */
  EXPECT(MYBOOK_OK, mybook_save(book, in_scratch("plain.dat", path, sizeof path)));
  EXPECT(MYBOOK_E_NOT_FOUND, mybook_save(book, in_scratch("plain.dat/inner.dat", path,
                                                          sizeof path)));
  EXPECT(MYBOOK_E_NOT_FOUND, mybook_dump(book, in_scratch("no-dir/report.txt", path,
                                                          sizeof path)));
  /* Not one of the failed opens above may have stored a book; the variable has been NULL since its
     declaration. */
  CHECK(other == NULL);

  /* A damaged book: the first 300 bytes of one, and an empty file. */
  snprintf(small, sizeof small, "%s/small_book.dat", testdata);
  bytes = read_file(small, &size);
  /* The cut below copies 300 bytes out of this buffer, so the file has to be longer than that. */
  CHECK(bytes != NULL && size > 300);
  if (bytes) {
    write_file(in_scratch("cut.dat", path, sizeof path), bytes, 300);
    EXPECT(MYBOOK_E_DAMAGED, mybook_open(path, NULL, &other));
    /* A failed mybook_open has no book in which to keep its fault. This book hasn't had a failed
       load yet, so it has none to report; the mybook_load below records one. */
    EXPECT(MYBOOK_E_NOT_FOUND, mybook_last_fault(book, &place, &offset, &message));
    EXPECT(MYBOOK_E_DAMAGED, mybook_load(book, path, NULL));
    EXPECT(MYBOOK_OK, mybook_last_fault(book, &place, &offset, &message));
    /* Where booktool check says it is, in its words. */
    CHECK(strcmp(place, "Lessons[0].LessonEn") == 0 && offset == 232);
    /* The field starts at byte 232 and the file stops at 300, so 68 bytes of it are there. The
       place counts lessons from 0 and the message from 1: both mean the first lesson. */
    CHECK(strcmp(message, "the file ends at byte 300 inside lesson 1's LessonEn") == 0);
    EXPECT(MYBOOK_E_DAMAGED, mybook_load_memory(book, bytes, 300, NULL));
    /* Each result may be left out by passing NULL. count is borrowed here to hold the offset for
       comparison with the one from the file. */
    EXPECT(MYBOOK_OK, mybook_last_fault(book, NULL, &count, NULL));
    CHECK(count == offset);
    write_file(in_scratch("empty.dat", path, sizeof path), bytes, 0);
    EXPECT(MYBOOK_E_DAMAGED, mybook_load(book, path, NULL));
    EXPECT(MYBOOK_OK, mybook_last_fault(book, &place, &offset, &message));
    /* With no bytes at all, the first field is the one that can't be read, at offset 0. */
    CHECK(strcmp(place, "BookId") == 0 && offset == 0);
    /* No bytes with a password: a damaged encrypted book, as the header says. */
    EXPECT(MYBOOK_E_PASSWORD, mybook_open_memory(bytes, 0, "pw", &other));
    /* path still names the empty file written above. A password turns the damaged book into
       MYBOOK_E_PASSWORD for files as well as for memory. */
    EXPECT(MYBOOK_E_PASSWORD, mybook_load(book, path, "pw"));
    /* The failed loads left the book as it was. */
    CHECK(walk(book) == 4);
    CHECK(string_is(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Red."));
    /* A load that succeeds forgets the fault. */
    EXPECT(MYBOOK_OK, mybook_load_memory(book, bytes, size, NULL));
    EXPECT(MYBOOK_E_NOT_FOUND, mybook_last_fault(book, &place, &offset, &message));
    free(bytes);
  }
  mybook_close(book);
  /* Both calls take NULL, so a host can release whatever it got without checking whether the
     opening succeeded. */
  mybook_close(NULL);
  mybook_builder_free(NULL);
}

/* The bytes a save of `book` writes, read back (free them). */
static unsigned char* saved_bytes(mybook_book* book, const char* name, size_t* size) {
  char path[1200];
  *size = 0;
  /* The file stays in the scratch directory under this name, so a caller can open it again
     afterwards; "edited.dat" is used that way. */
  EXPECT(MYBOOK_OK, mybook_save(book, in_scratch(name, path, sizeof path)));
  return read_file(path, size);
}

/* A missing buffer on either side is a mismatch, so two failed reads don't pass for equal files. */
static int same_bytes(const unsigned char* a, size_t a_size, const unsigned char* b,
                      size_t b_size) {
  return a && b && a_size == b_size && memcmp(a, b, a_size) == 0;
}

/* Strings set on a book read from a file and on one opened from memory:
   every string of a sentence, a new sentence's, then removed, saved and
   read back; refused calls change no byte; one text set 100,000 times is
   held once; compaction keeps every string as it reads. */
static void test_setting_strings(void) {
  /* Seven units: five letters and a surrogate pair. The too-large test passes this array with a
     count of 0x40000000 units, which is 2^31 bytes, one more than 2 GiB - 1. The length has to be
     refused before any unit is read, as the array ends after seven. */
  static const uint16_t hello[] = {'H', 'e', 'l', 'l', 'o', 0xD83D, 0xDE00};
  static const uint16_t zero[] = {'a', 0, 'b'};
  /* In the order of a sentence's text fields, so that texts[f] belongs to MYBOOK_SENTENCE_ENGLISH
     + 2 * f. */
  static const char* const texts[] = {"New English.", "part", "\xE6\x96\xB0", "grammar",
                                      "new.wav"};
  int shape;
  for (shape = 0; shape < 2; ++shape) {
    char path[1200];
    mybook_book* book = open_small();
    mybook_book* again = NULL;
    unsigned char *before, *after;
    size_t before_size = 0, after_size = 0, file_size = 0;
    unsigned char* file;
    int f, i;
    uint32_t count = 0;
    if (!book) return;
    snprintf(path, sizeof path, "%s/small_book.dat", testdata);
    file = read_file(path, &file_size);
    /* The second round replaces the book's contents with the same bytes loaded from memory. The
       rest of the test is identical, so both ways of holding a book must behave alike. */
    if (shape == 1) EXPECT(MYBOOK_OK, mybook_load_memory(book, file, file_size, NULL));

    /* Refused: nothing changes, not a byte. */
    before = saved_bytes(book, "before.dat", &before_size);
    /* A save without edits gives back the file byte for byte, which makes it a fair baseline for
       the refused calls that follow. */
    CHECK(same_bytes(before, before_size, file, file_size));
    EXPECT(MYBOOK_E_INVALID, mybook_set_text16(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                               MYBOOK_SENTENCE_ENGLISH, zero, 3));
    EXPECT(MYBOOK_E_INVALID, mybook_set_text_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                  MYBOOK_SENTENCE_CHINESE, "\xC3("));
    EXPECT(MYBOOK_E_INVALID, mybook_set_text_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                  MYBOOK_SENTENCE_ID, "7"));
    EXPECT(MYBOOK_E_INVALID, mybook_set_text_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                  MYBOOK_SENTENCE_ENGLISH_EXTRA, "7"));
    EXPECT(MYBOOK_E_INVALID, mybook_set_text16(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                               MYBOOK_SENTENCE_ENGLISH, NULL, 1));
    EXPECT(MYBOOK_E_RANGE, mybook_set_text_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 99,
                                                MYBOOK_SENTENCE_ENGLISH, "x"));
    EXPECT(MYBOOK_E_RANGE, mybook_set_text_utf8(book, 7, MYBOOK_DIALOGS, 0, 0, 0,
                                                MYBOOK_SENTENCE_ENGLISH, "x"));
    /* Past 2 GiB - 1 bytes: judged before a unit is read. */
    EXPECT(MYBOOK_E_TOO_LARGE, mybook_set_text16(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                 MYBOOK_SENTENCE_ASR_BNF, hello, 0x40000000u));
    EXPECT(MYBOOK_E_INVALID, mybook_set_sentence_number(book, 0, MYBOOK_DIALOGS, 0, 0, 0,
                                                        MYBOOK_SENTENCE_ROLE, 0x10000));
    /* A section whose low byte is one of the four is still none. */
    EXPECT(MYBOOK_E_INVALID, mybook_set_text_utf8(book, 0,
                                                  (mybook_section)(256 + MYBOOK_KEY_SENTENCES),
                                                  0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "x"));
    EXPECT(MYBOOK_E_INVALID, mybook_set_title16(book, 0, 0, MYBOOK_LESSON_EN, zero, 3));
    after = saved_bytes(book, "after.dat", &after_size);
    CHECK(same_bytes(before, before_size, after, after_size));
    free(after);

    /* Every string of a sentence, and a new sentence's texts. */
    for (f = 0; f < 5; ++f) {
      EXPECT(MYBOOK_OK, mybook_set_text_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                             (mybook_field)(MYBOOK_SENTENCE_ENGLISH + 2 * f),
                                             texts[f]));
    }
    /* The count is in units, so the surrogate pair counts as two and the whole text as 7; it reads
       back as one four-byte character. */
    EXPECT(MYBOOK_OK, mybook_set_text16(book, 0, MYBOOK_DIALOGS, 0, 0, 1,
                                        MYBOOK_SENTENCE_ENGLISH, hello, 7));
    EXPECT(MYBOOK_OK, mybook_insert_sentence(book, 0, MYBOOK_FREE_DIALOG, 0, 0, 0));
    EXPECT(MYBOOK_OK, mybook_set_text_utf8(book, 0, MYBOOK_FREE_DIALOG, 0, 0, 0,
                                           MYBOOK_SENTENCE_ENGLISH, "Added."));
    EXPECT(MYBOOK_OK, mybook_set_text_utf8(book, 0, MYBOOK_FREE_DIALOG, 0, 0, 0,
                                           MYBOOK_SENTENCE_CHINESE, ""));
    /* The paragraph loses its single sentence but stays in the article, which is why the reopened
       book must still count two paragraphs. */
    EXPECT(MYBOOK_OK, mybook_remove_sentence(book, 0, MYBOOK_READING, 0, 1, 0));
    CHECK(string_is(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_CHINESE,
                    "\xE6\x96\xB0"));

    /* The same two texts by turns, 100,000 times: each held once. */
    for (i = 0; i < 100000; ++i) {
      EXPECT(MYBOOK_OK, mybook_set_text_utf8(book, 0, MYBOOK_FREE_DIALOG, 0, 0, 0,
                                             MYBOOK_SENTENCE_ASR_BNF,
                                             i % 2 ? "odd" : "even"));
    }
    /* before still holds the bytes of the unedited save; it is released here because the variable
       is reused for the edited one. */
    free(before);
    before = saved_bytes(book, "edited.dat", &before_size);
    /* Stored anew each time, the 100,000 texts would take 700,000 bytes: 8 for each "even" and 6
       for each "odd". The allowance of 200 leaves room for the new sentence and the few new texts
       alone. */
    CHECK(before_size < file_size + 200);

    EXPECT(MYBOOK_OK, mybook_open(in_scratch("edited.dat", path, sizeof path), NULL, &again));
    if (again) {
      for (f = 0; f < 5; ++f) {
        CHECK(string_is(again, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                        (mybook_field)(MYBOOK_SENTENCE_ENGLISH + 2 * f), texts[f]));
      }
      CHECK(string_is(again, 0, MYBOOK_DIALOGS, 0, 0, 1, MYBOOK_SENTENCE_ENGLISH,
                      "Hello\xF0\x9F\x98\x80"));
      CHECK(string_is(again, 0, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Added."));
      /* The last round has i = 99999, an odd number, so "odd" is the text left in the field. */
      CHECK(string_is(again, 0, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_ASR_BNF, "odd"));
      CHECK(string_is(again, 0, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_CHINESE, ""));
      EXPECT(MYBOOK_OK, mybook_paragraph_count(again, 0, 0, &count));
      CHECK(count == 2);
      mybook_close(again);
      again = NULL;
    }

    /* Compaction: the same strings, fewer bytes. */
    EXPECT(MYBOOK_OK, mybook_compact(book));
    after = saved_bytes(book, "compact.dat", &after_size);
    /* Replaced texts such as "even" are named by no sentence any more, so the compacted book has
       something to lose. */
    CHECK(after_size < before_size);
    /* 4 at first, one added to the free dialog and one removed from the article. */
    CHECK(walk(book) == 4);
    for (f = 0; f < 5; ++f) {
      CHECK(string_is(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                      (mybook_field)(MYBOOK_SENTENCE_ENGLISH + 2 * f), texts[f]));
    }
    CHECK(string_is(book, 0, MYBOOK_FREE_DIALOG, 0, 0, 0, MYBOOK_SENTENCE_ASR_BNF, "odd"));
    free(after);
    free(before);
    free(file);
    mybook_close(book);
  }
  EXPECT(MYBOOK_E_INVALID, mybook_compact(NULL));
  EXPECT(MYBOOK_E_INVALID, mybook_set_text_utf8(NULL, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                MYBOOK_SENTENCE_ENGLISH, "x"));
}

/* Whether the sentence's five strings all read "". */
static int strings_empty(const mybook_book* book, uint32_t lesson, mybook_section section,
                         uint32_t item, uint32_t paragraph, uint32_t sentence) {
  /* A sentence that can't be read counts as not empty, because string_is gives 0 for a failed call
     too. */
  int f, empty = 1;
  for (f = MYBOOK_SENTENCE_ENGLISH; f <= MYBOOK_SENTENCE_WAVE_FILE_NAME; f += 2) {
    empty &= string_is(book, lesson, section, item, paragraph, sentence, (mybook_field)f, "");
  }
  return empty;
}

static int history_is(const mybook_book* book, int32_t undo, int32_t redo) {
  /* Both start at -1, which matches neither 0 nor 1. The results say whether a step can be taken,
     not how many there are: six edits in a row still give 1. */
  int32_t can_undo = -1, can_redo = -1;
  EXPECT(MYBOOK_OK, mybook_history(book, &can_undo, &can_redo));
  return can_undo == undo && can_redo == redo;
}

/* New records, moves, undo and redo on a book read from a file: a new
   sentence's strings are empty, in the book and once saved; every edit is
   a step that undo takes back to the file's bytes and redo makes again; a
   refused move or undo changes not a byte. */
static void test_history(void) {
  char path[1200];
  mybook_book* book = open_small();
  mybook_book* saved = NULL;
  unsigned char *file, *bytes;
  size_t file_size = 0, size = 0;
  uint32_t count = 0;
  int64_t v = 0;
  if (!book) return;
  snprintf(path, sizeof path, "%s/small_book.dat", testdata);
  file = read_file(path, &file_size);

  /* Opening a book is no step, so a fresh one has nothing to undo. */
  CHECK(history_is(book, 0, 0));
  EXPECT(MYBOOK_E_RANGE, mybook_undo(book));
  CHECK(strcmp(mybook_errmsg(book), "mybook_undo: there is nothing to undo") == 0);
  EXPECT(MYBOOK_E_RANGE, mybook_redo(book));

  /* Moves, a number and a title, each undone to the file's bytes. */
  EXPECT(MYBOOK_OK, mybook_move_lesson(book, 0, 1));
  /* Moving the first lesson to place 1 swaps the two, so the small book's texts are found under
     lesson 1 from here until the undos. */
  CHECK(string_is(book, 1, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Red."));
  /* The source comes first, as lesson, section, item, paragraph and sentence, then the destination
     in the same order. The second dialog is empty, so place 0 is its end. */
  EXPECT(MYBOOK_OK, mybook_move_sentence(book, 1, MYBOOK_KEY_SENTENCES, 0, 0, 0, 1,
                                         MYBOOK_DIALOGS, 1, 0, 0));
  CHECK(string_is(book, 1, MYBOOK_DIALOGS, 1, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Red."));
  /* The other lesson has no dialogs, so place 0 is again the end of the list. The dialog must
     bring its sentences along. */
  EXPECT(MYBOOK_OK, mybook_move_dialog(book, 1, 0, 0, 0));
  CHECK(string_is(book, 0, MYBOOK_DIALOGS, 0, 0, 1, MYBOOK_SENTENCE_ENGLISH,
                  "Blue \xF0\x9F\x98\x80"));
  /* A destination counts places with the record already taken out: of two paragraphs one remains,
     so place 1 is the end. Place 2 is refused further down. */
  EXPECT(MYBOOK_OK, mybook_move_paragraph(book, 1, 0, 0, 1, 0, 1));
  EXPECT(MYBOOK_OK, mybook_set_lesson_number(book, 1, MYBOOK_LESSON_ID, 99));
  EXPECT(MYBOOK_OK, mybook_set_title_utf8(book, 0, 0, MYBOOK_BOOK_NAME, "Renamed"));
  CHECK(history_is(book, 1, 0));
  EXPECT(MYBOOK_OK, mybook_undo(book));
  /* The first undo takes back the title and the second the lesson's number, so one redo must bring
     back the number and not the title. */
  EXPECT(MYBOOK_OK, mybook_undo(book));
  EXPECT(MYBOOK_OK, mybook_lesson_number(book, 1, MYBOOK_LESSON_ID, &v));
  CHECK(v != 99);
  CHECK(history_is(book, 1, 1));
  EXPECT(MYBOOK_OK, mybook_redo(book));
  EXPECT(MYBOOK_OK, mybook_lesson_number(book, 1, MYBOOK_LESSON_ID, &v));
  CHECK(v == 99);
  /* The body is empty because the call itself does the work; the loop ends when undo reports that
     nothing is left. */
  while (mybook_undo(book) == MYBOOK_OK) {
  }
  CHECK(history_is(book, 0, 1));
  bytes = saved_bytes(book, "undone.dat", &size);
  CHECK(same_bytes(bytes, size, file, file_size));
  free(bytes);

  /* Refused moves: a place past its list, another kind's section, a
     destination past the list without the record. */
  EXPECT(MYBOOK_E_RANGE, mybook_move_lesson(book, 0, 2));
  /* Here the record to move doesn't exist; in the line before, it is the destination that is past
     the end. */
  EXPECT(MYBOOK_E_RANGE, mybook_move_lesson(book, 2, 0));
  EXPECT(MYBOOK_E_RANGE, mybook_move_dialog(book, 0, 5, 0, 0));
  EXPECT(MYBOOK_E_RANGE, mybook_move_article(book, 0, 0, 9, 0));
  EXPECT(MYBOOK_E_RANGE, mybook_move_paragraph(book, 0, 0, 0, 0, 0, 2));
  EXPECT(MYBOOK_E_INVALID, mybook_move_sentence(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, 0,
                                                (mybook_section)(256 + MYBOOK_KEY_SENTENCES),
                                                0, 0, 0));
  EXPECT(MYBOOK_E_RANGE, mybook_move_sentence(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0, 0,
                                              MYBOOK_FREE_DIALOG, 0, 0, 99));
  CHECK(strncmp(mybook_errmsg(book), "mybook_move_sentence: ", 22) == 0);
  /* Refused moves don't clear what can be redone, although a successful edit does, as the new
     records below show. */
  CHECK(history_is(book, 0, 1));
  bytes = saved_bytes(book, "refused.dat", &size);
  CHECK(same_bytes(bytes, size, file, file_size));
  free(bytes);

  /* New records read "" everywhere, never the header's bytes. */
  EXPECT(MYBOOK_OK, mybook_insert_sentence(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0));
  /* The insert at index 0 pushes the small book's first lesson to index 1, so the key sentence
     added just before it is looked up under lesson 1. */
  EXPECT(MYBOOK_OK, mybook_insert_lesson(book, 0));
  EXPECT(MYBOOK_OK, mybook_insert_sentence(book, 0, MYBOOK_FREE_DIALOG, 0, 0, 0));
  EXPECT(MYBOOK_OK, mybook_insert_article(book, 0, 0));
  EXPECT(MYBOOK_OK, mybook_insert_paragraph(book, 0, 0, 0));
  EXPECT(MYBOOK_OK, mybook_insert_sentence(book, 0, MYBOOK_READING, 0, 0, 0));
  CHECK(strings_empty(book, 1, MYBOOK_KEY_SENTENCES, 0, 0, 0));
  CHECK(strings_empty(book, 0, MYBOOK_FREE_DIALOG, 0, 0, 0));
  /* The new edits replaced the undone ones, so there is nothing left to redo. */
  CHECK(history_is(book, 1, 0));
  EXPECT(MYBOOK_OK, mybook_save(book, in_scratch("new_records.dat", path, sizeof path)));
  EXPECT(MYBOOK_OK, mybook_open(path, NULL, &saved));
  if (saved) {
    /* The saved book is checked as well, since the records pass through the file and could read
       differently once reopened. */
    CHECK(strings_empty(saved, 1, MYBOOK_KEY_SENTENCES, 0, 0, 0));
    CHECK(strings_empty(saved, 0, MYBOOK_FREE_DIALOG, 0, 0, 0));
    CHECK(strings_empty(saved, 0, MYBOOK_READING, 0, 0, 0));
    mybook_close(saved);
  }

  /* A string's offset set as a number is no step: the history goes. */
  EXPECT(MYBOOK_OK, mybook_sentence_number(book, 1, MYBOOK_KEY_SENTENCES, 0, 0, 1,
                                           MYBOOK_SENTENCE_ENGLISH, &v));
  /* v is the offset of "Red.", read from the key sentence that the new one pushed to index 1.
     Writing it as a number makes the new sentence share that string. */
  EXPECT(MYBOOK_OK, mybook_set_sentence_number(book, 1, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                               MYBOOK_SENTENCE_ENGLISH, v));
  CHECK(history_is(book, 0, 0));
  EXPECT(MYBOOK_E_RANGE, mybook_undo(book));
  EXPECT(MYBOOK_OK, mybook_lesson_count(book, &count));
  /* Losing the history doesn't undo anything: the inserted lesson is still there, 3 in all. */
  CHECK(count == 3);
  CHECK(string_is(book, 1, MYBOOK_KEY_SENTENCES, 0, 0, 0, MYBOOK_SENTENCE_ENGLISH, "Red."));
  EXPECT(MYBOOK_E_INVALID, mybook_undo(NULL));
  /* The book is valid here, so it is the two missing results that are refused. */
  EXPECT(MYBOOK_E_INVALID, mybook_history(book, NULL, NULL));
  free(file);
  mybook_close(book);
}

static int starts_with(const char* text, const char* start) {
  return strncmp(text, start, strlen(start)) == 0;
}

/* Every failed call leaves its message, naming the function: the core's
   words where it went through the core, the status's otherwise. */
static void test_error_messages(void) {
  char path[1200];
  mybook_book* book = open_small();
  int64_t v = 0;
  if (!book) return;
  /* A book that has had no failed call gives an empty message, never NULL. */
  CHECK(strcmp(mybook_errmsg(book), "") == 0);
  EXPECT(MYBOOK_E_RANGE, mybook_lesson_number(book, 9, MYBOOK_LESSON_ID, &v));
  CHECK(strcmp(mybook_errmsg(book),
               "mybook_lesson_number: an index past the end of its list") == 0);
  EXPECT(MYBOOK_OK, mybook_lesson_number(book, 0, MYBOOK_LESSON_ID, &v));
  CHECK(starts_with(mybook_errmsg(book), "mybook_lesson_number: "));  /* success leaves it */
  EXPECT(MYBOOK_E_INVALID, mybook_set_text_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 0,
                                                MYBOOK_SENTENCE_ENGLISH, "\xC3("));
  CHECK(strcmp(mybook_errmsg(book), "mybook_set_text_utf8: the text is not UTF-8") == 0);
  EXPECT(MYBOOK_E_RANGE, mybook_set_text_utf8(book, 0, MYBOOK_KEY_SENTENCES, 0, 0, 9,
                                              MYBOOK_SENTENCE_ENGLISH, "x"));
  /* The message names the index that was out of range, 9, where the reader above gives just the
     general words for its status. */
  CHECK(starts_with(mybook_errmsg(book), "mybook_set_text_utf8: sentence 9 is past the end"));
  /* A directory where the file should be: the system's reason, in words. */
  EXPECT(MYBOOK_OK, mybook_save(book, in_scratch("taken/book.dat", path, sizeof path)));
  /* The save before this one put a file inside "taken", so that name is now a directory. The exact
     status is left open here; the message is what counts. */
  CHECK(mybook_save(book, in_scratch("taken", path, sizeof path)) != MYBOOK_OK);
  CHECK(starts_with(mybook_errmsg(book), "mybook_save: "));
  /* Longer than the prefix alone, so a reason follows the function's name. Its wording comes from
     the system and isn't compared. */
  CHECK(strlen(mybook_errmsg(book)) > strlen("mybook_save: "));
  /* Three bytes are too few for a book. The file replaces the cut.dat that test_statuses wrote
     under the same name. */
  write_file(in_scratch("cut.dat", path, sizeof path), (const unsigned char*)"\1\2\3", 3);
  EXPECT(MYBOOK_E_DAMAGED, mybook_load(book, path, NULL));
  CHECK(starts_with(mybook_errmsg(book), "mybook_load: "));
  /* Without a book there is still a message to show, so a host can print the result after a failed
     open. */
  CHECK(strcmp(mybook_errmsg(NULL), "") != 0);
  mybook_close(book);
}

int main(int argc, char** argv) {
  /* A wrong call returns 2, apart from the 1 for failed checks, so a script can tell the two
     cases. */
  if (argc != 3) {
    fprintf(stderr, "usage: c_host_test TESTDATA SCRATCH\n");
    return 2;
  }
  /* The arguments are copied before the first test, since the helpers read the directories from
     these arrays. A path over 1023 bytes would be cut. */
  snprintf(testdata, sizeof testdata, "%s", argv[1]);
  snprintf(scratch, sizeof scratch, "%s", argv[2]);
  /* Each test opens or builds its own books, so none depends on edits made by another. File names
     in the scratch directory may repeat, and each test writes a file before it reads it. */
  test_reading();
  test_opening();
  test_editing();
  test_dump();
  test_building();
  test_unset_fields_are_empty();
  test_encryption();
  test_statuses();
  test_setting_strings();
  test_history();
  test_error_messages();
  /* The header's version is the library's. */
  CHECK(strcmp(mybook_version(), MYBOOK_VERSION_STRING) == 0);
  {
    unsigned major = 0, minor = 0, patch = 0;
    /* All three parts must be found. If one is missing, the variables keep their zeros and the
       comparison below most likely fails too. */
    CHECK(sscanf(mybook_version(), "%u.%u.%u", &major, &minor, &patch) == 3);
    /* Minor and patch take three decimal digits each: version 1.2.3 would be 1002003. The long
       constants keep the product from being computed in 16 bits where int is that small. */
    CHECK(MYBOOK_VERSION_NUMBER == major * 1000000L + minor * 1000L + patch);
  }
  printf("c_host_test: %d checks, %d failed\n", checks, failures);
  /* The exit code is 0 or 1 and not the number of failures, which could wrap round to 0 where a
     system keeps just its low byte. */
  return failures == 0 ? 0 : 1;
}
