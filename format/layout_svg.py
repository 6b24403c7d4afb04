#!/usr/bin/env python3
"""Draws docs/format-layout.svg, the picture of the book image in
docs/format.md: the image's two parts, the records nested in the record
region, the 66-byte sentence to scale and a reference into the pool.

  format/layout_svg.py [--check]   (--check: fail when the file is stale)
"""
import os
import sys
from xml.sax.saxutils import escape

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs",
                   "format-layout.svg")
WIDTH, HEIGHT = 960, 640
FILL = {"region": "#dbe8f6", "list": "#e7f2dc", "pool": "#fbe7c8",
        "fixed": "#f2f2f2", "ref": "#f7d6d6"}


class Picture:
    def __init__(self):
        self.parts = []

    def box(self, x, y, w, h, label, fill, sub=None, size=12):
        self.parts.append(
            f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" '
            f'stroke="#333" stroke-width="1"/>')
        cy = y + h / 2 + (size / 3 if sub is None else -2)
        self.text(x + w / 2, cy, label, size=size)
        if sub is not None:
            self.text(x + w / 2, cy + size + 1, sub, size=size - 2, color="#555")

    def text(self, x, y, s, size=12, anchor="middle", color="#000", weight="normal"):
        self.parts.append(
            f'<text x="{x}" y="{y:.1f}" font-size="{size}" text-anchor="{anchor}" '
            f'fill="{color}" font-weight="{weight}">{escape(s)}</text>')

    def line(self, x1, y1, x2, y2, dash=False, arrow=False):
        extra = ' stroke-dasharray="4 3"' if dash else ""
        extra += ' marker-end="url(#arrow)"' if arrow else ""
        self.parts.append(f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" '
                          f'stroke="#333" stroke-width="1"{extra}/>')

    def path(self, d, arrow=True):
        end = ' marker-end="url(#arrow)"' if arrow else ""
        self.parts.append(f'<path d="{d}" fill="none" stroke="#b03030" '
                          f'stroke-width="1.5"{end}/>')

    def brace(self, x1, x2, y, label):
        """A bracket over [x1, x2] at height y, with its label above."""
        self.line(x1, y, x1, y + 6)
        self.line(x2, y, x2, y + 6)
        self.line(x1, y, x2, y)
        self.text((x1 + x2) / 2, y - 5, label, size=12, weight="bold")

    def row(self, x, y, h, cells):
        """Boxes side by side: (width, label, fill, sub). Returns their x's."""
        xs = []
        for w, label, fill, sub in cells:
            self.box(x, y, w, h, label, fill, sub)
            xs.append(x)
            x += w
        xs.append(x)
        return xs

    def svg(self):
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" '
                f'height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}" '
                f'font-family="DejaVu Sans, Arial, sans-serif">\n'
                '<!-- Made by format/layout_svg.py; edit that, not this. -->\n'
                '<defs><marker id="arrow" viewBox="0 0 10 10" refX="9" refY="5" '
                'markerWidth="7" markerHeight="7" orient="auto-start-reverse">'
                '<path d="M0,0 L10,5 L0,10 z" fill="#333"/></marker></defs>\n'
                f'<rect width="{WIDTH}" height="{HEIGHT}" fill="#fff"/>\n')
        return head + "\n".join(self.parts) + "\n</svg>\n"


def draw():
    p = Picture()
    left = 20
    p.text(left, 22, "A book image: all numbers little-endian, no padding, "
           "no magic number, no checksum", size=14, anchor="start", weight="bold")

    # The image: record region, then pool.
    y = 60
    xs = p.row(left, y, 40, [
        (150, "book header", FILL["region"], "228 B, lesson count last"),
        (160, "lesson 1", FILL["region"], "448 B + its sections"),
        (90, "lesson 2", FILL["region"], None),
        (60, "…", FILL["region"], None),
        (440, "string pool", FILL["pool"], "NUL-terminated UTF-16LE strings, to the end"),
    ])
    p.brace(xs[0], xs[4], y - 12, "record region (from byte 0)")
    p.brace(xs[4], xs[5], y - 12, "string pool (every byte behind the records)")
    pool_x, pool_end = xs[4], xs[5]

    # The header to scale of its fields.
    y = 140
    p.text(left, y - 8, "book header", size=12, anchor="start", weight="bold")
    p.row(left, y, 34, [
        (50, "BookId", FILL["fixed"], "i32 @0"),
        (290, "BookName", FILL["fixed"], "100 units @4"),
        (60, "Grade", FILL["fixed"], "i32 @204"),
        (170, "Reserve1-4", FILL["fixed"], "4 × i32 @208"),
        (90, "count n", FILL["list"], "u32 @224"),
        (200, "n lessons", FILL["region"], "@228"),
    ])

    # A lesson.
    y = 210
    p.text(left, y - 8, "lesson", size=12, anchor="start", weight="bold")
    p.row(left, y, 34, [
        (330, "LessonId … Reserve4", FILL["fixed"],
         "432 B: i32, 2 titles, Aux1 i32, Aux2 i64, 4 × i32"),
        (150, "KeySentences", FILL["list"], "count + 66 B each"),
        (140, "Dialogs", FILL["list"], "count + dialogs"),
        (140, "FreeDialog", FILL["list"], "count + 66 B each"),
        (150, "ReadingArticles", FILL["list"], "count + articles"),
    ])

    # Dialog, article, paragraph.
    y = 280
    p.text(left, y - 8, "dialog", size=12, anchor="start", weight="bold")
    p.row(left, y, 34, [
        (90, "DialogId", FILL["fixed"], "i32"),
        (160, "Sentences", FILL["list"], "count + 66 B each"),
    ])
    x = 310
    p.text(x, y - 8, "reading article", size=12, anchor="start", weight="bold")
    p.row(x, y, 34, [
        (120, "ReadingArticleId", FILL["fixed"], "i32"),
        (150, "ReadingTitleEn", FILL["fixed"], "100 units"),
        (130, "Paragraphs", FILL["list"], "count + paragraphs"),
    ])
    x = 740
    p.text(x, y - 8, "paragraph", size=12, anchor="start", weight="bold")
    p.row(x, y, 34, [(200, "sentences", FILL["list"], "count + 66 B each")])

    # The sentence, 13 px a byte.
    y = 380
    scale = 13
    p.text(left, y - 22, "sentence: 66 bytes, to scale (offsets in bytes)",
           size=12, anchor="start", weight="bold")
    fields = [(4, "SentenceId", "i32"), (4, "Interval", "i32"), (2, "Role", "unit"),
              (8, "English", "ref"), (8, "PartEnglish", "ref"), (8, "Chinese", "ref"),
              (8, "AsrBnf", "ref"), (8, "WaveFileName", "ref"),
              (4, "Reserve1", "i32"), (4, "Reserve2", "i32"),
              (4, "Reserve3", "i32"), (4, "Reserve4", "i32")]
    x = left
    at = 0
    english_x = None
    for size, name, kind in fields:
        w = size * scale
        fill = FILL["ref"] if kind == "ref" else FILL["fixed"]
        label = name if size >= 4 else name[:4]
        p.box(x, y, w, 40, label, fill, kind, size=11 if size >= 8 else 9)
        p.text(x, y - 6, str(at), size=10, color="#555")
        if name == "English":
            english_x = x
        x += w
        at += size
    p.text(x, y - 6, str(at), size=10, color="#555")

    # A reference: Offset and Extra, and where Offset points.
    y2 = 480
    p.text(left, y2 - 8, "string reference (8 bytes)", size=12, anchor="start",
           weight="bold")
    p.row(left, y2, 34, [(4 * scale * 2, "Offset", FILL["ref"], "u32 @0"),
                         (4 * scale * 2, "Extra", FILL["ref"], "u32 @4")])
    p.line(english_x + 4 * scale, y + 40, left + 4 * scale, y2, dash=True)
    p.line(english_x + 8 * scale, y + 40, left + 16 * scale, y2, dash=True)

    # Offset counts from the image's first byte, into the pool (or anywhere).
    p.path(f"M {left + 4 * scale} {y2 + 34} C {left + 4 * scale} {y2 + 120}, "
           f"{pool_x + 150} {y2 + 120}, {pool_x + 150} 100")
    p.text(pool_x + 160, 125, "Offset: bytes from image byte 0", size=11,
           anchor="start", color="#b03030")
    p.text(left + 130, y2 + 70,
           "Text: units from Offset up to the first 0 unit; an offset past the "
           "end is the empty string;", size=11, anchor="start")
    p.text(left + 130, y2 + 86,
           "a string without a 0 unit ends at the image's end (a last odd byte "
           "is a unit with high byte 0).", size=11, anchor="start")
    p.text(left + 130, y2 + 102,
           "Offsets may be odd and may point into the record region; references "
           "may share strings.", size=11, anchor="start")
    p.text(left, HEIGHT - 14,
           "A list is a u32 count, then its elements; a title is 100 UTF-16 code "
           "units (200 bytes), ending at its first 0 unit or after all 100.",
           size=11, anchor="start", color="#555")
    return p.svg()


def main():
    svg = draw()
    if sys.argv[1:] == ["--check"]:
        with open(OUT, encoding="utf-8") as f:
            if f.read() != svg:
                sys.exit(f"{OUT} is not what format/layout_svg.py draws: run it")
        return
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(svg)


if __name__ == "__main__":
    main()
