#!/usr/bin/env python3
"""docs/book.schema.json against booktool: every export of the given books
(files, or directories of them; those the library refuses are passed over)
is valid, each document of a table of bad ones is refused by both the
schema and `booktool build`, and each of a table of good ones that export
never writes is taken by both.

  book_schema_test.py SCHEMA BOOKTOOL WORKDIR BOOK_OR_DIR...
"""
import json
import os
import subprocess
import sys

import jsonschema

SENTENCE = {"SentenceId": 1, "English": "Hello"}


def lesson(**fields):
    return {"Lessons": [fields]}


def sentence(**fields):
    return lesson(KeySentences=[dict(SENTENCE, **fields)])


def title(value):
    return {"BookName": value}


# Documents that both the schema and build refuse: each breaks one rule.
BAD = [
    ("the book is an array", []),
    ("the book is a number", 7),
    ("an unknown key in the header", {"BookId": 1, "Colour": "red"}),
    ("an unknown key in a lesson", lesson(Colour="red")),
    ("an unknown key in a sentence", sentence(Colour="red")),
    ("an unknown key in a reference", sentence(English={"Text": "a", "Colour": 1})),
    ("an unknown key in a dialog", lesson(Dialogs=[{"DialogId": 1, "Lines": []}])),
    ("an unknown key in an article", lesson(ReadingArticles=[{"Sentences": []}])),
    ("an unknown key in a title", title({"Text": "a", "Rest": [1]})),
    ("an id above 32 bits", {"BookId": 2147483648}),
    ("an id below 32 bits", {"BookId": -2147483649}),
    ("an id as a string", {"BookId": "7"}),
    ("an id with a fraction", {"BookId": 1.5}),
    ("an id as true", {"BookId": True}),
    ("a grade of null", {"Grade": None}),
    ("a reserved field as an object", sentence(Reserve4={})),
    ("a title of 101 units", title("x" * 101)),
    ("a title of 101 units as an array", title([65] * 101)),
    ("a title holding a NUL", title("a\u0000b")),
    ("a title's text holding a 0 unit", title([65, 0, 66])),
    ("a title's tail unit above 16 bits", title({"Text": "a", "Tail": [65536]})),
    ("a title's tail of 100 units", title({"Text": "", "Tail": [1] * 100})),
    ("a title as a number", title(5)),
    ("Aux2 of 17 hex digits", lesson(Aux2="0x" + "1" * 17)),
    ("Aux2 without 0x", lesson(Aux2="12")),
    ("Aux2 with a fraction", lesson(Aux2=9.5)),
    ("Aux2 above 64 bits", lesson(Aux2=9223372036854775808)),
    ("a role of two units", sentence(Role="AB")),
    ("an empty role", sentence(Role="")),
    ("a role above 16 bits", sentence(Role=65536)),
    ("a negative role", sentence(Role=-1)),
    ("a negative offset", sentence(English={"Offset": -1, "Text": "a"})),
    ("an offset above 32 bits", sentence(English={"Offset": 4294967296, "Text": "a"})),
    ("an Extra as a string", sentence(English={"Extra": "1", "Text": "a"})),
    ("a text as a number", sentence(English={"Text": 5})),
    ("a text holding a NUL", sentence(Chinese="a\u0000b")),
    ("a text's unit of 0", sentence(AsrBnf=[104, 0])),
    ("a text's unit above 16 bits", sentence(AsrBnf=[65536])),
    ("a text with a lone low surrogate", sentence(English="\udfffa")),
    ("a text with a lone high surrogate", sentence(Chinese={"Text": "a\ud800"})),
    ("a text with its surrogates swapped", sentence(English="\ude00\ud83d")),
    ("a title with a lone surrogate", title("\udfff")),
    ("a title's text with a lone surrogate", title({"Text": "\ud800", "Tail": [1]})),
    ("a role of a lone surrogate", sentence(Role="\ud800")),
    ("a reference as a number", sentence(WaveFileName=3)),
    ("the lessons as an object", {"Lessons": {}}),
    ("a lesson as a number", {"Lessons": [1]}),
    ("a sentence as an array", lesson(KeySentences=[[]])),
    ("a dialog's line as a string", lesson(Dialogs=[{"Sentences": ["hello"]}])),
    ("a paragraph as an object", lesson(ReadingArticles=[{"Paragraphs": [SENTENCE]}])),
    ("the free dialog as a string", lesson(FreeDialog="hello")),
]

# Documents that export never writes and that both take.
GOOD = [
    ("an empty document", {}),
    ("bare texts and a role as a string", sentence(Role="A", Chinese="你好")),
    ("texts and a title beyond the BMP", {"BookName": "😀", **sentence(English="a😀b")}),
    ("a reference without an offset", sentence(English={"Text": "a", "Extra": 9})),
    ("a text as code units with a lone surrogate", sentence(English=[0xD800, 65])),
    ("Aux2 as a number and as short hex", {"Lessons": [{"Aux2": -5}, {"Aux2": "0XfF"}]}),
    ("a title of 100 units and one with a tail",
     {"BookName": "y" * 100, "Lessons": [{"LessonEn": {"Text": "a", "Tail": [0, 7]}}]}),
    ("empty lists at every level",
     lesson(Dialogs=[{}], ReadingArticles=[{"Paragraphs": [[]]}], FreeDialog=[])),
]


def book_files(paths):
    for p in paths:
        if os.path.isdir(p):
            for name in sorted(os.listdir(p)):
                yield os.path.join(p, name)
        else:
            yield p


def run(booktool, *args):
    return subprocess.run([booktool, *args], capture_output=True)


def main():
    schema_path, booktool, work = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    os.makedirs(work, exist_ok=True)
    failures = []

    exported = 0
    for book in book_files(sys.argv[4:]):
        r = run(booktool, "export", book)
        if r.returncode != 0:
            continue  # a book the library refuses has no export
        exported += 1
        errors = list(validator.iter_errors(json.loads(r.stdout)))
        for e in errors[:3]:
            failures.append(f"export of {book}: {'/'.join(map(str, e.absolute_path))}: {e.message}")
    if exported == 0:
        failures.append("no book was exported")

    for i, (name, doc, good) in enumerate(
            [(n, d, False) for n, d in BAD] + [(n, d, True) for n, d in GOOD]):
        schema_takes = validator.is_valid(doc)
        source = os.path.join(work, f"doc-{i}.json")
        target = os.path.join(work, f"doc-{i}.dat")
        # UTF-8 where it can be; a lone surrogate goes as its \u escape.
        try:
            text = json.dumps(doc, ensure_ascii=False).encode("utf-8")
        except UnicodeEncodeError:
            text = json.dumps(doc).encode("ascii")
        with open(source, "wb") as f:
            f.write(text)
        if os.path.exists(target):
            os.remove(target)
        r = run(booktool, "build", source, "-o", target)
        build_takes = r.returncode == 0
        if schema_takes != good:
            failures.append(f"{name}: the schema {'takes' if schema_takes else 'refuses'} it")
        if build_takes != good:
            failures.append(f"{name}: build {'takes' if build_takes else 'refuses'} it "
                            f"(exit {r.returncode}) {r.stderr.decode(errors='replace').strip()}")
        if not good and r.returncode != 1:
            failures.append(f"{name}: build exits {r.returncode}, not 1 (a problem with a book)")

    print(f"{exported} exports valid; {len(BAD)} bad and {len(GOOD)} good documents checked")
    for failure in failures:
        print("FAIL", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
