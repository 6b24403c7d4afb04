#!/usr/bin/env python3
"""Holds every hand-kept copy of the record field lists to the lists of
image/record_fields.h, as print_field_list prints them: the C interface's
field codes (include/mybook.h), the tables of docs/format.md, the second
reader (format/mybook.ksy), the random books of format/check_books.js and
the picture (format/layout_svg.py, and docs/format-layout.svg that it
draws). Each disagreement is named by its file, its record and its field.

The check then proves itself: with a field of the header and one of the
sentence renamed in the lists, it must find each file at fault for both.

  field_copies_test.py PRINT_FIELD_LIST SOURCE_DIR
"""
import ast
import copy
import re
import subprocess
import sys
from pathlib import Path

import yaml

RECORDS = ["book", "lesson", "dialog", "article", "sentence", "ref"]


# ---- The lists ---------------------------------------------------------

class Field:
    def __init__(self, name, type_, size, offset):
        self.name, self.type, self.size = name, type_, int(size)
        self.offset = None if offset == "-" else int(offset)

    @property
    def is_list(self):
        return self.type.startswith("list<")

    @property
    def element(self):
        return self.type[5:-1]


def read_lists(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    sizes, fields = {}, {}
    for line in out.splitlines():
        cells = line.split("\t")
        if cells[0] == "record":
            sizes[cells[1]] = int(cells[2])
            fields.setdefault(cells[1], [])
        else:
            fields[cells[1]].append(Field(*cells[2:]))
    return sizes, fields


def snake(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).lower()


def faults_of_order(where, expected, found):
    """Names each field missing, extra or out of place between two lists."""
    faults = []
    for name in expected:
        if name not in found:
            faults.append(f"{where}: no {name}")
    for name in found:
        if name not in expected:
            faults.append(f"{where}: {name} is no field of the list")
    common_e = [n for n in expected if n in found]
    common_f = [n for n in found if n in expected]
    if common_e != common_f:
        faults.append(f"{where}: the order is {', '.join(common_f)}; "
                      f"the list's is {', '.join(common_e)}")
    return faults


# ---- include/mybook.h ----------------------------------------------------

FIRST_CODE = {"book": 0x100, "lesson": 0x200, "dialog": 0x300, "article": 0x400,
              "sentence": 0x500}
TITLE_CODES = 0x80
CODE_WORD = {"book": "BOOK", "lesson": "LESSON", "dialog": "DIALOG",
             "article": "ARTICLE", "sentence": "SENTENCE"}


def code_name(record, field):
    """MYBOOK_<RECORD>_<FIELD>: the field's words, without a leading
    Reading and the record's own name (ReadingTitleEn is ARTICLE_TITLE_EN)."""
    words = snake(field).upper().split("_")
    if words[0] == "READING" and len(words) > 1:
        words = words[1:]
    if words[0] == CODE_WORD[record] and len(words) > 1:
        words = words[1:]
    return "_".join(["MYBOOK", CODE_WORD[record]] + words)


def expected_codes(fields):
    codes = []  # (name, value, what)
    for record, first in FIRST_CODE.items():
        number, title = first, first + TITLE_CODES
        for f in fields[record]:
            name = code_name(record, f.name)
            if f.is_list:
                continue
            if f.type == "title":
                codes.append((name, title, f"{record}.{f.name}"))
                title += 1
            elif f.type == "ref":
                for part in fields["ref"]:
                    suffix = "" if part.offset == 0 else "_" + snake(part.name).upper()
                    codes.append((name + suffix, number, f"{record}.{f.name}.{part.name}"))
                    number += 1
            else:
                codes.append((name, number, f"{record}.{f.name}"))
                number += 1
    return codes


def check_c_header(text, fields):
    where = "include/mybook.h, mybook_field"
    m = re.search(r"typedef MYBOOK_ENUM\(mybook_field\) \{(.*?)\} mybook_field;", text, re.S)
    if not m:
        return [f"{where}: no enum"]
    body = re.sub(r"/\*.*?\*/", "", m.group(1), flags=re.S)
    found, faults = {}, []
    for item in (i.strip() for i in body.split(",")):
        if not item:
            continue
        e = re.fullmatch(r"(MYBOOK_\w+)\s*(?:=\s*(\w+))?", item)
        if not e or not e.group(2):
            faults.append(f"{where}: {item} has no value of its own written out")
            continue
        if e.group(2).startswith("MYBOOK_"):
            continue  # an alias kept for an older name
        found[e.group(1)] = int(e.group(2), 0)
    by_value = {v: n for n, v in found.items()}
    for name, value, what in expected_codes(fields):
        if found.get(name) == value:
            continue
        if name in found:
            faults.append(f"{where}: {name} is 0x{found[name]:X}; {what} is 0x{value:X} "
                          f"by the list's order")
        elif value in by_value:
            faults.append(f"{where}: 0x{value:X} is {by_value[value]}; the list's {what} "
                          f"makes it {name}")
        else:
            faults.append(f"{where}: no {name} = 0x{value:X} for {what}")
    wanted = {name for name, _, _ in expected_codes(fields)}
    values = {value for _, value, _ in expected_codes(fields)}
    for name, value in found.items():
        if name not in wanted and value not in values:
            faults.append(f"{where}: {name} = 0x{value:X} names no field of the list")
    return faults


# ---- docs/format.md -------------------------------------------------------

DOC_SECTIONS = {"The book header": "book", "A lesson": "lesson", "A dialog": "dialog",
                "A reading article": "article", "A paragraph": "paragraph",
                "A sentence": "sentence", "A string reference": "ref"}


def doc_sections(text):
    sections = {}
    for m in re.finditer(r"^### (.+?) \((\d+) bytes[^)]*\)\n(.*?)(?=^#)", text, re.S | re.M):
        record = DOC_SECTIONS.get(m.group(1))
        if record:
            sections[record] = (int(m.group(2)), m.group(3))
    return sections


def table_rows(body):
    rows = []
    for line in body.splitlines():
        if line.startswith("|") and not re.match(r"^\|[-: |]+\|$", line):
            rows.append([c.strip() for c in line.strip().strip("|").split("|")])
    return rows[1:]  # the heading row


def check_format_doc(text, sizes, fields):
    faults = []
    sections = doc_sections(text)
    for record in sizes:
        where = f"docs/format.md, {record}"
        if record not in sections:
            faults.append(f"{where}: no section of its own with its size")
            continue
        size, body = sections[record]
        if size != sizes[record]:
            faults.append(f"{where}: the heading says {size} bytes; the list's are {sizes[record]}")
        if record == "paragraph":
            continue
        rows = table_rows(body)
        shown = []
        for row in rows:
            offset, size_, type_, name = row[:4]
            if name == "(count)":
                continue  # the count of the list in the next row
            shown.append(name)
            f = next((f for f in fields[record] if f.name == name), None)
            if f is None:
                continue
            if f.is_list:
                if not (type_ == f.type or type_ == f"{f.element} × count"):
                    faults.append(f"{where}: {name} is a {type_}; the list's is a {f.type}")
                if offset and f.offset is not None and int(offset) not in (f.offset, f.offset + 4):
                    faults.append(f"{where}: {name} is at {offset}; the list's at {f.offset}")
                continue
            if (offset, size_, type_) != (str(f.offset), str(f.size), f.type):
                faults.append(f"{where}: {name} is {type_} of {size_} bytes at {offset}; "
                              f"the list's is {f.type} of {f.size} at {f.offset}")
        faults += faults_of_order(where, [f.name for f in fields[record]], shown)
    # The least size of one element, behind each count.
    for m in re.finditer(r"(\d+)\s+for\s+an?\s+(sentence|lesson|dialog|article|paragraph)\b", text):
        record = m.group(2)
        if int(m.group(1)) != sizes[record]:
            faults.append(f"docs/format.md, Limits: {' '.join(m.group(0).split())}; the list's {record} is "
                          f"{sizes[record]} bytes")
    m = re.search(r"^## Titles\n\n(.+?) are 100 code units", text, re.S | re.M)
    titles = [f.name for r in RECORDS for f in fields[r] if f.type == "title"]
    if not m:
        faults.append("docs/format.md, Titles: no list of the titles")
    else:
        named = re.findall(r"\w+", m.group(1).replace(" and ", " "))
        faults += faults_of_order("docs/format.md, Titles", titles, named)
    return faults


# ---- format/mybook.ksy ------------------------------------------------------

KSY_TYPES = {"book": None, "lesson": "lesson", "dialog": "dialog",
             "article": "reading_article", "paragraph": "paragraph",
             "sentence": "sentence", "ref": "string_ref"}
KSY_NUMBER = {"i32": "s4", "u32": "u4", "unit": "u2"}


def ksy_entries(field):
    """The seq entries the .ksy gives a field: (id, type or size, the
    count a list repeats by)."""
    key = snake(field.name)
    if field.is_list:
        count = (key[:-1] if key.endswith("s") else key) + "_count"
        return [(count, "u4", None), (key, KSY_TYPES[field.element], count)]
    if field.type == "i64":
        return [(key, "size 8", None)]
    if field.type in ("title", "ref"):
        return [(key, {"title": "title", "ref": "string_ref"}[field.type], None)]
    return [(key, KSY_NUMBER[field.type], None)]


def ksy_kind(type_, repeat):
    return type_ if repeat is None else f"{type_} repeated {repeat} times"


def check_ksy(text, sizes, fields):
    ksy = yaml.safe_load(text)
    faults = []
    for record, type_name in KSY_TYPES.items():
        where = f"format/mybook.ksy, {type_name or 'the root'}"
        described = ksy if type_name is None else ksy["types"].get(type_name)
        if described is None:
            faults.append(f"{where}: no such type for the list's {record}")
            continue
        if type_name is not None:
            m = re.search(r"(\d+) bytes", described.get("doc", ""))
            if not m or int(m.group(1)) != sizes[record]:
                faults.append(f"{where}: its doc gives {m.group(0) if m else 'no size'}; "
                              f"the list's {record} is {sizes[record]} bytes")
        if record == "paragraph":
            continue
        seq = described.get("seq", [])
        read = {e["id"]: (e.get("type") or f"size {e.get('size')}", e.get("repeat-expr"))
                for e in seq}
        wanted = [entry for f in fields[record] for entry in ksy_entries(f)]
        for id_, type_, repeat in wanted:
            if id_ in read and read[id_] != (type_, repeat):
                faults.append(f"{where}: {id_} is {ksy_kind(*read[id_])}; "
                              f"the list makes it {ksy_kind(type_, repeat)}")
        faults += faults_of_order(where, [w[0] for w in wanted], [e["id"] for e in seq])
    return faults


# ---- format/check_books.js ----------------------------------------------------

KEY = re.compile(r"([A-Za-z_]\w*)\s*:")


def object_keys(source):
    """The keys of every object literal in `source`, in order, each list
    under the key whose value holds its object (None for one at the top)."""
    keys = {}
    stack = []  # (bracket, the key that owns a brace's object)
    last_key, before = None, ""
    i = 0
    while i < len(source):
        c = source[i]
        if c in "'\"`":  # a string: skipped whole
            j = i + 1
            while source[j] != c:
                j += 2 if source[j] == "\\" else 1
            i, before = j + 1, c
            continue
        m = KEY.match(source, i)
        if m and before in "{," and stack and stack[-1][0] == "{":
            last_key = m.group(1)
            keys[stack[-1][1]].append(last_key)
            i, before = m.end(), ":"
            continue
        if c == "{":
            stack.append((c, last_key))
            keys.setdefault(last_key, [])
        elif c in "([":
            stack.append((c, None))
        elif c in "})]":
            stack.pop()
        if not c.isspace():
            before = c
        i += 1
    return keys


def js_function(text, name):
    m = re.search(r"^function " + name + r"\(g\) \{\n(.*?)^\}", text, re.S | re.M)
    return m.group(1) if m else None


def check_js(text, fields):
    faults = []
    sentence = js_function(text, "randomSentence")
    book = js_function(text, "randomBook")
    if sentence is None or book is None:
        return ["format/check_books.js: no randomSentence or randomBook"]
    made = {"sentence": object_keys(sentence).get(None, [])}
    book_keys = object_keys(book)
    made["book"] = book_keys.get(None, [])
    for record, owner in (("lesson", "Lessons"), ("dialog", "Dialogs"),
                          ("article", "ReadingArticles")):
        made[record] = book_keys.get(owner, [])
    for record, keys in made.items():
        faults += faults_of_order(f"format/check_books.js, a random {record}",
                                  [f.name for f in fields[record]], keys)
    return faults


# ---- format/layout_svg.py and docs/format-layout.svg ---------------------------

PICTURE_ROWS = {"book header": "book", "lesson": "lesson", "dialog": "dialog",
                "reading article": "article"}
PICTURE_KIND = {"i32": "i32", "u32": "u32", "unit": "unit", "ref": "ref"}


def picture_rows(draw):
    """The boxes of the row drawn under each record's bold title: (label,
    sub) each, in the order of draw()'s statements."""
    rows, record = {}, None
    for stmt in draw.body:
        call = getattr(stmt, "value", None)
        if not isinstance(call, ast.Call) or not isinstance(call.func, ast.Attribute):
            continue
        if call.func.attr == "text" and len(call.args) >= 3 and \
                isinstance(call.args[2], ast.Constant):
            record = PICTURE_ROWS.get(call.args[2].value)
        elif call.func.attr == "row" and record:
            rows[record] = [(ast.literal_eval(box.elts[1]), ast.literal_eval(box.elts[3]))
                            for box in call.args[3].elts]
            record = None
    return rows


def covered(label, names):
    """The fields a box's label stands for: one name, `A-4` for A1 to A4,
    or `A … B` for every field from A to B."""
    m = re.fullmatch(r"(\w+?)(\d)-(\d)", label)
    if m:
        return [f"{m.group(1)}{d}" for d in range(int(m.group(2)), int(m.group(3)) + 1)]
    m = re.fullmatch(r"(\w+) … (\w+)", label)
    if m and m.group(1) in names and m.group(2) in names:
        return names[names.index(m.group(1)):names.index(m.group(2)) + 1]
    return [label]


def check_picture(script, svg, fields):
    faults = []
    where = "format/layout_svg.py"
    draw = next(n for n in ast.parse(script).body
                if isinstance(n, ast.FunctionDef) and n.name == "draw")
    rows = picture_rows(draw)
    for record in PICTURE_ROWS.values():
        names = [f.name for f in fields[record]]
        shown = []
        for label, sub in rows.get(record, []):
            if label.startswith("count"):
                continue  # the count of the list behind it
            if label.startswith("n ") and label[2:].capitalize() in names:
                label = label[2:].capitalize()
            these = covered(label, names)
            shown += these
            first = next((f for f in fields[record] if f.name == these[0]), None)
            at = re.search(r"@(\d+)", sub or "")
            if first and at and first.offset is not None and not first.is_list and \
                    int(at.group(1)) != first.offset:
                faults.append(f"{where}, {record}: {label} is drawn at @{at.group(1)}; "
                              f"the list's {first.name} is at {first.offset}")
            size = re.match(r"(\d+) B\b", sub or "")
            if size:
                total = sum(f.size for f in fields[record] if f.name in these)
                if int(size.group(1)) != total:
                    faults.append(f"{where}, {record}: {label} is drawn as {size.group(0)}; "
                                  f"the list's fields take {total}")
        faults += faults_of_order(f"{where}, {record}", names, shown)
    drawn = None
    for node in ast.walk(draw):
        if isinstance(node, ast.Assign) and any(
                isinstance(t, ast.Name) and t.id == "fields" for t in node.targets):
            drawn = ast.literal_eval(node.value)
    wanted = [(f.size, f.name, PICTURE_KIND[f.type]) for f in fields["sentence"]]
    if drawn is None:
        faults.append(f"{where}, sentence: no fields drawn to scale")
    else:
        for size, name, kind in drawn:
            f = next((f for f in fields["sentence"] if f.name == name), None)
            if f and (size, kind) != (f.size, PICTURE_KIND[f.type]):
                faults.append(f"{where}, sentence: {name} is drawn as {kind} of {size} bytes; "
                              f"the list's is {f.type} of {f.size}")
        faults += faults_of_order(f"{where}, sentence", [w[1] for w in wanted],
                                  [d[1] for d in drawn])
    namespace = {"__name__": "layout_svg", "__file__": "format/layout_svg.py"}
    exec(compile(script, "layout_svg.py", "exec"), namespace)
    if namespace["draw"]() != svg:
        faults.append("docs/format-layout.svg: not what format/layout_svg.py draws; run it")
    return faults


# ---- All of them ------------------------------------------------------------

def check(source, sizes, fields):
    def read(path):
        return (source / path).read_text(encoding="utf-8")
    return (check_c_header(read("include/mybook.h"), fields) +
            check_format_doc(read("docs/format.md"), sizes, fields) +
            check_ksy(read("format/mybook.ksy"), sizes, fields) +
            check_js(read("format/check_books.js"), fields) +
            check_picture(read("format/layout_svg.py"), read("docs/format-layout.svg"), fields))


COPIES = ["include/mybook.h", "docs/format.md", "format/mybook.ksy",
          "format/check_books.js", "format/layout_svg.py"]


def main():
    program, source = sys.argv[1], Path(sys.argv[2])
    sizes, fields = read_lists(program)
    faults = check(source, sizes, fields)
    if faults:
        print("the copies of the field lists disagree with the lists:")
        for f in faults:
            print("  " + f)
        return 1
    # A field of the header and one of the sentence given new names, as a
    # new field in a reserved slot takes its place: every copy must be
    # found at fault for each.
    renamed = copy.deepcopy(fields)
    new_names = {}
    for (record, index), names in {("book", 3): ["Edition", "Volume"],
                                   ("sentence", 9): ["Level", "Speed"]}.items():
        taken = {f.name for f in fields[record]}
        new_names[(record, index)] = next(n for n in names if n not in taken)
        renamed[record][index].name = new_names[(record, index)]
    faults = check(source, sizes, renamed)
    missed = [f"{copy_} for {record}.{new}" for (record, _), new in new_names.items()
              for copy_ in COPIES
              if not any(f.startswith(copy_) and new.lower() in f.lower() for f in faults)]
    if missed:
        print("the check does not see a renamed field in: " + "; ".join(missed))
        return 1
    print(f"every copy of the field lists agrees with them ({len(COPIES)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
