// The second reader held against the first: compiles format/mybook.ksy to
// JavaScript, reads each book with it and compares every field, title and
// string with `booktool export` (and the record region's size with
// `booktool info`) of the same book. Run by scripts/format-check.sh.
//
//   node check_books.js --booktool PATH --work DIR [--seed N] [--random N]
//                       [--label NAME] BOOK_OR_DIR... [--label NAME] ...
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const yaml = require('js-yaml');
const compiler = require('kaitai-struct-compiler');
const KaitaiStream = require('kaitai-struct/KaitaiStream');

const KSY_PATH = path.join(__dirname, 'mybook.ksy');
const MAX_DIFFS_SHOWN = 8;

// ---- Arguments ----

function parseArgs(argv) {
  const args = { booktool: null, work: null, seed: null, random: 0, groups: [] };
  let label = 'given';
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--booktool') args.booktool = value();
    else if (a === '--work') args.work = value();
    else if (a === '--seed') args.seed = Number(value());
    else if (a === '--random') args.random = Number(value());
    else if (a === '--label') label = value();
    else args.groups.push({ label, path: a });
  }
  if (!args.booktool || !args.work) throw new Error('--booktool and --work are required');
  if (args.seed === null) args.seed = Date.now() % 0x100000000;
  return args;
}

// Every regular file under `p`, sorted; `p` itself when it is a file.
function filesUnder(p) {
  const st = fs.statSync(p);
  if (!st.isDirectory()) return [p];
  return fs.readdirSync(p).sort().flatMap((name) => filesUnder(path.join(p, name)));
}

// ---- The second reader ----

async function compileReader(ksy) {
  const files = await compiler.compile('javascript', ksy, null, false);
  const code = files['Mybook.js'];
  if (!code) throw new Error('the compiler wrote no Mybook.js');
  const module = { exports: {} };
  // The generated module requires the runtime by name; this file's require
  // finds it in format/node_modules.
  new Function('module', 'exports', 'require', code)(module, module.exports, require);
  return module.exports.Mybook;
}

// ---- The first reader ----

function runBooktool(booktool, args) {
  const r = childProcess.spawnSync(booktool, args, { maxBuffer: 1 << 30 });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr.toString('utf8').trim() };
}

function regionSizeFromInfo(text) {
  const m = /Record region size\s*:\s*(\d+) bytes/.exec(text);
  return m ? Number(m[1]) : null;
}

// ---- Comparison ----

// The record types of the .ksy and the JSON export's key for each field:
// key_sentences is KeySentences, aux2 is Aux2.
function jsonKey(id) {
  return id.split('_').map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join('');
}
// The generated JavaScript's property for a field: key_sentences is keySentences.
function jsProperty(id) {
  return id.replace(/_([a-z0-9])/g, (m, c) => c.toUpperCase());
}

function unitsOfJsonText(text) {
  if (typeof text === 'string') {
    const units = [];
    for (let i = 0; i < text.length; ++i) units.push(text.charCodeAt(i));
    return units;
  }
  if (Array.isArray(text)) return text.slice();
  return null;
}

function unitsOfImageString(s) {
  if (s === null || s === undefined) return [];
  const units = s.units.map((u) => u.value);
  if (units.length > 0 && units[units.length - 1] === 0) units.pop();
  return units;
}

// A title's 100 units from its JSON form: its text, or {Text, Tail} with
// the units behind the terminator.
function unitsOfJsonTitle(title) {
  let units;
  if (title !== null && typeof title === 'object' && !Array.isArray(title)) {
    const text = unitsOfJsonText(title.Text);
    if (text === null || !Array.isArray(title.Tail)) return null;
    units = text.concat([0], title.Tail);
  } else {
    units = unitsOfJsonText(title);
    if (units === null) return null;
  }
  while (units.length < 100) units.push(0);
  return units;
}

function hexOfBytes(bytes) {
  let hex = '';
  for (let i = bytes.length - 1; i >= 0; --i) hex += bytes[i].toString(16).padStart(2, '0');
  return '0x' + hex;
}

function show(v) {
  const s = JSON.stringify(v);
  return s.length > 120 ? s.slice(0, 117) + '...' : s;
}

class Comparer {
  constructor(ksy) {
    this.ksy = ksy;
    this.diffs = [];
  }

  diff(where, message) {
    this.diffs.push(`${where}: ${message}`);
  }

  recordType(name) {
    return name === 'mybook' ? this.ksy : this.ksy.types[name];
  }

  // A record of the .ksy type `typeName` against its JSON object.
  record(typeName, obj, json, where) {
    if (json === null || typeof json !== 'object' || Array.isArray(json)) {
      return this.diff(where, `the export has ${show(json)} where the .ksy reads a ${typeName}`);
    }
    const left = new Set(Object.keys(json));
    for (const field of this.recordType(typeName).seq) {
      if (field.id.endsWith('_count')) continue;  // checked as its list's length
      const key = jsonKey(field.id);
      const at = where ? `${where}.${key}` : key;
      if (!left.delete(key)) {
        this.diff(at, `the .ksy reads ${field.id}, the export has no ${key}`);
        continue;
      }
      this.field(field, obj[jsProperty(field.id)], json[key], at);
    }
    for (const key of left) this.diff(where || 'the book', `the export has ${key}, the .ksy has no such field`);
  }

  field(field, value, json, where) {
    if (field.repeat) {
      if (!Array.isArray(json)) return this.diff(where, `the export has ${show(json)}, not a list`);
      if (json.length !== value.length) {
        return this.diff(where, `${value.length} elements in the .ksy, ${json.length} in the export`);
      }
      value.forEach((element, i) => this.element(field.type, element, json[i], `${where}[${i}]`));
      return;
    }
    if (field.size === 8) {  // aux2: the bytes of a 64-bit number
      const hex = hexOfBytes(value);
      if (typeof json !== 'string' || json.toLowerCase() !== hex) {
        this.diff(where, `${hex} in the .ksy, ${show(json)} in the export`);
      }
      return;
    }
    if (/^[su][1248]$/.test(field.type)) {
      // The export gives a role as the text of its unit where a text holds it.
      const number = field.id === 'role' && typeof json === 'string' && json.length === 1
        ? json.charCodeAt(0) : json;
      if (number !== value) this.diff(where, `${value} in the .ksy, ${show(json)} in the export`);
      return;
    }
    switch (field.type) {
      case 'title': {
        const units = unitsOfJsonTitle(json);
        if (units === null || units.length !== 100 || units.some((u, i) => u !== value.units[i])) {
          this.diff(where, `units ${show(value.units)} in the .ksy, ${show(json)} in the export`);
        }
        return;
      }
      case 'string_ref':
        return this.stringRef(value, json, where);
      default:
        if (!this.recordType(field.type)) return this.diff(where, `the .ksy's type ${field.type} is not compared`);
        return this.record(field.type, value, json, where);
    }
  }

  element(typeName, value, json, where) {
    if (typeName === 'paragraph') {  // a list of sentences in the export
      return this.field({ repeat: 'expr', type: 'sentence' }, value.sentences, json, where);
    }
    this.record(typeName, value, json, where);
  }

  stringRef(ref, json, where) {
    if (json === null || typeof json !== 'object' || Array.isArray(json)) {
      return this.diff(where, `the export has ${show(json)}, not a reference`);
    }
    const keys = Object.keys(json).sort().join(',');
    if (keys !== 'Extra,Offset,Text') this.diff(where, `the export's keys are ${keys}`);
    if (json.Offset !== ref.offset) this.diff(`${where}.Offset`, `${ref.offset} in the .ksy, ${show(json.Offset)} in the export`);
    if (json.Extra !== ref.extra) this.diff(`${where}.Extra`, `${ref.extra} in the .ksy, ${show(json.Extra)} in the export`);
    const mine = unitsOfImageString(ref.text);
    const theirs = unitsOfJsonText(json.Text);
    if (theirs === null || theirs.length !== mine.length || theirs.some((u, i) => u !== mine[i])) {
      this.diff(`${where}.Text`, `units ${show(mine)} in the .ksy, ${show(json.Text)} in the export`);
    }
  }
}

// ---- Random books ----

// mulberry32: a small seeded generator, so that a seed gives the same books
// on every machine.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (lo, hi) => lo + Math.floor(next() * (hi - lo + 1));
  return { next, int, pick: (list) => list[int(0, list.length - 1)] };
}

function randomUnits(g, maxUnits) {
  const n = g.int(0, maxUnits);
  const units = [];
  while (units.length < n) {
    const kind = g.int(0, 9);
    if (kind < 4) units.push(g.int(0x20, 0x7e));
    else if (kind < 6) units.push(g.int(0x4e00, 0x9fff));
    else if (kind === 6) units.push(g.int(1, 0x1f));
    else if (kind === 7) units.push(g.int(0xd800, 0xdbff), g.int(0xdc00, 0xdfff));
    else if (kind === 8) units.push(g.int(0xd800, 0xdfff));  // a lone surrogate, now and then
    else units.push(g.int(1, 0xffff));
  }
  return units.slice(0, Math.max(n, 0));
}

// Units as the JSON import takes them: a string when they are valid UTF-16,
// else the array of units.
function jsonText(units) {
  for (let i = 0; i < units.length; ++i) {
    const u = units[i];
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < units.length &&
        units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
      ++i;
    } else if (u >= 0xd800 && u <= 0xdfff) {
      return units;
    }
  }
  return String.fromCharCode(...units);
}

function randomInt32(g) {
  return g.pick([0, -1, 1, 0x7fffffff, -0x80000000, g.int(-0x80000000, 0x7fffffff), g.int(0, 1000)]);
}

function randomTitle(g) {
  const kind = g.int(0, 5);
  if (kind === 0) return jsonText(randomUnits(g, 100).slice(0, 100));
  if (kind === 1) {  // all 100 units, no terminator
    const units = randomUnits(g, 0);
    while (units.length < 100) units.push(g.int(0x41, 0x5a));
    return String.fromCharCode(...units);
  }
  if (kind === 2) {  // units behind the terminator
    const text = randomUnits(g, 40).slice(0, 40);
    const tail = [];
    for (let i = g.int(1, 99 - text.length); i > 0; --i) tail.push(g.int(0, 0xffff));
    return { Text: jsonText(text), Tail: tail };
  }
  return jsonText(randomUnits(g, 20).slice(0, 20));
}

function randomRef(g) {
  const text = jsonText(randomUnits(g, g.pick([0, 3, 12, 60])));
  if (g.int(0, 2) === 0) return text;  // bare text, no offset
  const ref = { Text: text };
  if (g.int(0, 1)) ref.Offset = g.int(0, 4000);  // a wish; build places it where it can
  if (g.int(0, 1)) ref.Extra = g.int(0, 0xffffffff);
  return ref;
}

function randomSentence(g) {
  return {
    SentenceId: randomInt32(g),
    Interval: randomInt32(g),
    Role: g.int(0, 3) === 0 ? g.int(0, 0xffff) : g.pick(['A', 'B', 'C']),
    English: randomRef(g),
    PartEnglish: randomRef(g),
    Chinese: randomRef(g),
    AsrBnf: randomRef(g),
    WaveFileName: randomRef(g),
    Reserve1: randomInt32(g),
    Reserve2: randomInt32(g),
    Reserve3: randomInt32(g),
    Reserve4: randomInt32(g),
  };
}

function randomList(g, max, make) {
  const list = [];
  for (let i = g.int(0, max); i > 0; --i) list.push(make());
  return list;
}

function randomBook(g) {
  const sentences = () => randomList(g, 3, () => randomSentence(g));
  return {
    BookId: randomInt32(g),
    BookName: randomTitle(g),
    Grade: randomInt32(g),
    Reserve1: randomInt32(g),
    Reserve2: randomInt32(g),
    Reserve3: randomInt32(g),
    Reserve4: randomInt32(g),
    Lessons: randomList(g, 4, () => ({
      LessonId: randomInt32(g),
      LessonEn: randomTitle(g),
      LessonCn: randomTitle(g),
      Aux1: randomInt32(g),
      Aux2: '0x' + [0, 1, 2, 3].map(() => g.int(0, 0xffff).toString(16).padStart(4, '0')).join(''),
      Reserve1: randomInt32(g),
      Reserve2: randomInt32(g),
      Reserve3: randomInt32(g),
      Reserve4: randomInt32(g),
      KeySentences: sentences(),
      Dialogs: randomList(g, 3, () => ({ DialogId: randomInt32(g), Sentences: sentences() })),
      FreeDialog: sentences(),
      ReadingArticles: randomList(g, 2, () => ({
        ReadingArticleId: randomInt32(g),
        ReadingTitleEn: randomTitle(g),
        Paragraphs: randomList(g, 3, sentences),
      })),
    })),
  };
}

// `count` books built by booktool from random documents; every fourth is
// also written cut short at a random length and with random bytes behind
// it, which moves every string's end that had none.
function writeRandomBooks(booktool, dir, seed, count) {
  fs.mkdirSync(dir, { recursive: true });
  const g = generator(seed);
  const books = [];
  for (let i = 0; i < count; ++i) {
    const json = path.join(dir, `random-${i}.json`);
    const book = path.join(dir, `random-${i}.dat`);
    fs.writeFileSync(json, JSON.stringify(randomBook(g)));
    const r = runBooktool(booktool, ['build', json, '-o', book]);
    if (r.status !== 0) throw new Error(`booktool build ${json} failed: ${r.stderr}`);
    books.push(book);
    if (i % 4 === 3) {
      const bytes = fs.readFileSync(book);
      const cut = path.join(dir, `random-${i}-cut.dat`);
      fs.writeFileSync(cut, bytes.subarray(0, g.int(0, bytes.length - 1)));
      const grown = path.join(dir, `random-${i}-grown.dat`);
      const tail = Buffer.alloc(g.int(1, 9));
      for (let k = 0; k < tail.length; ++k) tail[k] = g.int(1, 255);
      fs.writeFileSync(grown, Buffer.concat([bytes, tail]));
      books.push(cut, grown);
    }
  }
  return books;
}

// ---- One book ----

function checkBook(Mybook, ksy, booktool, work, file) {
  const exported = path.join(work, 'export.json');
  const lib = runBooktool(booktool, ['export', file, '-o', exported]);
  const bytes = fs.readFileSync(file);
  let parsed = null;
  let ksyError = null;
  const stream = new KaitaiStream(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
  try {
    parsed = new Mybook(stream);
  } catch (e) {
    ksyError = `${e.name || 'error'} at byte 0x${stream.pos.toString(16).toUpperCase()}: ${e.message}`;
  }
  if (lib.status !== 0) {
    const libMessage = lib.stderr.split('\n')[0];
    if (lib.status !== 1) return { diffs: [`booktool export exited ${lib.status}: ${libMessage}`] };
    if (parsed) return { diffs: [`the library refuses it (${libMessage}), the .ksy reads it`] };
    return { refused: `library: ${libMessage} | .ksy: ${ksyError}` };
  }
  if (!parsed) return { diffs: [`the library loads it, the .ksy refuses it: ${ksyError}`] };

  const comparer = new Comparer(ksy);
  const regionEnd = parsed.poolStart;  // read before any string moves the stream
  try {
    comparer.record('mybook', parsed, JSON.parse(fs.readFileSync(exported, 'utf8')), '');
  } catch (e) {
    comparer.diff('the book', `the .ksy reader failed: ${e.message}`);
  }
  const info = runBooktool(booktool, ['info', file]);
  const region = regionSizeFromInfo(info.stdout.toString('utf8'));
  if (region !== regionEnd) {
    comparer.diff('the record region', `${regionEnd} bytes in the .ksy, ${region} in booktool info`);
  }
  return { diffs: comparer.diffs };
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  fs.mkdirSync(args.work, { recursive: true });
  const ksy = yaml.load(fs.readFileSync(KSY_PATH, 'utf8'));
  const Mybook = await compileReader(ksy);

  const books = [];
  for (const group of args.groups) {
    for (const file of filesUnder(group.path)) books.push({ label: group.label, file });
  }
  if (args.random > 0) {
    console.log(`random books: seed ${args.seed} (again: MYBOOK_FORMAT_SEED=${args.seed})`);
    for (const file of writeRandomBooks(args.booktool, path.join(args.work, 'random'), args.seed, args.random)) {
      books.push({ label: 'random', file });
    }
  }

  const tally = {};
  let failed = 0;
  const refused = [];
  for (const { label, file } of books) {
    const t = (tally[label] = tally[label] || { read: 0, refused: 0, differ: 0 });
    const result = checkBook(Mybook, ksy, args.booktool, args.work, file);
    if (result.refused) {
      ++t.refused;
      refused.push(`  ${file}\n      ${result.refused}`);
    } else if (result.diffs.length > 0) {
      ++t.differ;
      ++failed;
      console.log(`DIFFERENT ${file}: ${result.diffs.length} difference(s)`);
      for (const d of result.diffs.slice(0, MAX_DIFFS_SHOWN)) console.log(`    ${d}`);
    } else {
      ++t.read;
    }
  }
  if (refused.length > 0) {
    console.log('books the library refuses, and what the .ksy reader does with them:');
    for (const line of refused) console.log(line);
  }
  for (const [label, t] of Object.entries(tally)) {
    console.log(`${label}: ${t.read} read alike, ${t.refused} refused by both, ${t.differ} different`);
  }
  if (failed > 0) {
    console.log(`FAILED: the two readers differ on ${failed} book(s)`);
    process.exit(1);
  }
  console.log(`the two readers agree on all ${books.length} books`);
}

main().catch((e) => {
  console.error(`check_books: ${e.stack || e}`);
  process.exit(2);
});
