# The plain book image in Kaitai Struct: the record region field by field,
# and every string reference resolved into the string pool. docs/format.md
# describes the same bytes in prose; scripts/format-check.sh holds this
# description against the library's reader.
meta:
  id: mybook
  title: mybook course book image (plain form)
  file-extension: dat
  endian: le
doc: |
  A book image is a record region followed by a string pool, with no
  header of its own, no magic number and no checksum. The record region is
  the book header, then the lessons, each followed by its four sections; a
  list is a 32-bit count followed by that many elements. Everything behind
  the record region is the string pool: NUL-terminated UTF-16LE strings
  that the sentence records point into by byte offset from the image's
  first byte. All integers are little-endian; signed ones are two's
  complement. An image whose records run past its end is refused whole.
  The encrypted form of a book file is DES-CBC of this image (see
  docs/format.md); this description reads the plain image only.
doc-ref: docs/format.md
seq:
  - id: book_id
    type: s4
    doc: Identifier of the book.
  - id: book_name
    type: title
    doc: The name of the book.
  - id: grade
    type: s4
    doc: The grade, as stored in the file; no meaning to the library.
  - id: reserve1
    type: s4
    doc: Reserved; carried unchanged.
  - id: reserve2
    type: s4
    doc: Reserved; carried unchanged.
  - id: reserve3
    type: s4
    doc: Reserved; carried unchanged.
  - id: reserve4
    type: s4
    doc: Reserved; carried unchanged.
  - id: lesson_count
    type: u4
    doc: The number of lessons that follow.
  - id: lessons
    type: lesson
    repeat: expr
    repeat-expr: lesson_count
    doc: The lessons in file order.
instances:
  pool_start:
    value: _io.pos
    doc: |
      Where the string pool starts: the first byte behind the record
      region (valid once the whole image has been read).
types:
  title:
    doc: |
      A title: 100 UTF-16LE code units (200 bytes) held in the record. Its
      text ends at the first 0 unit, or takes all 100 units when it holds
      none. Units behind the terminator are kept as they are.
    seq:
      - id: units
        type: u2
        repeat: expr
        repeat-expr: 100
        doc: All 100 code units, those behind the terminator included.
  lesson:
    doc: A lesson (448 bytes with its lists empty) and its four sections.
    seq:
      - id: lesson_id
        type: s4
        doc: Identifier of the lesson.
      - id: lesson_en
        type: title
        doc: The English title.
      - id: lesson_cn
        type: title
        doc: The Chinese title.
      - id: aux1
        type: s4
        doc: Carried unchanged; no meaning to the library.
      - id: aux2
        size: 8
        doc: |
          A 64-bit little-endian integer carried unchanged; no meaning to
          the library. Kept as its 8 bytes here, since readers in some
          languages lose bits of a 64-bit number.
      - id: reserve1
        type: s4
        doc: Reserved; carried unchanged.
      - id: reserve2
        type: s4
        doc: Reserved; carried unchanged.
      - id: reserve3
        type: s4
        doc: Reserved; carried unchanged.
      - id: reserve4
        type: s4
        doc: Reserved; carried unchanged.
      - id: key_sentence_count
        type: u4
        doc: The number of key sentences.
      - id: key_sentences
        type: sentence
        repeat: expr
        repeat-expr: key_sentence_count
        doc: Section 1, key sentences.
      - id: dialog_count
        type: u4
        doc: The number of dialogs.
      - id: dialogs
        type: dialog
        repeat: expr
        repeat-expr: dialog_count
        doc: Section 2, dialog practice.
      - id: free_dialog_count
        type: u4
        doc: The number of free-dialog sentences.
      - id: free_dialog
        type: sentence
        repeat: expr
        repeat-expr: free_dialog_count
        doc: Section 3, free dialog.
      - id: reading_article_count
        type: u4
        doc: The number of reading articles.
      - id: reading_articles
        type: reading_article
        repeat: expr
        repeat-expr: reading_article_count
        doc: Section 4, reading comprehension.
  dialog:
    doc: A dialog of the dialog-practice section (8 bytes when empty).
    seq:
      - id: dialog_id
        type: s4
        doc: Identifier of the dialog.
      - id: sentence_count
        type: u4
        doc: The number of lines of the dialog.
      - id: sentences
        type: sentence
        repeat: expr
        repeat-expr: sentence_count
        doc: The lines of the dialog in order; each names its speaker in role.
  reading_article:
    doc: An article of the reading-comprehension section (208 bytes when empty).
    seq:
      - id: reading_article_id
        type: s4
        doc: Identifier of the article.
      - id: reading_title_en
        type: title
        doc: The English title.
      - id: paragraph_count
        type: u4
        doc: The number of paragraphs.
      - id: paragraphs
        type: paragraph
        repeat: expr
        repeat-expr: paragraph_count
        doc: The paragraphs in order.
  paragraph:
    doc: |
      A paragraph: a list of sentences, with no record of its own beyond
      its count (4 bytes when empty).
    seq:
      - id: sentence_count
        type: u4
        doc: The number of sentences of the paragraph.
      - id: sentences
        type: sentence
        repeat: expr
        repeat-expr: sentence_count
        doc: The sentences in order.
  sentence:
    doc: |
      A sentence: 66 bytes, no padding; the fields behind role are
      therefore not 4-byte aligned.
    seq:
      - id: sentence_id
        type: s4
        doc: Identifier of the sentence.
      - id: interval
        type: s4
        doc: Carried unchanged; no meaning to the library.
      - id: role
        type: u2
        doc: The speaker role, one UTF-16 code unit (e.g. A); set in dialog sentences.
      - id: english
        type: string_ref
        doc: The English text.
      - id: part_english
        type: string_ref
        doc: A part of the English text.
      - id: chinese
        type: string_ref
        doc: The Chinese text.
      - id: asr_bnf
        type: string_ref
        doc: The speech-recognition grammar text.
      - id: wave_file_name
        type: string_ref
        doc: The name of the sentence's wave file.
      - id: reserve1
        type: s4
        doc: Reserved; carried unchanged.
      - id: reserve2
        type: s4
        doc: Reserved; carried unchanged.
      - id: reserve3
        type: s4
        doc: Reserved; carried unchanged.
      - id: reserve4
        type: s4
        doc: Reserved; carried unchanged.
  string_ref:
    doc: A reference to a string of the image (8 bytes).
    seq:
      - id: offset
        type: u4
        doc: |
          Bytes from the image's first byte to the string; may be odd, and
          may point anywhere, the record region included.
      - id: extra
        type: u4
        doc: Carried unchanged; the library never interprets it.
    instances:
      text:
        io: _root._io
        pos: offset
        type: image_string
        if: offset < _root._io.size
        doc: |
          The string at offset. An offset at or past the image's end names
          the empty string (and reads nothing here).
  image_string:
    doc: |
      A string of the image: UTF-16LE code units from its offset up to and
      including the first 0 unit. Reading stops at the image's end; a last
      single byte there is the low byte of a final unit whose high byte is
      0.
    seq:
      - id: units
        type: code_unit(_io.size - _io.pos)
        repeat: until
        repeat-until: _.value == 0 or _io.eof
        doc: The units; the last one is the terminating 0 unless the image ended first.
  code_unit:
    doc: One UTF-16LE code unit, or the image's last byte alone.
    params:
      - id: bytes_left
        type: u4
        doc: The bytes of the image from this unit on.
    seq:
      - id: low
        type: u1
        doc: The low byte.
      - id: high
        type: u1
        if: bytes_left >= 2
        doc: The high byte; absent, and taken as 0, where the image ends after the low byte.
    instances:
      value:
        value: 'bytes_left >= 2 ? high.as<u2> << 8 | low : low'
        doc: The code unit.
