"""Errors: files that cannot be read, damaged books and wrong passwords,
each with its fields, and check() against booktool check --json."""
import errno
import json
import os
import subprocess
import sys

import pytest

import mybook
from conftest import PASSWORD, booktool


def test_files_that_cannot_be_read(tmp_path):
    missing = tmp_path / "missing.dat"
    with pytest.raises(FileNotFoundError) as e:
        mybook.load(missing)
    assert (e.value.errno, e.value.filename) == (errno.ENOENT, str(missing))  # as open() gives it
    with pytest.raises(IsADirectoryError) as e:
        mybook.load(str(tmp_path))
    assert (e.value.errno, e.value.filename) == (errno.EISDIR, str(tmp_path))
    with pytest.raises(FileNotFoundError):
        mybook.check(missing)
    (tmp_path / "file").write_bytes(b"")
    with pytest.raises(NotADirectoryError) as e:
        mybook.Book().save(tmp_path / "file" / "book.dat")
    assert e.value.filename == str(tmp_path / "file" / "book.dat")
    with pytest.raises(IsADirectoryError):
        mybook.Book().dump(tmp_path)
    for bad, error in [(3, TypeError), (None, TypeError), ("a\0b", ValueError), (b"\xff.dat", ValueError),
                       ("", FileNotFoundError)]:
        with pytest.raises(error):
            mybook.load(bad)


def test_an_unreadable_file_is_a_permission_error(small, tmp_path):
    locked = tmp_path / "locked.dat"
    locked.write_bytes(small.plain.read_bytes())
    locked.chmod(0)
    # root reads any file: the load runs as nobody there
    code = ("import mybook, sys\n"
            "try:\n mybook.load(sys.argv[1])\n"
            "except PermissionError as e:\n print(e.errno, e.filename)\n")
    user = "nobody" if os.geteuid() == 0 else None
    try:
        out = subprocess.run([sys.executable, "-c", code, str(locked)], user=user,
                             capture_output=True, text=True, check=True).stdout
    except subprocess.CalledProcessError as e:
        pytest.skip("nobody cannot import the module here: " + e.stderr.splitlines()[-1])
    assert out.split() == [str(errno.EACCES), str(locked)]


def test_damaged_books_carry_the_parsers_place(small, tmp_path):
    image = small.plain.read_bytes()
    report = {}
    for cut in [100, 228, 742 + 58]:
        path = tmp_path / f"cut-{cut}"
        path.write_bytes(image[:cut])
        with pytest.raises(mybook.BookError) as e:
            mybook.load(path)
        tool = json.loads(booktool("check", "--json", path, check=False).stdout)["Faults"][0]
        assert isinstance(e.value, ValueError) and e.value.path == str(path)
        assert (e.value.place, e.value.offset, e.value.needed, e.value.message) == \
            (tool["Place"], tool["Offset"], tool["Needed"], tool["Message"])
        assert str(e.value).startswith(f"{path}: ") and tool["Message"] in str(e.value)
        assert mybook.check(path) == [mybook.Fault(tool["Place"], tool["Message"], tool["Offset"],
                                                   tool["Needed"])]
        report[cut] = e.value
    assert str(report[800]).endswith("; the file may be encrypted: give its password")
    with pytest.raises(mybook.BookError) as e:
        mybook.loads(image[:228])
    assert e.value.path is None and e.value.place == "Lessons[0].LessonId"
    empty = tmp_path / "empty.dat"
    empty.write_bytes(b"")
    with pytest.raises(mybook.BookError, match="the file is empty"):
        mybook.load(empty)


def test_a_wrong_password(small):
    for password in ["wrong", b"", PASSWORD.upper()]:
        with pytest.raises(mybook.WrongPasswordError) as e:
            mybook.load(small.encrypted, password)
        assert isinstance(e.value, mybook.BookError) and e.value.path == str(small.encrypted)
        assert e.value.place is None and e.value.offset is None
    with pytest.raises(mybook.WrongPasswordError):
        mybook.loads(small.encrypted.read_bytes(), "wrong")
    faults = mybook.check(small.encrypted, "wrong")
    assert [str(f) for f in faults] == ["wrong password, or a damaged encrypted book"]
    with pytest.raises(mybook.BookError, match="may be encrypted"):
        mybook.load(small.encrypted)  # no password
    with pytest.raises(TypeError):
        mybook.load(small.encrypted, 1)
    assert mybook.check(small.encrypted, PASSWORD) == []


def test_check_finds_what_booktool_check_finds(samples, tmp_path):
    image = samples["small_book.json"].plain.read_bytes()
    cut_pool = tmp_path / "cut-pool"
    cut_pool.write_bytes(image[:-3])
    for path in [cut_pool] + [s.plain for s in samples.values()]:
        tool = json.loads(booktool("check", "--json", path, check=False).stdout)["Faults"]
        mine = mybook.check(path)
        assert [(f.place, f.message) for f in mine] == [(t["Place"], t["Message"]) for t in tool]
    assert mybook.check(cut_pool), "the last string has lost its NUL"


def test_devices_are_refused_and_a_full_disk_is_enospc(small):
    # Not read to its end (it has none): refused before anything is read.
    with pytest.raises(OSError) as e:
        mybook.load("/dev/zero")
    assert e.value.errno == errno.ENODEV
    if os.access("/dev/full", os.W_OK):
        book = mybook.load(small.plain)
        for write in (book.save, book.dump):
            with pytest.raises(OSError) as e:
                write("/dev/full")
            assert e.value.errno == errno.ENOSPC


def test_the_module_and_booktool_give_the_same_reason(small, tmp_path):
    """One bad file each; the reason is the core's, so the module's text is
    booktool's line with the module's own way to give a password."""
    image = small.plain.read_bytes()
    (tmp_path / "cut").write_bytes(image[:800])
    (tmp_path / "empty").write_bytes(b"")
    (tmp_path / "folder").mkdir()
    cases = [  # file, password, the module's exception
        ("missing", None, FileNotFoundError),
        ("folder", None, OSError),
        ("cut", None, mybook.BookError),
        ("empty", None, mybook.BookError),
        (small.encrypted, None, mybook.BookError),
        (small.encrypted, "wrong", mybook.WrongPasswordError),
    ]
    for name, password, raised in cases:
        path = tmp_path / name
        with pytest.raises(raised) as e:
            mybook.load(path, password=password)
        args = ["info", path] + (["-e"] if password else [])
        line = booktool(*args, check=False, password=password).stderr.decode().strip()
        if isinstance(e.value, mybook.BookError):
            shown = str(e.value).replace(": give its password", ": give -e")
            assert line == f"booktool: {shown}"
        else:
            assert line == f"booktool: cannot open {path}: {os.strerror(e.value.errno)}"
