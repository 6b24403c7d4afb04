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
