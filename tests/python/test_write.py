"""Writing: build and to_dict against booktool byte for byte, edits through
views and lists saved and read again, the report, encryption, and the
lifetime of the objects handed out."""
import gc
import json
import os
import threading
import time

import pytest

import mybook
from conftest import PASSWORD, booktool


def without_offsets(value):
    """An export with its offsets dropped: a grown region moves the pool."""
    if isinstance(value, dict):
        return {k: without_offsets(v) for k, v in value.items() if k != "Offset"}
    if isinstance(value, list):
        return [without_offsets(v) for v in value]
    return value


def test_build_is_booktool_build_and_round_trips(sample, tmp_path):
    document = json.loads(sample.json_path.read_text(encoding="utf-8"))
    built = mybook.build(document)
    assert bytes(built.image) == sample.plain.read_bytes()
    assert bytes(mybook.build(sample.json_path.read_bytes()).image) == sample.plain.read_bytes()
    # export and build again: the same bytes, the same tree
    again = mybook.build(built.to_dict())
    assert bytes(again.image) == sample.plain.read_bytes()
    assert again.to_dict() == sample.export
    built.save(tmp_path / "saved.dat")
    assert (tmp_path / "saved.dat").read_bytes() == sample.plain.read_bytes()


def test_texts_change_through_a_dict(small):
    d = mybook.load(small.plain).to_dict()
    d["Lessons"][0]["KeySentences"][0]["English"] = {"Text": "Crimson. 深红。"}
    d["Lessons"][1]["KeySentences"] = [{"SentenceId": 99, "English": "New."}]
    book = mybook.build(d)
    assert book.lessons[0].key_sentences[0].english == "Crimson. 深红。"
    assert book.lessons[1].key_sentences[0].english == "New."
    assert book.lessons[0].dialogs[0].sentences[0].chinese == "\ud800A"


def test_edits_are_saved_with_the_pool_kept(small, tmp_path):
    book = mybook.load(small.plain)
    lesson = book.lessons[0]
    view_a, view_b = lesson.key_sentences, book.lessons[0].key_sentences
    view_a[0].sentence_id = 1234
    assert view_b[0].sentence_id == 1234  # one element through two views
    book.book_id = -7
    book.book_name = "Renamed 书"
    lesson.aux2 = -(1 << 63)
    lesson.dialogs[0].sentences[0].role = "B"
    lesson.key_sentences.append(lesson.dialogs[0].sentences[1])  # a copy
    lesson.key_sentences[-1].interval = 77
    # A new sentence's references are 0 until pointed at texts of the book.
    refs = {name: getattr(lesson.key_sentences[0], name) for name in
            ["english_ref", "part_english_ref", "chinese_ref", "asr_bnf_ref", "wave_file_name_ref"]}
    lesson.dialogs.add(dialog_id=5).sentences.add(sentence_id=51, role="Z", **refs)
    lesson.reading_articles[0].paragraphs.append(mybook.Paragraph())
    lesson.reading_articles[0].paragraphs[0].append(lesson.key_sentences[0])
    del book.lessons[1]
    book.lessons.insert(0, mybook.Lesson(lesson_id=8, lesson_en="Eight"))
    grown = tmp_path / "grown.dat"
    book.save(grown)

    again = mybook.load(grown)
    assert without_offsets(again.to_dict()) == without_offsets(book.to_dict())
    assert (again.book_id, again.book_name) == (-7, "Renamed 书")
    assert [l.lesson_id for l in again.lessons] == [8, 1]
    first = again.lessons[1]
    assert first.aux2 == -(1 << 63)
    assert [s.sentence_id for s in first.key_sentences] == [1234, 22]
    assert first.key_sentences[1].english == "Blue 😀" and first.key_sentences[1].interval == 77
    assert first.dialogs[0].sentences[0].role == "B"
    assert (first.dialogs[2].dialog_id, first.dialogs[2].sentences[0].role) == (5, "Z")
    assert first.dialogs[2].sentences[0].english == "Red."
    assert first.reading_articles[0].paragraphs[0][0].english == "Red."
    assert first.key_sentences[0].chinese == "红色。"
    assert booktool("check", grown).returncode == 0


def test_views_follow_their_elements(small):
    book = mybook.load(small.plain)
    dialogs = book.lessons[0].dialogs
    second = dialogs[1]
    line = dialogs[0].sentences[1]
    dialogs.insert(0, mybook.Dialog(dialog_id=1))
    assert second is dialogs[2] and second.dialog_id == 3
    popped = dialogs.pop(1)  # the dialog that holds `line`
    assert not popped.in_book and second is dialogs[1]
    assert line.english == "Blue 😀"  # read through the copy it left with
    line.sentence_id = 5  # an edit of the copy, not of the book
    assert all(s.sentence_id != 5 for d in dialogs for s in d.sentences)
    dialogs[0] = popped
    assert dialogs[0].sentences[1].sentence_id == 5
    dialogs[:] = reversed(list(dialogs))
    assert [d.dialog_id for d in dialogs] == [3, 2]
    dialogs.remove(dialogs[0])
    dialogs.insert(0, mybook.Dialog(dialog_id=9))
    del dialogs[::2]
    assert [d.dialog_id for d in dialogs] == [2]
    dialogs.clear()
    assert len(dialogs) == 0 and second.dialog_id == 3


def test_a_sentence_outlives_its_book(small):
    book = mybook.load(small.plain)
    sentence = book.lessons[0].reading_articles[0].paragraphs[1][0]
    ref = sentence.english_ref
    image = book.image
    del book
    gc.collect()
    assert sentence.english == "The sky is blue." == ref.text
    assert bytes(image) == small.plain.read_bytes()


def test_dump_and_report_are_booktool_dump(small, tmp_path):
    book = mybook.load(small.plain)
    book.dump(tmp_path / "mine.txt")
    booktool("dump", small.plain, "-o", tmp_path / "tool.txt")
    assert (tmp_path / "mine.txt").read_bytes() == (tmp_path / "tool.txt").read_bytes()
    assert book.report().encode("utf-16-le", "surrogatepass") == (tmp_path / "tool.txt").read_bytes()


def test_encrypted_is_booktool_encrypt(sample, tmp_path):
    book = mybook.load(sample.plain)
    cipher = book.encrypted(PASSWORD)
    assert cipher == sample.encrypted.read_bytes()
    assert book.encrypted(PASSWORD.encode()) == cipher
    assert bytes(mybook.loads(cipher, PASSWORD).image) == sample.plain.read_bytes()
    book.lessons[0].lesson_id = 31
    assert mybook.loads(book.encrypted("x"), "x").lessons[0].lesson_id == 31


def test_bad_values_are_refused(small, samples):
    book = mybook.load(small.plain)
    sentence = book.lessons[0].key_sentences[0]
    cases = [
        (lambda: setattr(book, "book_id", 1 << 31), ValueError),
        (lambda: setattr(sentence.english_ref, "offset", -1), ValueError),
        (lambda: setattr(book, "book_id", "1"), TypeError),
        (lambda: setattr(book, "book_id", 1.0), TypeError),
        (lambda: setattr(book, "book_name", "x" * 101), ValueError),
        (lambda: setattr(book, "book_name", "a\0b"), ValueError),
        (lambda: setattr(sentence, "role", "AB"), ValueError),
        (lambda: setattr(sentence, "role", "😀"), ValueError),
        (lambda: setattr(sentence, "english", "a\0b"), ValueError),
        (lambda: setattr(sentence, "english_ref", (1,)), TypeError),
        (lambda: book.lessons.append(sentence), TypeError),
        (lambda: book.lessons[0].key_sentences.append(
            mybook.load(samples["hostile_book.json"].plain).lessons[0].key_sentences[0]), ValueError),
        (lambda: mybook.Sentence(bogus=1), TypeError),
        (lambda: book.encrypted(3), TypeError),
        (lambda: book.encrypted("a\0b"), ValueError),
        (lambda: mybook.build({"Bogus": 1}), mybook.BookError),
        (lambda: mybook.build({"BookId": 1 << 40}), mybook.BookError),
        (lambda: mybook.build(object()), TypeError),
        (lambda: mybook.loads("text"), TypeError),
    ]
    for action, error in cases:
        with pytest.raises(error):
            action()
    assert book.to_dict() == small.export  # nothing was changed
    book.book_name = "x" * 100  # a full title has no NUL
    assert book.book_name == "x" * 100


def test_edits_wait_while_the_book_is_written(small, tmp_path):
    """dump() lets the GIL go: while it waits for a reader of the FIFO, this
    thread runs and may read the book but not change it."""
    book = mybook.load(small.plain)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    writer = threading.Thread(target=book.dump, args=(fifo,))
    writer.start()
    refused = False
    deadline = time.monotonic() + 60  # the writer gets the GIL within a switch interval
    while not refused and time.monotonic() < deadline:
        try:
            book.book_id = 1
        except RuntimeError:
            refused = True
    assert book.lessons[0].key_sentences[0].english == "Red."
    with open(fifo, "rb") as reader:
        report = reader.read()
    writer.join(timeout=60)
    assert refused and not writer.is_alive()
    assert report.decode("utf-16-le", "surrogatepass") == book.report()
    book.book_id = 2


def test_views_against_a_list_model(small):
    """Random edits of one list, each mirrored on a Python list of the views:
    after every step each held view is the element at its place, and views
    of removed elements keep their values."""
    import random
    rng = random.Random(23)
    book = mybook.load(small.plain)
    lst = book.lessons[1].key_sentences
    model = []  # (view, id) in list order
    gone = []
    next_id = 0
    for step in range(400):
        op = rng.choice(["append", "insert", "pop", "del", "set", "slice", "move"]) \
            if model else "append"
        if op in ("append", "insert"):
            next_id += 1
            at = len(model) if op == "append" else rng.randrange(len(model) + 1)
            lst.insert(at, mybook.Sentence(sentence_id=next_id))
            model.insert(at, (lst[at], next_id))
        elif op == "pop":
            at = rng.randrange(len(model))
            assert lst.pop(at) is model[at][0]
            gone.append(model.pop(at))
        elif op == "del":
            a, b = sorted(rng.randrange(len(model) + 1) for _ in range(2))
            del lst[a:b]
            gone.extend(model[a:b])
            del model[a:b]
        elif op == "move":
            a, b = rng.randrange(len(model)), rng.randrange(len(model))
            lst.move(a, b - len(model) if step % 2 else b)  # negative indexes too
            model.insert(b, model.pop(a))
        elif op == "set":
            at = rng.randrange(len(model))
            next_id += 1
            lst[at] = mybook.Sentence(sentence_id=next_id)
            gone.append(model[at])
            model[at] = (lst[at], next_id)
        else:
            a, b = sorted(rng.randrange(len(model) + 1) for _ in range(2))
            fresh = [mybook.Sentence(sentence_id=next_id + 1 + i) for i in range(rng.randrange(3))]
            next_id += len(fresh)
            lst[a:b] = fresh
            gone.extend(model[a:b])
            model[a:b] = [(lst[a + i], s.sentence_id) for i, s in enumerate(fresh)]
        assert len(lst) == len(model), step
        for i, (view, sentence_id) in enumerate(model):
            assert lst[i] is view and view.sentence_id == sentence_id and view.in_book, step
    assert all(v.sentence_id == i and not v.in_book for v, i in gone)


class Clears:
    """An index whose __index__ clears a list first, as hostile code may."""

    def __init__(self, target, value):
        self.target, self.value = target, value

    def __index__(self):
        self.target.clear()
        return self.value


def clearing(target, items):
    """An iterable that clears a list before it yields its first item."""
    target.clear()
    yield from items


# Each case runs on a plain Python list of ids and on a book's list, with
# the callback clearing the list it is given: a list's own result is the
# one a book's list must match (or both raise the same error).
HOSTILE_EDITS = [
    ("slice set, iterable clears",
     lambda l, mk: l.__setitem__(slice(0, 2), clearing(l, mk(7, 8, 9)))),
    ("extended slice set, iterable clears",
     lambda l, mk: l.__setitem__(slice(None, None, -1), clearing(l, mk(7, 8)))),
    ("extend, iterable clears", lambda l, mk: l.extend(clearing(l, mk(7, 8, 9)))),
    ("list assigned itself through a clearing iterable",
     lambda l, mk: l.__setitem__(slice(None), clearing(l, mk(5)))),
    ("slice del, bound clears", lambda l, mk: l.__delitem__(slice(Clears(l, 1), None))),
    ("extended slice del, bound clears",
     lambda l, mk: l.__delitem__(slice(None, None, Clears(l, 2)))),
    ("slice get, bound clears", lambda l, mk: l.__getitem__(slice(Clears(l, 0), 3))),
    ("slice set, bound clears", lambda l, mk: l.__setitem__(slice(Clears(l, 1), 3), mk(7))),
    ("extended slice set, bound clears",
     lambda l, mk: l.__setitem__(slice(None, None, Clears(l, -1)), mk(7, 8))),
    ("item set, index clears", lambda l, mk: l.__setitem__(Clears(l, 0), mk(7)[0])),
    ("item get, index clears", lambda l, mk: l.__getitem__(Clears(l, 0))),
    ("item del, index clears", lambda l, mk: l.__delitem__(Clears(l, 0))),
    ("pop, index clears", lambda l, mk: l.pop(Clears(l, 0))),
    ("insert, index clears", lambda l, mk: l.insert(Clears(l, 2), mk(7)[0])),
]


@pytest.mark.parametrize("edit", [c[1] for c in HOSTILE_EDITS], ids=[c[0] for c in HOSTILE_EDITS])
@pytest.mark.parametrize("kind", ["key_sentences", "lessons"])
def test_lists_changed_by_the_callers_code(small, kind, edit):
    book = mybook.load(small.plain)
    if kind == "lessons":
        target, make, ident = book.lessons, mybook.Lesson, "lesson_id"
    else:
        target, make, ident = book.lessons[0].key_sentences, mybook.Sentence, "sentence_id"
    target[:] = [make(**{ident: i}) for i in range(5)]
    held = list(target)

    model = list(range(5))
    try:
        edit(model, lambda *ids: list(ids))
        expected = None
    except Exception as e:  # the list's own error, which the view must raise too
        expected = type(e)
    if expected is None:
        edit(target, lambda *ids: [make(**{ident: i}) for i in ids])
    else:
        with pytest.raises((expected, RuntimeError)):
            edit(target, lambda *ids: [make(**{ident: i}) for i in ids])
        model = None
    ids = [getattr(element, ident) for element in target]
    if model is not None:
        assert ids == model
    # the views handed out before keep their values, in the book or out of it
    assert [getattr(v, ident) for v in held] == list(range(5))
    assert bytes(mybook.build(book.to_dict()).image)


def test_index_and_count_stop_where_the_list_ends(small):
    book = mybook.load(small.plain)
    ks = book.lessons[0].key_sentences
    ks[:] = [mybook.Sentence(sentence_id=i) for i in range(4)]

    class Clearing:
        def __eq__(self, other):
            ks.clear()
            return False

    with pytest.raises(ValueError):
        ks.index(Clearing())
    ks[:] = [mybook.Sentence(sentence_id=i) for i in range(4)]
    assert ks.count(Clearing()) == 0 and len(ks) == 0
