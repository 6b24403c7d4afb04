// A Node.js host of the C interface (mybook.h) through koffi: prints the
// English of every key sentence of the book named by its one argument, as
// "LESSON.SENTENCE: text". The library is loaded by its runtime name,
// libmybook_c.so.0 (mybook_c.dll on Windows).
// Run: npm install koffi && node list_key_sentences.js BOOK
'use strict';
const koffi = require('koffi');

const lib = koffi.load(process.platform === 'win32' ? 'mybook_c.dll' : 'libmybook_c.so.0');
// Each enum of mybook.h crosses as a 32-bit int.
const MYBOOK_OK = 0;
const MYBOOK_KEY_SENTENCES = 1;
const MYBOOK_SENTENCE_ENGLISH = 0x503;

koffi.opaque('mybook_book');
// koffi passes a JS string as NUL-terminated UTF-8, what paths and
// passwords are; null is NULL. A returned const char* is copied, not freed.
const mybook_open = lib.func(
    'int mybook_open(const char* path, const char* password, _Out_ mybook_book** out)');
const mybook_close = lib.func('void mybook_close(mybook_book* book)');
const mybook_status_name = lib.func('const char* mybook_status_name(int status)');
const mybook_lesson_count = lib.func(
    'int mybook_lesson_count(const mybook_book* book, _Out_ uint32_t* count)');
const mybook_section_count = lib.func(
    'int mybook_section_count(const mybook_book* book, uint32_t lesson, int section, ' +
    '_Out_ uint32_t* count)');
const mybook_string_utf8 = lib.func(
    'int mybook_string_utf8(const mybook_book* book, uint32_t lesson, int section, ' +
    'uint32_t item, uint32_t paragraph, uint32_t sentence, int field, uint8_t* buffer, ' +
    'size_t capacity, _Out_ size_t* needed)');

function check(status) {
  if (status !== MYBOOK_OK) throw new Error(mybook_status_name(status));
}

// A key sentence's English: its length first (a NULL buffer of capacity 0),
// then the text into a buffer that holds it and its NUL.
function english(book, lesson, sentence) {
  const needed = [0];
  check(mybook_string_utf8(book, lesson, MYBOOK_KEY_SENTENCES, 0, 0, sentence,
                           MYBOOK_SENTENCE_ENGLISH, null, 0, needed));
  const buffer = Buffer.alloc(Number(needed[0]) + 1);
  check(mybook_string_utf8(book, lesson, MYBOOK_KEY_SENTENCES, 0, 0, sentence,
                           MYBOOK_SENTENCE_ENGLISH, buffer, buffer.length, needed));
  return buffer.toString('utf8', 0, buffer.length - 1);
}

if (process.argv.length !== 3) {
  console.error('usage: node list_key_sentences.js BOOK');
  process.exit(2);
}
const path = process.argv[2];
const out = [null];
const status = mybook_open(path, null, out);
if (status !== MYBOOK_OK) {
  console.error(`${path}: ${mybook_status_name(status)}`);
  process.exit(1);
}
const book = out[0];
try {
  const lessons = [0];
  check(mybook_lesson_count(book, lessons));
  let text = '';
  for (let l = 0; l < lessons[0]; ++l) {
    const count = [0];
    check(mybook_section_count(book, l, MYBOOK_KEY_SENTENCES, count));
    for (let i = 0; i < count[0]; ++i) text += `${l + 1}.${i + 1}: ${english(book, l, i)}\n`;
  }
  process.stdout.write(text);
} finally {
  mybook_close(book);
}
