"""The steps of translators-check.sh that need Python: the book whose texts
are everything a spreadsheet program changes, an edit made in the files a
spreadsheet program saves (flat ODS, Gnumeric's XML), and an edit made with
Translate Toolkit's storage API.

Usage: edit.py book-json OUT.json
       edit.py xml IN OUT OLD NEW      (the one text cell OLD becomes NEW)
       edit.py gnumeric IN OUT OLD NEW (the same in a gzipped .gnumeric)
       edit.py toolkit IN OUT ID NEW   (the target of unit ID, XLIFF or PO)
"""
import gzip
import json
import sys

# What spreadsheet programs turn into numbers, dates, formulas, booleans,
# and a tab, each the English of one key sentence.
TEXTS = ["007", "1/2", "1e5", "=1+1", "50%", "\u20ac5", "3.14", "true", "a\tb",
         "12345678901234567890", "+cmd|' /C calc'!A0", "-ing", "@SUM(A1)",
         "'Tis", "=HYPERLINK(\"http://example.com\")", "line\r\nbreak", "_x0041_"]


def book_json(out):
    sentences = [{"SentenceId": i + 1, "Interval": 0, "Role": 0,
                  "English": text, "PartEnglish": "", "Chinese": "\u4e2d\u6587 " + text,
                  "AsrBnf": "", "WaveFileName": "k%d.wav" % (i + 1)}
                 for i, text in enumerate(TEXTS)]
    book = {"BookId": 1, "BookName": "Cells", "Grade": 1,
            "Lessons": [{"LessonId": 1, "LessonEn": "Numbers", "LessonCn": "\u6570\u5b57",
                         "KeySentences": sentences, "Dialogs": [], "FreeDialog": [],
                         "ReadingArticles": []}]}
    with open(out, "w", encoding="utf-8") as f:
        json.dump(book, f, ensure_ascii=False)


def replace_once(text, old, new):
    if text.count(old) != 1:
        sys.exit("edit.py: %r stands %d times, not once" % (old, text.count(old)))
    return text.replace(old, new)


def xml(src, dst, old, new, opener=open):
    with opener(src, "rt", encoding="utf-8") as f:
        text = f.read()
    with opener(dst, "wt", encoding="utf-8") as f:
        f.write(replace_once(text, ">%s<" % old, ">%s<" % new))


def toolkit(src, dst, unit_id, new):
    from translate.storage import factory
    store = factory.getobject(src)
    found = [u for u in store.units if u.getid().endswith(unit_id) or
             (u.getcontext() or "") == unit_id]
    if len(found) != 1:
        sys.exit("edit.py: %d units named %s in %s" % (len(found), unit_id, src))
    found[0].target = new
    store.savefile(dst)


if __name__ == "__main__":
    step, args = sys.argv[1], sys.argv[2:]
    if step == "book-json":
        book_json(*args)
    elif step == "xml":
        xml(*args)
    elif step == "gnumeric":
        xml(*args, opener=gzip.open)
    elif step == "toolkit":
        toolkit(*args)
    else:
        sys.exit("edit.py: no step " + step)
