"""A foreign-language host of the C interface: Python's ctypes, no compiler.

Reads books through libmybook_c and checks every number, title and string
against booktool's JSON export of the same book, the fault of a cut book
against booktool check --json, then edits, saves and reopens one.
Usage: ctypes_host_test.py LIBMYBOOK_C BOOKTOOL TESTDATA SCRATCH
"""
import ctypes
import json
import os
import subprocess
import sys

LIB, BOOKTOOL, TESTDATA, SCRATCH = sys.argv[1:5]
c = ctypes.CDLL(LIB)

u32 = ctypes.c_uint32
i64 = ctypes.c_int64
book_p = ctypes.c_void_p
status = ctypes.c_int

KEY, DIALOGS, FREE, READING = 1, 2, 3, 4
BOOK_NUMBERS = {"BookId": 0x100, "Grade": 0x101, "Reserve1": 0x102, "Reserve2": 0x103,
                "Reserve3": 0x104, "Reserve4": 0x105}
LESSON_NUMBERS = {"LessonId": 0x200, "Aux1": 0x201, "Aux2": 0x202, "Reserve1": 0x203,
                  "Reserve2": 0x204, "Reserve3": 0x205, "Reserve4": 0x206}
TITLES = {"BookName": 0x180, "LessonEn": 0x280, "LessonCn": 0x281, "ReadingTitleEn": 0x480}
SENTENCE_NUMBERS = {"SentenceId": 0x500, "Interval": 0x501, "Role": 0x502,
                    "Reserve1": 0x50D, "Reserve2": 0x50E, "Reserve3": 0x50F,
                    "Reserve4": 0x510}
STRINGS = {"English": 0x503, "PartEnglish": 0x505, "Chinese": 0x507, "AsrBnf": 0x509,
           "WaveFileName": 0x50B}


def declare(name, *args):
    fn = getattr(c, name)
    fn.argtypes = list(args)
    fn.restype = status
    return fn


c.mybook_status_name.argtypes = [status]
c.mybook_status_name.restype = ctypes.c_char_p
c.mybook_version.restype = ctypes.c_char_p
c.mybook_close.argtypes = [book_p]
c.mybook_close.restype = None
P = ctypes.POINTER
declare("mybook_open", ctypes.c_char_p, ctypes.c_char_p, P(book_p))
declare("mybook_new", P(book_p))
declare("mybook_load", book_p, ctypes.c_char_p, ctypes.c_char_p)
declare("mybook_last_fault", book_p, P(ctypes.c_char_p), P(u32), P(ctypes.c_char_p))
declare("mybook_lesson_count", book_p, P(u32))
declare("mybook_section_count", book_p, u32, status, P(u32))
declare("mybook_paragraph_count", book_p, u32, u32, P(u32))
declare("mybook_sentence_count", book_p, u32, status, u32, u32, P(u32))
declare("mybook_book_number", book_p, status, P(i64))
declare("mybook_lesson_number", book_p, u32, status, P(i64))
declare("mybook_dialog_number", book_p, u32, u32, status, P(i64))
declare("mybook_article_number", book_p, u32, u32, status, P(i64))
declare("mybook_sentence_number", book_p, u32, status, u32, u32, u32, status, P(i64))
declare("mybook_title16", book_p, u32, u32, status, P(ctypes.c_void_p), P(u32))
declare("mybook_title_utf8", book_p, u32, u32, status, ctypes.c_char_p, ctypes.c_size_t,
        P(ctypes.c_size_t))
declare("mybook_string16", book_p, u32, status, u32, u32, u32, status,
        P(ctypes.c_void_p), P(u32))
declare("mybook_string_utf8", book_p, u32, status, u32, u32, u32, status, ctypes.c_char_p,
        ctypes.c_size_t, P(ctypes.c_size_t))
declare("mybook_set_sentence_number", book_p, u32, status, u32, u32, u32, status, i64)
declare("mybook_set_title_utf8", book_p, u32, u32, status, ctypes.c_char_p)
declare("mybook_insert_lesson", book_p, u32)
declare("mybook_save", book_p, ctypes.c_char_p)

failures = 0


def check(ok, what):
    global failures
    if not ok:
        failures += 1
        print("FAIL:", what, file=sys.stderr)


def ok(result, what):
    if result != 0:
        raise RuntimeError("%s: %s" % (what, c.mybook_status_name(result).decode()))


def out(fn, *args, kind=u32):
    value = kind()
    ok(fn(*args, ctypes.byref(value)), fn.__name__)
    return value.value


def utf8(fn, *args):
    needed = ctypes.c_size_t()
    ok(fn(*args, None, 0, ctypes.byref(needed)), fn.__name__)
    buffer = ctypes.create_string_buffer(needed.value + 1)
    ok(fn(*args, buffer, len(buffer), ctypes.byref(needed)), fn.__name__)
    return buffer.value.decode("utf-8")


def units16(fn, *args):
    pointer = ctypes.c_void_p()
    count = u32()
    ok(fn(*args, ctypes.byref(pointer), ctypes.byref(count)), fn.__name__)
    raw = ctypes.string_at(pointer.value, 2 * count.value) if count.value else b""
    return [int.from_bytes(raw[i:i + 2], "little") for i in range(0, len(raw), 2)]


def text_units(text):
    """booktool's JSON text (a string, or the units themselves) as units."""
    if isinstance(text, list):
        return text
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def shown(units):
    """The units as UTF-8 shows them: each lone surrogate as U+FFFD."""
    data = b"".join(u.to_bytes(2, "little") for u in units)
    return data.decode("utf-16-le", errors="replace")


def title_text(value):
    return value["Text"] if isinstance(value, dict) else value


def compare_title(book, lesson, article, name, value):
    want = text_units(title_text(value))
    got = units16(c.mybook_title16, book, lesson, article, TITLES[name])
    check(got == want, "%s of %d/%d: %r != %r" % (name, lesson, article, got, want))
    check(utf8(c.mybook_title_utf8, book, lesson, article, TITLES[name]) == shown(want),
          "%s of %d/%d in UTF-8" % (name, lesson, article))


def compare_sentences(book, where, sentences, lesson, section, item=0, paragraph=0):
    check(out(c.mybook_sentence_count, book, lesson, section, item, paragraph) == len(sentences),
          where + ": sentence count")
    for i, s in enumerate(sentences):
        at = (book, lesson, section, item, paragraph, i)
        for name, field in SENTENCE_NUMBERS.items():
            want = ord(s[name]) if isinstance(s[name], str) else s[name]  # a role as its text
            check(out(c.mybook_sentence_number, *at, field, kind=i64) == want,
                  "%s[%d].%s" % (where, i, name))
        for name, field in STRINGS.items():
            ref = s[name]
            units = text_units(ref["Text"])
            check(out(c.mybook_sentence_number, *at, field, kind=i64) == ref["Offset"],
                  "%s[%d].%s.Offset" % (where, i, name))
            check(out(c.mybook_sentence_number, *at, field + 1, kind=i64) == ref["Extra"],
                  "%s[%d].%s.Extra" % (where, i, name))
            check(units16(c.mybook_string16, *at, field) == units,
                  "%s[%d].%s in UTF-16" % (where, i, name))
            check(utf8(c.mybook_string_utf8, *at, field) == shown(units),
                  "%s[%d].%s in UTF-8" % (where, i, name))
    return len(sentences)


def compare_book(path, exported):
    book = book_p()
    ok(c.mybook_open(path.encode(), None, ctypes.byref(book)), "open " + path)
    for name, field in BOOK_NUMBERS.items():
        check(out(c.mybook_book_number, book, field, kind=i64) == exported[name], name)
    compare_title(book, 0, 0, "BookName", exported["BookName"])
    lessons = exported["Lessons"]
    check(out(c.mybook_lesson_count, book) == len(lessons), "lesson count")
    seen = 0
    for l, lesson in enumerate(lessons):
        where = "Lessons[%d]" % l
        for name, field in LESSON_NUMBERS.items():
            want = lesson[name]
            if name == "Aux2":  # booktool writes its 64 bits as hex
                want = int(want, 16)
                want = want - (1 << 64) if want >= 1 << 63 else want
            check(out(c.mybook_lesson_number, book, l, field, kind=i64) == want,
                  where + "." + name)
        compare_title(book, l, 0, "LessonEn", lesson["LessonEn"])
        compare_title(book, l, 0, "LessonCn", lesson["LessonCn"])
        seen += compare_sentences(book, where + ".KeySentences", lesson["KeySentences"], l, KEY)
        seen += compare_sentences(book, where + ".FreeDialog", lesson["FreeDialog"], l, FREE)
        check(out(c.mybook_section_count, book, l, DIALOGS) == len(lesson["Dialogs"]),
              where + ": dialog count")
        for d, dialog in enumerate(lesson["Dialogs"]):
            check(out(c.mybook_dialog_number, book, l, d, 0x300, kind=i64) == dialog["DialogId"],
                  "%s.Dialogs[%d].DialogId" % (where, d))
            seen += compare_sentences(book, "%s.Dialogs[%d]" % (where, d), dialog["Sentences"],
                                      l, DIALOGS, d)
        articles = lesson["ReadingArticles"]
        check(out(c.mybook_section_count, book, l, READING) == len(articles),
              where + ": article count")
        for a, article in enumerate(articles):
            check(out(c.mybook_article_number, book, l, a, 0x400, kind=i64) ==
                  article["ReadingArticleId"], "%s.ReadingArticles[%d]" % (where, a))
            compare_title(book, l, a, "ReadingTitleEn", article["ReadingTitleEn"])
            paragraphs = article["Paragraphs"]
            check(out(c.mybook_paragraph_count, book, l, a) == len(paragraphs),
                  "%s.ReadingArticles[%d]: paragraph count" % (where, a))
            for p, paragraph in enumerate(paragraphs):
                seen += compare_sentences(
                    book, "%s.ReadingArticles[%d].Paragraphs[%d]" % (where, a, p), paragraph,
                    l, READING, a, p)
    c.mybook_close(book)
    return seen


def booktool(*args, check_status=True):
    run = subprocess.run([BOOKTOOL, *args], stdout=subprocess.PIPE, check=check_status)
    return run.stdout.decode("utf-8")


def main():
    check(c.mybook_version().decode()[0].isdigit(), "version")
    books = [os.path.join(TESTDATA, "small_book.dat")]
    for name in ("odd_book", "hostile_book"):
        built = os.path.join(SCRATCH, name + ".dat")
        booktool("build", os.path.join(TESTDATA, name + ".json"), "-o", built)
        books.append(built)
    for path in books:
        sentences = compare_book(path, json.loads(booktool("export", path)))
        check(sentences > 0, path + ": no sentences compared")

    # A cut book: the fault booktool check reports.
    with open(books[0], "rb") as f:
        data = f.read()
    cut = os.path.join(SCRATCH, "cut.dat")
    with open(cut, "wb") as f:
        f.write(data[:700])
    fault = json.loads(booktool("check", "--json", cut, check_status=False))["Faults"][0]
    book = book_p()
    ok(c.mybook_new(ctypes.byref(book)), "new")
    check(c.mybook_load(book, cut.encode(), None) == 6, "a cut book is MYBOOK_E_DAMAGED")
    place, offset, message = ctypes.c_char_p(), u32(), ctypes.c_char_p()
    ok(c.mybook_last_fault(book, ctypes.byref(place), ctypes.byref(offset),
                           ctypes.byref(message)), "last fault")
    check(place.value.decode() == fault["Place"], "fault place %r" % place.value)
    check(offset.value == fault["Offset"], "fault offset %d" % offset.value)
    check(message.value.decode() == fault["Message"], "fault message %r" % message.value)

    # Edit, save, and read the result through booktool.
    ok(c.mybook_load(book, books[0].encode(), None), "load")
    ok(c.mybook_set_title_utf8(book, 0, 0, TITLES["LessonEn"], "Farben \u00e4".encode()), "title")
    ok(c.mybook_set_sentence_number(book, 0, KEY, 0, 0, 0, SENTENCE_NUMBERS["SentenceId"], 99),
       "sentence id")
    ok(c.mybook_insert_lesson(book, 0), "insert lesson")
    saved = os.path.join(SCRATCH, "saved.dat")
    ok(c.mybook_save(book, saved.encode()), "save")
    c.mybook_close(book)
    exported = json.loads(booktool("export", saved))
    check(len(exported["Lessons"]) == 3, "the saved book has the new lesson")
    lesson = exported["Lessons"][1]
    check(lesson["LessonEn"] == "Farben \u00e4", "the saved title")
    check(lesson["KeySentences"][0]["SentenceId"] == 99, "the saved sentence id")
    check(lesson["KeySentences"][0]["English"]["Text"] == "Red.", "the saved string")
    compare_book(saved, exported)

    if failures:
        print("ctypes_host_test: %d failed" % failures, file=sys.stderr)
        sys.exit(1)
    print("ctypes_host_test: %d books compared" % len(books))


main()
