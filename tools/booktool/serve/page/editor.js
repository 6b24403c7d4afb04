// The book editor's page. It holds no book of its own: it draws the lesson
// the server sends, sends each edit as it is made, and draws the lesson
// the server answers with. Every text reaches the DOM as text (textContent,
// never markup); escapes the server marks are shown marked. Texts travel to
// the server as arrays of UTF-16 code units, so that nothing a book holds
// (lone surrogates, hidden characters) is changed by the way.
'use strict';

const TITLE_UNITS = 100;
const INT32 = [-2147483648, 2147483647];
const SECTIONS = [
  {n: 1, list: 'KeySentences', title: 'Key sentences', cn: '重点句子', none: 'No key sentences.'},
  {n: 2, list: 'Dialogs', title: 'Dialog practice', cn: '对话练习', none: 'No dialogs.'},
  {n: 3, list: 'FreeDialog', title: 'Free dialog', cn: '自由对话', none: 'No free dialog.'},
  {n: 4, list: 'ReadingArticles', title: 'Reading comprehension', cn: '阅读理解',
   none: 'No articles.'},
];

const page = {
  outline: null,   // the server's outline: header, lessons, schema
  state: null,     // version, dirty, canUndo, canRedo, changedOnDisk
  shown: -1,       // the lesson on the page
  lesson: null,    // its JSON
  findings: [],
  queue: Promise.resolve(),
  pending: 0,
};

const $ = (id) => document.getElementById(id);

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === null || v === undefined || v === false) continue;
    if (k === 'class') e.className = v;
    else if (k === 'text') e.textContent = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

// ---- Texts ---------------------------------------------------------------

// The text a JSON value holds: a string, or {T, S, Bad} where T is a string
// or an array of code units.
function textOf(v) {
  if (typeof v === 'string') return v;
  if (Array.isArray(v.T)) return String.fromCharCode(...v.T);
  return v.T;
}

function unitsOf(s) {
  const units = new Array(s.length);
  for (let i = 0; i < s.length; i++) units[i] = s.charCodeAt(i);
  return units;
}

// The text as the page shows it: its pieces, escapes marked.
function shownText(v) {
  const f = document.createDocumentFragment();
  if (typeof v === 'string') {
    f.append(v);
  } else {
    for (const [escape, text] of v.S) {
      f.append(escape ? el('span', {class: 'esc', text}) : text);
    }
    if (v.Bad) f.append(el('span', {class: 'bad', text: ' (' + v.Bad + ')'}));
  }
  return f;
}

// ---- The server ------------------------------------------------------------

async function call(method, path, body) {
  const options = {method, headers: {}};
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const res = await fetch(path, options);
  let answer = null;
  try {
    answer = await res.json();
  } catch (e) {
    answer = {Error: 'failed', Message: 'the server gave no answer (' + res.status + ')'};
  }
  if (!res.ok) {
    const error = new Error(answer.Message || 'refused');
    error.code = answer.Error;
    error.status = res.status;
    throw error;
  }
  return answer;
}

function setState(state) {
  page.state = state;
  $('undo').disabled = !state.CanUndo;
  $('redo').disabled = !state.CanRedo;
  const status = $('status');
  status.textContent = state.Dirty ? 'Unsaved edits' : 'Saved';
  status.classList.toggle('dirty', state.Dirty);
  document.body.dataset.version = String(state.Version);
}

// Says `text` in the bar: the server's words are lower case without a
// period, as every front end of the core gets them.
function say(text, kind, actions) {
  const sentence = text.charAt(0).toUpperCase() + text.slice(1);
  $('message-text').textContent = /[.!?]$/.test(sentence) ? sentence : sentence + '.';
  const holder = $('message-actions');
  holder.replaceChildren();
  for (const [label, run] of actions || []) {
    holder.append(el('button', {type: 'button', text: label, onclick: () => { hide(); run(); }}));
  }
  const m = $('message');
  m.className = 'message ' + (kind || 'error');
  m.dataset.kind = kind || 'error';
  m.hidden = false;
}

function hide() { $('message').hidden = true; }

// What the page does when the server refuses: a page behind the book is
// told to reload; anything else is said as the server says it.
function refused(error) {
  if (error.code === 'conflict') {
    say(error.message, 'conflict', [['Reload the page', () => location.reload()]]);
  } else if (error.code === 'changed-on-disk') {
    say(error.message, 'conflict', [
      ['Reload from disk', () => reloadFromDisk()],
      ['Save beside it', () => saveCopy()],
    ]);
  } else if (error.code === 'token') {
    say('This page lost its session: open the address that booktool serve printed.');
  } else {
    say(error.message || String(error));
  }
}

// The page's calls run one after another, each once the last has been
// answered, so that each names the version the one before it left.
function run(work) {
  page.pending += 1;
  document.body.classList.add('busy');
  page.queue = page.queue.then(work).catch(refused).finally(() => {
    page.pending -= 1;
    if (page.pending === 0) document.body.classList.remove('busy');
  });
  return page.queue;
}

// Sends one step of edits; draws what the server answers.
function edit(ops) {
  return run(async () => {
    const answer = await call('POST', '/api/edit',
                              {Version: page.state.Version, Ops: ops, Show: page.shown});
    hide();
    if (answer.Outline) drawOutline(answer.Outline);
    setState(answer.State);
    if (answer.Lesson) drawLesson(answer.Lesson);
    if (answer.Sentences) patchSentences(answer.Sentences);
    // The lesson shown was removed: the one now in its place, if any.
    if (answer.Outline && !answer.Lesson && !answer.Sentences) await showLesson(page.shown, true);
  });
}

async function loadOutline() {
  drawOutline(await call('GET', '/api/book'));
}

async function showLesson(index, keepScroll) {
  if (!page.outline || page.outline.Lessons.length === 0) {
    page.shown = -1;
    drawNoLesson();
    return;
  }
  index = Math.max(0, Math.min(index, page.outline.Lessons.length - 1));
  const y = window.scrollY;
  const answer = await call('GET', '/api/lesson/' + index);
  setState(answer.State);
  drawLesson(answer);
  if (keepScroll) window.scrollTo(0, y);
}

function afterHistory(answer) {
  hide();
  drawOutline(answer);
  return showLesson(page.shown, true);
}

const undo = () => run(async () => afterHistory(
    await call('POST', '/api/undo', {Version: page.state.Version})));
const redo = () => run(async () => afterHistory(
    await call('POST', '/api/redo', {Version: page.state.Version})));

function save() {
  return run(async () => {
    const answer = await call('POST', '/api/save', {Version: page.state.Version});
    setState(answer.State);
    say('Saved ' + page.outline.File + '.', 'done');
  });
}

function saveCopy() {
  return run(async () => {
    const answer = await call('POST', '/api/save-copy', {Version: page.state.Version});
    setState(answer.State);
    say('Saved the edits as ' + answer.File + '; ' + page.outline.File +
        ' is as it is on disk.', 'done');
  });
}

function reloadFromDisk() {
  return run(async () => {
    drawOutline(await call('POST', '/api/reload', {}));
    await showLesson(page.shown, true);
    say('Read ' + page.outline.File + ' again from disk.', 'done');
  });
}

// ---- Places ----------------------------------------------------------------

function sentencePlace(lesson, section, item, paragraph, index) {
  return {Kind: 'sentence', Lesson: lesson, Section: section, Item: item, Paragraph: paragraph,
          Index: index};
}

// The JSON export's name of a sentence's place, as lint names it.
function sentencePath(p) {
  const l = 'Lessons[' + p.Lesson + ']';
  switch (p.Section) {
    case 1: return l + '.KeySentences[' + p.Index + ']';
    case 2: return l + '.Dialogs[' + p.Item + '].Sentences[' + p.Index + ']';
    case 3: return l + '.FreeDialog[' + p.Index + ']';
    default:
      return l + '.ReadingArticles[' + p.Item + '].Paragraphs[' + p.Paragraph + '][' +
          p.Index + ']';
  }
}

function withIndex(place, index) { return Object.assign({}, place, {Index: index}); }

// ---- Checking values as they are typed ---------------------------------

// Why `value` does not fit a field of `type`, or ''.
function problemOf(type, value) {
  switch (type) {
    case 'title':
      if (value.length > TITLE_UNITS) {
        return 'a title holds at most ' + TITLE_UNITS + ' units; this one has ' + value.length;
      }
      if (value.includes('\0')) return 'a title holds no 0 unit';
      return '';
    case 'text':
      return value.includes('\0') ? 'a text holds no 0 unit' : '';
    case 'unit':
      return value.length > 1 ? 'a role is one character (one unit), or none' : '';
    case 'int32': {
      if (!/^-?\d+$/.test(value.trim())) return 'a whole number';
      const n = Number(value.trim());
      return n < INT32[0] || n > INT32[1] ? 'from ' + INT32[0] + ' to ' + INT32[1] : '';
    }
    case 'int64':
      return /^0x[0-9a-fA-F]{1,16}$/.test(value.trim()) ? '' : '0x and up to 16 hex digits';
  }
  return '';
}

// The operation that sets a field to what was typed.
function setOp(place, field, type, value) {
  if (type === 'title' || type === 'text') {
    return {Op: 'text', Place: place, Field: field, Units: unitsOf(value)};
  }
  if (type === 'unit') {
    return {Op: 'number', Place: place, Field: field, Value: value.length ? value.charCodeAt(0) : 0};
  }
  if (type === 'int64') return {Op: 'number', Place: place, Field: field, Value: value.trim()};
  return {Op: 'number', Place: place, Field: field, Value: Number(value.trim())};
}

// The value a field shows in its editor.
function editValue(type, v) {
  if (type === 'title' || type === 'text') return textOf(v);
  if (type === 'unit') return v ? String.fromCharCode(v) : '';
  return String(v);
}

// A field that shows its value and edits it in place: a click (or Enter
// on it) opens an editor holding the exact value; Enter or leaving it
// sends the change, Escape drops it. Shift+Enter makes a new line.
function editable(tag, place, field, type, value, attrs) {
  const e = el(tag, Object.assign({'data-field': field, tabindex: '0'}, attrs || {}));
  e.classList.add('editable', type);
  const draw = () => {
    e.replaceChildren();
    if (type === 'title' || type === 'text') e.append(shownText(value));
    else if (type === 'unit') e.append(value ? shownText(String.fromCharCode(value)) : '');
    else e.append(String(value));
  };
  draw();
  const open = () => {
    if (e.querySelector('.edit')) return;
    const before = editValue(type, value);
    const multi = type === 'text';
    const input = multi ? el('textarea', {class: 'edit', rows: '2'})
                        : el('input', {class: 'edit', type: 'text'});
    input.value = before;
    const note = el('span', {class: 'check', 'aria-live': 'polite'});
    const check = () => {
      const problem = problemOf(type, input.value);
      note.textContent = problem;
      input.classList.toggle('invalid', problem !== '');
      input.setAttribute('aria-invalid', problem !== '' ? 'true' : 'false');
      return problem === '';
    };
    let done = false;
    const finish = (keep) => {
      if (done) return;
      done = true;
      if (keep && input.value !== before && check()) {
        edit([setOp(place, field, type, input.value)]);
      } else {
        draw();
      }
    };
    input.addEventListener('input', check);
    input.addEventListener('keydown', (ev) => {
      if (ev.key === 'Escape') { ev.preventDefault(); finish(false); e.focus(); }
      if (ev.key === 'Enter' && !ev.shiftKey) { ev.preventDefault(); finish(true); }
      ev.stopPropagation();
    });
    input.addEventListener('blur', () => {
      if (!check()) { finish(false); return; }
      finish(true);
    });
    e.replaceChildren(input, note);
    input.focus();
    input.select();
    check();
  };
  e.addEventListener('click', (ev) => { if (ev.target === e || !e.querySelector('.edit')) open(); });
  e.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' && ev.target === e) { ev.preventDefault(); open(); }
  });
  return e;
}

// ---- Drawing ---------------------------------------------------------------

function schemaOf(record) { return page.outline.Schema[record]; }

function typeOf(record, field) {
  const f = schemaOf(record).find((x) => x.Name === field);
  return f ? f.Type : 'int32';
}

// The numbers a record's list puts among its section's fields.
function itemList(record, data, place) {
  const list = el('ul', {class: 'fields'});
  for (const f of schemaOf(record)) {
    if (f.Page !== 'item') continue;
    list.append(el('li', {}, el('span', {class: 'name', text: f.Name}),
                   editable('span', place, f.Name, f.Type, data[f.Name])));
  }
  return list;
}

function tools(buttons) {
  const t = el('span', {class: 'row-tools'});
  for (const [label, title, action, disabled] of buttons) {
    t.append(el('button', {type: 'button', class: 'tool', title, 'aria-label': title, text: label,
                           disabled: !!disabled, onclick: action}));
  }
  return t;
}

// Buttons to move, remove and add after a record of a list of `count`.
function listTools(what, place, index, count, extra) {
  return tools([
    ['↑', 'Move this ' + what + ' up', () => edit([{Op: 'move', From: withIndexOf(place, index),
                                                    To: withIndexOf(place, index - 1)}]),
     index === 0],
    ['↓', 'Move this ' + what + ' down', () => edit([{Op: 'move', From: withIndexOf(place, index),
                                                      To: withIndexOf(place, index + 1)}]),
     index + 1 >= count],
    ['+', 'Add ' + (/^[aeiou]/.test(what) ? 'an ' : 'a ') + what + ' after this one',
     () => edit([{Op: 'insert', Place: withIndexOf(place, index + 1)}])],
    ['✕', 'Remove this ' + what, () => edit([{Op: 'remove', Place: withIndexOf(place, index)}])],
  ].concat(extra || []));
}

// The index that names a record of `place`'s kind in its list.
function withIndexOf(place, index) {
  const p = Object.assign({}, place);
  if (p.Kind === 'lesson') p.Lesson = index;
  else if (p.Kind === 'dialog' || p.Kind === 'article') p.Item = index;
  else if (p.Kind === 'paragraph') p.Paragraph = index;
  else p.Index = index;
  return p;
}

function columns() {
  return schemaOf('Sentence').filter((f) => f.Column)
      .sort((a, b) => a.Column.Place - b.Column.Place);
}

// The numbers the tables have no column for, under a fold.
function otherNumbers() {
  return schemaOf('Sentence').filter((f) => !f.Column && f.Type !== 'text');
}

function sentenceTable() {
  const table = el('table', {class: 'sentences'});
  const group = el('colgroup');
  const head = el('tr');
  for (const f of columns()) {
    const col = el('col', {class: f.Column.Class});
    col.style.width = f.Column.Width;
    group.append(col);
    head.append(el('th', {text: f.Column.Head}));
  }
  const more = el('col', {class: 'more'});
  group.append(more, el('col', {class: 'tools'}));
  head.append(el('th', {text: 'More'}), el('th', {text: ''}));
  table.append(group, el('thead', {}, head));
  return table;
}

function findingsAt(path) {
  return page.findings.filter((f) => f.Place === path || f.Place.startsWith(path + '.'));
}

function findingList(findings) {
  const list = el('ul', {class: 'findings'});
  for (const f of findings) {
    list.append(el('li', {class: 'finding ' + f.Severity, 'data-code': f.Code},
                   el('span', {class: 'code', text: f.Code}), ' ' + f.Severity + ': ' + f.Message +
                   ' [' + f.Name + ']'));
  }
  return list;
}

// The row of sentence `s` at `place`, the `i`th of `count`, and the row of
// its findings below it when it has any.
function sentenceRow(s, place, i, count) {
  const cols = columns();
  const path = sentencePath(place);
  const row = el('tr', {class: 'sentence', 'data-path': path});
  row.sentencePlace = place;
  for (const f of cols) {
    const wave = f.Name === 'WaveFileName' && page.outline.Media && textOf(s[f.Name]) !== '';
    if (!wave && !f.Column.Folded) {
      row.append(editable('td', place, f.Name, f.Type, s[f.Name],
                          {class: f.Column.Class, lang: f.Column.Lang}));
      continue;
    }
    // A cell that holds more than the field: the field is a block in it.
    const td = el('td', {class: f.Column.Class, 'data-cell': f.Name});
    const inner = editable('div', place, f.Name, f.Type, s[f.Name], {lang: f.Column.Lang});
    if (wave) {
      const name = textOf(s[f.Name]);
      td.append(inner, el('button', {type: 'button', class: 'play', title: 'Play ' + name,
                                     'aria-label': 'Play', text: '▶',
                                     onclick: () => play(name)}));
    } else {
      td.append(el('details', {}, el('summary', {text: f.Column.Folded}), inner));
    }
    row.append(td);
  }
  const more = el('td', {class: 'more'});
  const numbers = el('details', {}, el('summary', {text: 'numbers'}));
  for (const f of otherNumbers()) {
    numbers.append(el('div', {class: 'number'}, el('span', {class: 'name', text: f.Name}),
                      editable('span', place, f.Name, f.Type, s[f.Name])));
  }
  more.append(numbers);
  row.append(more, el('td', {class: 'tools'}, listTools('sentence', place, i, count)));
  const found = findingsAt(path);
  if (!found.length) return [row, null];
  row.classList.add('has-findings');
  return [row, el('tr', {class: 'findings', 'data-path': path},
                  el('td', {colspan: String(cols.length + 2)}, findingList(found)))];
}

function sentenceRows(body, list, placeOf) {
  list.forEach((s, i) => {
    for (const r of sentenceRow(s, placeOf(i), i, list.length)) if (r) body.append(r);
  });
}

// Redraws the rows of sentences the server sent back after an edit of
// their texts or numbers, with their findings.
function patchSentences(sentences) {
  for (const {Path, Sentence, Findings} of sentences) {
    const old = document.querySelector('tr.sentence[data-path="' + CSS.escape(Path) + '"]');
    if (!old) continue;
    page.findings = page.findings.filter((f) => !(f.Place === Path || f.Place.startsWith(Path + '.')))
        .concat(Findings);
    const body = old.parentNode;
    const count = body.querySelectorAll('tr.sentence').length;
    const place = old.sentencePlace;
    const [row, found] = sentenceRow(Sentence, place, place.Index, count);
    const next = old.nextElementSibling;
    if (next && next.classList.contains('findings')) next.remove();
    body.replaceChild(row, old);
    if (found) row.after(found);
  }
}

function sentences(list, placeOf, none) {
  const box = el('div', {class: 'list', 'data-list': sentencePath(placeOf(0)).replace(/\[0\]$/, '')});
  if (list.length === 0) {
    box.append(el('p', {class: 'none', text: none}));
  } else {
    const table = sentenceTable();
    const body = el('tbody');
    sentenceRows(body, list, placeOf);
    table.append(body);
    box.append(table);
  }
  box.append(el('button', {type: 'button', class: 'add', text: '+ Sentence',
                           onclick: () => edit([{Op: 'insert', Place: placeOf(list.length)}])}));
  return box;
}

function drawLesson(answer) {
  page.shown = answer.Index;
  page.lesson = answer.Lesson;
  page.findings = answer.Findings;
  const l = answer.Index;
  const lesson = answer.Lesson;
  const count = page.outline.Lessons.length;
  const place = {Kind: 'lesson', Lesson: l};
  const main = $('lesson');
  const section = el('section', {class: 'lesson', id: 'lesson-' + (l + 1), 'data-lesson': String(l)});
  section.append(el('h2', {},
                    el('span', {class: 'number', text: 'Lesson ' + (l + 1) + ': '}),
                    editable('span', place, 'LessonEn', 'title', lesson.LessonEn, {lang: 'en'}),
                    ' ',
                    editable('span', place, 'LessonCn', 'title', lesson.LessonCn, {lang: 'zh-CN'}),
                    listTools('lesson', place, l, count)));
  section.append(itemList('Lesson', lesson, place));
  const own = page.findings.filter((f) => /^Lessons\[\d+\](\.(LessonEn|LessonCn|Dialogs\[\d+\]|ReadingArticles\[\d+\](\.ReadingTitleEn)?))?$/.test(f.Place));
  if (own.length) section.append(findingList(own));

  for (const s of SECTIONS) {
    section.append(el('h3', {}, s.title + ' ', el('span', {lang: 'zh-CN', text: s.cn})));
    if (s.n === 1 || s.n === 3) {
      section.append(sentences(lesson[s.list], (i) => sentencePlace(l, s.n, 0, 0, i), s.none));
    } else if (s.n === 2) {
      if (lesson.Dialogs.length === 0) section.append(el('p', {class: 'none', text: s.none}));
      lesson.Dialogs.forEach((d, di) => {
        const dp = {Kind: 'dialog', Lesson: l, Item: di};
        const box = el('section', {class: 'dialog', id: 'lesson-' + (l + 1) + '-dialog-' + (di + 1)});
        box.append(el('h4', {}, 'Dialog ' + (di + 1) + ' ',
                      el('span', {class: 'rid'}, 'DialogId ',
                         editable('span', dp, 'DialogId', typeOf('Dialog', 'DialogId'), d.DialogId)),
                      listTools('dialog', dp, di, lesson.Dialogs.length)));
        box.append(itemList('Dialog', d, dp));
        box.append(sentences(d.Sentences, (i) => sentencePlace(l, 2, di, 0, i), 'No sentences.'));
        section.append(box);
      });
      section.append(el('button', {type: 'button', class: 'add', text: '+ Dialog',
                                   onclick: () => edit([{Op: 'insert', Place: {Kind: 'dialog',
                                     Lesson: l, Item: lesson.Dialogs.length}}])}));
    } else {
      if (lesson.ReadingArticles.length === 0) {
        section.append(el('p', {class: 'none', text: s.none}));
      }
      lesson.ReadingArticles.forEach((a, ai) => {
        const ap = {Kind: 'article', Lesson: l, Item: ai};
        const box = el('section', {class: 'article',
                                   id: 'lesson-' + (l + 1) + '-article-' + (ai + 1)});
        box.append(el('h4', {}, 'Article ' + (ai + 1) + ': ',
                      editable('span', ap, 'ReadingTitleEn', 'title', a.ReadingTitleEn, {lang: 'en'}),
                      ' ', el('span', {class: 'rid'}, 'ReadingArticleId ',
                              editable('span', ap, 'ReadingArticleId',
                                       typeOf('Article', 'ReadingArticleId'), a.ReadingArticleId)),
                      listTools('article', ap, ai, lesson.ReadingArticles.length)));
        box.append(itemList('Article', a, ap));
        a.Paragraphs.forEach((p, pi) => {
          const pp = {Kind: 'paragraph', Lesson: l, Item: ai, Paragraph: pi};
          const para = el('div', {class: 'paragraph'});
          para.append(el('h5', {}, 'Paragraph ' + (pi + 1),
                         listTools('paragraph', pp, pi, a.Paragraphs.length)));
          para.append(sentences(p, (i) => sentencePlace(l, 4, ai, pi, i), 'No sentences.'));
          box.append(para);
        });
        if (a.Paragraphs.length === 0) box.append(el('p', {class: 'none', text: 'No paragraphs.'}));
        box.append(el('button', {type: 'button', class: 'add', text: '+ Paragraph',
                                 onclick: () => edit([{Op: 'insert', Place: {Kind: 'paragraph',
                                   Lesson: l, Item: ai, Paragraph: a.Paragraphs.length}}])}));
        section.append(box);
      });
      section.append(el('button', {type: 'button', class: 'add', text: '+ Article',
                                   onclick: () => edit([{Op: 'insert', Place: {Kind: 'article',
                                     Lesson: l, Item: lesson.ReadingArticles.length}}])}));
    }
  }
  main.replaceChildren(section);
  for (const li of $('lessons').children) {
    li.classList.toggle('current', li.dataset.lesson === String(l));
  }
}

function drawNoLesson() {
  $('lesson').replaceChildren(el('p', {class: 'none', text: 'The book has no lessons.'}));
}

function drawOutline(outline) {
  page.outline = outline;
  setState(outline.State);
  const header = outline.Header;
  const name = $('book-name');
  const place = {Kind: 'book'};
  name.replaceChildren(editable('span', place, 'BookName', 'title', header.BookName, {lang: 'en'}));
  document.title = textOf(header.BookName) || '(a book without a name)';
  $('file').textContent = outline.File + (outline.Encrypted ? ' (encrypted)' : '');
  const list = $('lessons');
  list.replaceChildren();
  outline.Lessons.forEach((lesson, i) => {
    const a = el('a', {href: '#lesson-' + (i + 1)});
    const en = textOf(lesson.LessonEn);
    const cn = textOf(lesson.LessonCn);
    if (en === '' && cn === '') a.append('(no title)');
    a.append(el('span', {lang: 'en'}, shownText(lesson.LessonEn)), ' ',
             el('span', {lang: 'zh-CN'}, shownText(lesson.LessonCn)));
    a.addEventListener('click', (ev) => {
      ev.preventDefault();
      run(() => showLesson(i));
    });
    list.append(el('li', {'data-lesson': String(i), class: i === page.shown ? 'current' : null}, a,
                   el('span', {class: 'count', text: ' ' + lesson.Sentences +
                                                     (lesson.Sentences === 1 ? ' sentence'
                                                                             : ' sentences')})));
  });
  const fields = $('book-fields');
  fields.replaceChildren(el('h2', {text: 'Book'}), itemList('Book', header, place));
  if (outline.Findings.length) fields.append(findingList(outline.Findings));
  if (page.shown >= outline.Lessons.length) page.shown = outline.Lessons.length - 1;
  if (outline.Lessons.length === 0) drawNoLesson();
}

// ---- Wave files, search ----------------------------------------------------

function play(name) {
  const player = $('player');
  player.dataset.state = 'loading';
  player.dataset.name = name;
  player.src = '/api/wave?name=' + encodeURIComponent(name);
  player.play().catch(() => {});
}

async function search(query) {
  const box = $('search-results');
  const hits = $('hits');
  if (query.trim() === '') { box.hidden = true; return; }
  const answer = await call('GET', '/api/search?q=' + encodeURIComponent(query));
  hits.replaceChildren();
  for (const hit of answer.Hits) {
    const a = el('a', {href: '#', 'data-place': hit.Place},
                 el('span', {class: 'where', text: 'Lesson ' + (hit.Lesson + 1) + ' · ' + hit.Field}),
                 el('span', {class: 'text'}, shownText(hit.Text)));
    a.addEventListener('click', (ev) => {
      ev.preventDefault();
      run(async () => {
        await showLesson(hit.Lesson);
        const row = document.querySelector('[data-path="' + CSS.escape(hit.Place) + '"]');
        if (row) {
          row.scrollIntoView({block: 'center'});
          row.classList.add('flash');
        }
      });
    });
    hits.append(el('li', {}, a));
  }
  if (answer.Hits.length === 0) hits.append(el('li', {class: 'none', text: 'Nothing found.'}));
  if (answer.More) hits.append(el('li', {class: 'none', text: 'More were found than are shown.'}));
  box.hidden = false;
}

// ---- Start -------------------------------------------------------------------

function editing() {
  const a = document.activeElement;
  return a && (a.tagName === 'INPUT' || a.tagName === 'TEXTAREA');
}

document.addEventListener('DOMContentLoaded', () => {
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('save').addEventListener('click', save);
  $('message-close').addEventListener('click', hide);
  $('add-lesson').addEventListener('click', () =>
    edit([{Op: 'insert', Place: {Kind: 'lesson', Lesson: page.outline.Lessons.length}}]));
  $('search-form').addEventListener('submit', (ev) => {
    ev.preventDefault();
    run(() => search($('search').value));
  });
  const player = $('player');
  player.addEventListener('loadeddata', () => { player.dataset.state = 'loaded'; });
  player.addEventListener('error', () => {
    player.dataset.state = 'error';
    say('The wave file ' + (player.dataset.name || '') + ' cannot be played: it is not in the ' +
        'media directory, or not a sound the browser plays.');
  });
  document.addEventListener('keydown', (ev) => {
    const mod = ev.ctrlKey || ev.metaKey;
    if (!mod) return;
    const key = ev.key.toLowerCase();
    if (key === 's') {
      ev.preventDefault();
      if (editing()) document.activeElement.blur();
      setTimeout(save, 0);
    } else if (!editing() && key === 'z' && !ev.shiftKey) {
      ev.preventDefault();
      undo();
    } else if (!editing() && (key === 'y' || (key === 'z' && ev.shiftKey))) {
      ev.preventDefault();
      redo();
    }
  });
  window.addEventListener('beforeunload', (ev) => {
    if (page.state && page.state.Dirty) {
      ev.preventDefault();
      ev.returnValue = '';
    }
  });
  run(async () => {
    await loadOutline();
    const wanted = /^#lesson-(\d+)/.exec(location.hash);
    await showLesson(wanted ? Number(wanted[1]) - 1 : 0);
    document.body.dataset.ready = 'true';
  });
});
