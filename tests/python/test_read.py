"""Reading: the tree and every text of plain and encrypted books against
booktool's JSON export of the same book, the sequence protocol of the
lists, and the image."""
import collections.abc
import os
import pathlib
import re

import pytest

import mybook
from conftest import PASSWORD


def snake(name):
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


def units_text(value):
    """A JSON text (a str, or a list of code units) as Python str."""
    if isinstance(value, str):
        return value
    return b"".join(u.to_bytes(2, "little") for u in value).decode("utf-16-le", "surrogatepass")


def compare(view, exported, where):
    """Every field of the exported object against the view's attribute."""
    for key, want in exported.items():
        at = f"{where}.{key}"
        got = getattr(view, snake(key))
        if isinstance(want, list) and want and isinstance(want[0], (dict, list)):
            assert len(got) == len(want), at
            for i, (g, w) in enumerate(zip(got, want)):
                if isinstance(w, list):  # a paragraph: a list of sentences
                    assert len(g) == len(w), at
                    for j, (s, ws) in enumerate(zip(g, w)):
                        compare(s, ws, f"{at}[{i}][{j}]")
                else:
                    compare(g, w, f"{at}[{i}]")
        elif isinstance(want, list):
            assert len(got) == len(want), at  # an empty list
        elif isinstance(want, dict) and "Offset" in want:  # a reference
            ref = getattr(view, snake(key) + "_ref")
            assert (ref.offset, ref.extra) == (want["Offset"], want["Extra"]), at
            assert got == units_text(want["Text"]), at
            assert ref.text == got, at
        elif isinstance(want, dict):  # a title with units behind its NUL
            assert got == units_text(want["Text"]), at
        elif key == "Role":
            assert got == (want if isinstance(want, str) else "" if want == 0 else chr(want)), at
        elif key == "Aux2":
            assert got == int(want, 16) - (1 << 64 if int(want, 16) >> 63 else 0), at
        elif isinstance(want, str):
            assert got == want, at
        else:
            assert got == want, at


@pytest.mark.parametrize("encrypted", [False, True], ids=["plain", "encrypted"])
def test_tree_and_texts_match_the_export(sample, encrypted):
    if encrypted:
        book = mybook.load(sample.encrypted, password=PASSWORD)
    else:
        book = mybook.load(sample.plain)
    compare(book, sample.export, "book")
    assert book.to_dict() == sample.export
    assert bytes(book.image) == sample.plain.read_bytes()


def test_paths_and_passwords_in_every_form(small):
    want = small.plain.read_bytes()
    for path in [small.plain, str(small.plain), os.fsencode(small.plain)]:
        assert bytes(mybook.load(path).image) == want
    for password in [PASSWORD, PASSWORD.encode()]:
        assert bytes(mybook.load(small.encrypted, password).image) == want
    assert bytes(mybook.loads(small.plain.read_bytes()).image) == want
    assert bytes(mybook.loads(bytearray(small.encrypted.read_bytes()), PASSWORD).image) == want
    assert bytes(mybook.loads(memoryview(small.plain.read_bytes())).image) == want


def test_non_ascii_paths(small, tmp_path):
    directory = tmp_path / "книги 😀"
    path = directory / "课本.dat"
    book = mybook.load(small.plain)
    book.save(path)  # creates the directory
    assert path.read_bytes() == small.plain.read_bytes()
    assert mybook.load(path).to_dict() == small.export
    assert mybook.check(path) == []
    book.dump(directory / "報告.txt")
    assert (directory / "報告.txt").read_bytes().decode("utf-16-le", "surrogatepass") == \
        book.report()


def test_lists_are_sequences(small):
    book = mybook.load(small.plain)
    lesson = book.lessons[0]
    dialogs = lesson.dialogs
    assert len(book.lessons) == 2 and len(dialogs) == 2
    assert dialogs[-1].dialog_id == dialogs[1].dialog_id == 3
    assert [d.dialog_id for d in dialogs] == [2, 3]
    assert [d.dialog_id for d in dialogs[::-1]] == [3, 2]
    assert dialogs[5:] == []
    assert lesson is book.lessons[0]  # one element, one object
    assert dialogs[0] in dialogs and dialogs[0] not in book.lessons[1].dialogs
    assert dialogs.index(dialogs[1]) == 1 and dialogs.count(dialogs[0]) == 1
    assert isinstance(dialogs, collections.abc.Sequence)
    assert [d.dialog_id for d in reversed(dialogs)] == [3, 2]
    paragraphs = lesson.reading_articles[0].paragraphs
    assert [len(p) for p in paragraphs] == [0, 1]
    assert paragraphs[1][0].english == "The sky is blue."
    with pytest.raises(IndexError):
        dialogs[2]
    with pytest.raises(IndexError):
        dialogs[-3]
    with pytest.raises(TypeError):
        dialogs["0"]
    assert "lessons=2" in repr(book) and "book_id=42" in repr(book)
    assert "sentence_id=11" in repr(lesson.key_sentences[0])
    assert repr(lesson.key_sentences).startswith("<SentenceList of 1 [")


def test_texts_keep_lone_surrogates_and_the_image_is_read_only(small):
    book = mybook.load(small.plain)
    line = book.lessons[0].dialogs[0].sentences
    assert line[0].chinese == "\ud800A"
    assert line[1].role == "\udc00"
    assert line[1].english == "Blue 😀"
    assert book.book_name == "Small"  # up to the NUL; the tail stays in the record
    image = book.image
    assert image.readonly and image.format == "B" and len(image) == small.plain.stat().st_size
    with pytest.raises(TypeError):
        image[0] = 1


def test_references_move_and_outside_the_image_read_as_empty(small):
    book = mybook.load(small.plain)
    sentence = book.lessons[0].key_sentences[0]
    sentence.english_ref.offset = len(book.image) + 10
    assert sentence.english == ""
    sentence.english_ref = (sentence.chinese_ref.offset, 7)
    assert tuple(sentence.english_ref) == (sentence.chinese_ref.offset, 7)
    assert sentence.english == sentence.chinese == "红色。"


def test_docstrings_on_every_public_name():
    names = [n for n in dir(mybook) if not n.startswith("_")]
    for name in names:
        value = getattr(mybook, name)
        assert value.__doc__, name
        if isinstance(value, type):
            for attr, member in vars(value).items():
                if not attr.startswith("_") and callable(member) or isinstance(member, property):
                    assert member.__doc__, f"{name}.{attr}"


def test_the_stub_is_current(tmp_path):
    """The stub in the source tree is what make_stub.py writes from this module."""
    import subprocess
    import sys
    source = pathlib.Path(__file__).parents[2] / "bindings" / "python"
    fresh = tmp_path / "mybook.pyi"
    module_dir = pathlib.Path(mybook.__file__).parent
    subprocess.run([sys.executable, source / "make_stub.py", module_dir, fresh], check=True)
    assert fresh.read_text() == (source / "mybook.pyi").read_text(), \
        "run bindings/python/make_stub.py to bring mybook.pyi up to date"
