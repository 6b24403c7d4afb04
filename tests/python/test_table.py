"""export_table and apply_table: each format round-trips a book unchanged,
an edited file sets exactly that edit, and a file that does not fit is
refused with its place and changes nothing."""
import pytest

import mybook


FORMATS = ["texts.csv", "texts.xlsx", "book.xlf", "book.po"]


@pytest.mark.parametrize("name", FORMATS)
def test_unedited_file_gives_the_same_book(small, tmp_path, name):
    book = mybook.load(small.plain)
    path = tmp_path / name
    book.export_table(path)
    before = book.to_dict()
    book.apply_table(str(path))
    assert book.to_dict() == before


def test_an_edit_comes_back_in_a_new_book(small, tmp_path):
    book = mybook.load(small.plain)
    chinese = book.lessons[0].key_sentences[0].chinese
    path = tmp_path / "book.po"
    book.export_table(path)
    text = path.read_text(encoding="utf-8")
    path.write_text(text.replace(f'msgstr "{chinese}"', 'msgstr "新的"', 1), encoding="utf-8")
    book.apply_table(path)
    assert book.lessons[0].key_sentences[0].chinese == "新的"


def test_a_file_of_another_book_is_refused_with_its_place(small, tmp_path):
    book = mybook.load(small.plain)
    other = mybook.build({"BookId": 1, "BookName": "x", "Lessons": []})
    path = tmp_path / "t.xlf"
    book.export_table(path)
    before = other.to_dict()
    with pytest.raises(mybook.BookError, match=r"t\.xlf: line \d+, column \d+: .*past the book"):
        other.apply_table(path)
    assert other.to_dict() == before
    # A text a book cannot hold, after one it can: neither is taken.
    text = path.read_text(encoding="utf-8")
    first, second = [u for u in text.split("<trans-unit")[1:] if "<target>" in u][:2]
    path.write_text(text.replace(first, first.replace("</target>", "x</target>"), 1)
                    .replace(second, second.replace("<target>", "<target>" + "y" * 101), 1),
                    encoding="utf-8")
    before = book.to_dict()
    with pytest.raises(mybook.BookError, match="at most 100"):
        book.apply_table(path)
    assert book.to_dict() == before
    with pytest.raises(ValueError, match="must end in"):
        book.export_table(tmp_path / "t.ods")
