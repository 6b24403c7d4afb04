"""Texts set through the book core's editor: every text of a sentence, a
title, a sentence added with texts, one removed, one moved; saved, the book
reads back the same, booktool diff shows exactly those changes and lint
finds nothing new; refused edits (a NUL, a role of two units, an unknown
field, a sentence that is gone) leave every byte as it was; add() is all
or nothing; compact() keeps what every text reads."""
import json

import mybook
import pytest

from conftest import booktool
from test_write import without_offsets

TEXTS = ["english", "part_english", "chinese", "asr_bnf", "wave_file_name"]


def lint_codes(path):
    out = booktool("lint", "--json", path, check=False).stdout
    return {f["Code"] for line in out.splitlines() for f in json.loads(line)["Findings"]}


def sentence_list(book):
    """The first lesson and its first list of sentences that holds any."""
    for lesson in book.lessons:
        for sentences in [lesson.key_sentences, lesson.free_dialog] + \
                [d.sentences for d in lesson.dialogs]:
            if sentences:
                return lesson, sentences
    raise AssertionError("no sentence")


def test_texts_are_set_saved_and_read_back(sample, tmp_path):
    book = mybook.load(sample.plain)
    lesson, sentences = sentence_list(book)
    originals = len(sentences)
    first = sentences[0]
    for name in TEXTS:
        setattr(first, name, f"new {name} 新 \U0001F600")
    lesson.lesson_en = "A new title"
    added = sentences.add(sentence_id=9001, role="B", english="Added.", chinese="加",
                          wave_file_name="added.wav")
    moved = sentences.pop(0)
    sentences.append(moved)  # the first sentence, now the last
    if originals >= 2:
        del sentences[0]
    edited = tmp_path / "edited.dat"
    book.save(edited)

    again = mybook.load(edited)
    assert without_offsets(again.to_dict()) == without_offsets(book.to_dict())
    _, back = sentence_list(again)
    assert [getattr(back[-1], n) for n in TEXTS] == [f"new {n} 新 \U0001F600" for n in TEXTS]
    assert (added.english, added.part_english, added.role) == ("Added.", "", "B")

    diff = json.loads(booktool("diff", "--json", sample.plain, edited, check=False).stdout)
    changes = {(c["change"], c["what"].split()[-1]) for c in diff["changes"]}
    assert changes <= {("changed", "lesson"), ("changed", "sentence"), ("added", "sentence"),
                       ("removed", "sentence"), ("moved", "sentence")}
    assert {("changed", "lesson"), ("added", "sentence")} <= changes
    assert (("removed", "sentence") in changes) == (originals >= 2)
    assert lint_codes(edited) - {"MB116"} <= lint_codes(sample.plain)
    assert booktool("check", edited).returncode == 0


def test_refused_edits_change_no_byte(small, tmp_path):
    book = mybook.load(small.plain)
    sentence = book.lessons[0].key_sentences[0]
    sentences = book.lessons[0].key_sentences
    gone = mybook.load(small.plain).lessons[0].dialogs[0].sentences.pop()
    before = bytes(book.image)
    dict_before = book.to_dict()
    cases = [
        (lambda: setattr(sentence, "english", "a\0b"), ValueError),
        (lambda: setattr(sentence, "chinese", 7), TypeError),
        (lambda: setattr(gone, "english", "x"), ValueError),  # outside the book
        (lambda: setattr(mybook.Sentence(), "english", "x"), ValueError),
        (lambda: sentences.add(sentence_id=77, role="AB"), ValueError),
        (lambda: sentences.add(english="fine", chinese="a\0b"), ValueError),
        (lambda: sentences.add(bogus=1), AttributeError),
    ]
    for action, error in cases:
        with pytest.raises(error):
            action()
        assert bytes(book.image) == before
        assert book.to_dict() == dict_before
    # Refused, or never touched, the book saves byte for byte.
    book.save(tmp_path / "same.dat")
    assert (tmp_path / "same.dat").read_bytes() == small.plain.read_bytes()


def test_a_new_sentence_has_empty_texts(small, tmp_path):
    book = mybook.load(small.plain)
    s = book.lessons[0].key_sentences.add(sentence_id=7)
    assert [getattr(s, n) for n in TEXTS] == [""] * 5
    assert all(getattr(s, n + "_ref").offset >= 228 for n in TEXTS)
    book.save(tmp_path / "added.dat")
    assert lint_codes(tmp_path / "added.dat") - {"MB109", "MB101", "MB103"} <= \
        lint_codes(small.plain)


def test_fresh_records_put_in_read_empty_texts(small, tmp_path):
    """A fresh Sentence, alone or inside a fresh record, has offsets 0 (the
    header's bytes); put into a book each gets the book's empty text, and a
    reference the caller gave keeps its offset."""
    book = mybook.load(small.plain)
    lesson = book.lessons[0]
    lesson.key_sentences.append(mybook.Sentence(sentence_id=7))
    held = lesson.key_sentences[0].english_ref.offset
    lesson.key_sentences.insert(0, mybook.Sentence(english_ref=(held, 3)))
    lesson.free_dialog[:] = [mybook.Sentence(), mybook.Sentence()]
    dialog = mybook.Dialog(dialog_id=9)
    dialog.sentences.append(mybook.Sentence())
    lesson.dialogs.append(dialog)
    outer = mybook.Lesson()
    outer.key_sentences.append(mybook.Sentence())
    book.lessons.insert(0, outer)
    lesson = book.lessons[1]
    fresh = [lesson.key_sentences[-1], *lesson.free_dialog, lesson.dialogs[-1].sentences[0],
             book.lessons[0].key_sentences[0]]
    for s in fresh:
        assert [getattr(s, n) for n in TEXTS] == [""] * 5
        assert all(getattr(s, n + "_ref").offset >= 228 for n in TEXTS)
    given = lesson.key_sentences[0]
    assert tuple(given.english_ref) == (held, 3) and given.chinese_ref.offset >= 228
    book.save(tmp_path / "fresh.dat")
    # A book made empty has no image until its first edit gives it one.
    empty = mybook.Book()
    empty.lessons.add().key_sentences.add(sentence_id=1)
    empty.book_id = ord("M")  # what a reference at offset 0 would read
    empty.save(tmp_path / "new.dat")
    again = mybook.load(tmp_path / "new.dat").lessons[0].key_sentences[0]
    assert [getattr(again, n) for n in TEXTS] == [""] * 5
    # Empty texts and the fresh sentences' ids of 0, no reference into the header.
    assert lint_codes(tmp_path / "fresh.dat") - {"MB109", "MB101", "MB102", "MB112"} <= \
        lint_codes(small.plain)


def test_undo_and_redo(small, tmp_path):
    """Texts, numbers, roles, titles, add() and move() are each one step:
    undone to the file's bytes, redone to the edits; views taken before an
    undo leave the book; a copy put into a list makes the history go."""
    book = mybook.load(small.plain)
    assert not book.can_undo and not book.can_redo
    with pytest.raises(IndexError):
        book.undo()
    lesson = book.lessons[0]
    first = lesson.key_sentences[0]
    first.english = "Undone"
    first.sentence_id = 1234
    lesson.dialogs[0].sentences[0].role = "Z"
    lesson.lesson_en = "Title"
    book.book_id = 5
    lesson.key_sentences.add(sentence_id=8, english="added")
    lesson.dialogs[0].sentences.move(0, 1)
    edited = book.to_dict()
    steps = 0
    while book.can_undo:
        book.undo()
        steps += 1
    assert steps == 7 and not first.in_book
    # The texts the edits put behind the pool stay (redo points at them).
    book.save(tmp_path / "undone.dat")
    original = small.plain.read_bytes()
    assert (tmp_path / "undone.dat").read_bytes()[:len(original)] == original
    assert book.to_dict() == mybook.load(small.plain).to_dict()
    while book.can_redo:
        book.redo()
    assert book.to_dict() == edited
    assert book.lessons[0].key_sentences[0].english == "Undone"
    book.lessons[0].key_sentences.append(mybook.Sentence())
    assert not book.can_undo
    # A view inside a record taken out of the book is out of it too.
    held = book.lessons[0].key_sentences[0]
    del book.lessons[0]
    assert not held.in_book and held.english == "Undone"
    with pytest.raises(IndexError):
        book.redo()


def test_one_text_is_held_once(small):
    book = mybook.load(small.plain)
    sentence = book.lessons[0].key_sentences[0]
    size = len(book.image)
    for i in range(20000):
        sentence.english = "one" if i % 2 else "two"
    assert len(book.image) <= size + 2 * (len("one") + 1) + 2 * (len("two") + 1)
    held = book.lessons[0].dialogs[0].sentences[1].english
    sentence.chinese = held  # the pool holds it: pointed at, not copied
    assert len(book.image) <= size + 16


def test_an_exported_image_is_not_moved(small):
    book = mybook.load(small.plain)
    view = book.image
    with pytest.raises(BufferError):
        book.lessons[0].key_sentences[0].english = "moved?"
    view.release()
    book.lessons[0].key_sentences[0].english = "moved"
    assert book.lessons[0].key_sentences[0].english == "moved"


def test_compact_keeps_every_text(sample, tmp_path):
    book = mybook.load(sample.plain)
    _, sentences = sentence_list(book)
    for i in range(10):
        sentences[0].english = f"draft {i}"
    edited = tmp_path / "edited.dat"
    book.save(edited)
    book.compact()
    compacted = tmp_path / "compacted.dat"
    book.save(compacted)
    assert len(compacted.read_bytes()) < len(edited.read_bytes())
    assert booktool("diff", edited, compacted, check=False).returncode == 0
    assert "MB116" not in lint_codes(compacted)
    assert sentences[0].english == "draft 9"
