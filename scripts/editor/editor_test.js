// Drives booktool serve's page in headless Chromium as a book maker would:
// the edits of scripts/editor_test.sh's scenario on lesson 1 of the sample
// book, a stale tab's save, and a save. Prints "ok: ..." for each step and
// exits 1 at the first that fails.
//
// Usage: node editor_test.js URL BOOK [SCREENSHOT_DIR]
//   URL             the address booktool serve printed
//   BOOK            the file it edits (to see that a refused save leaves it)
//   SCREENSHOT_DIR  where to picture the lesson, a finding and a conflict
'use strict';

const fs = require('fs');
const crypto = require('crypto');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [url, book, shots] = process.argv.slice(2);
const digest = () => crypto.createHash('sha256').update(fs.readFileSync(book)).digest('hex');

function chromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('no chromium on PATH');
}

const args = ['--headless', '--disable-gpu', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--no-first-run',
              '--autoplay-policy=no-user-gesture-required', '--disable-dev-shm-usage'];
// The sandbox cannot start as root; nowhere else is it turned off.
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

const row = (p) => `tr.sentence[data-path="${p}"]`;
const K0 = 'Lessons[0].KeySentences[0]';

async function version(page) {
  return page.evaluate(() => Number(document.body.dataset.version));
}

// Waits until the server has answered an edit: the version moved on.
async function edited(page, before) {
  await page.waitForFunction((v) => Number(document.body.dataset.version) > v &&
                                    !document.body.classList.contains('busy'),
                             {timeout: 10000}, before);
}

// Opens the editor of a field and types `text` in place of its value.
async function type(page, selector, text) {
  const before = await version(page);
  await page.click(selector);
  const input = `${selector} .edit`;
  await page.waitForSelector(input);
  await page.$eval(input, (e) => e.select());
  if (text === '') await page.keyboard.press('Backspace');
  else await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await edited(page, before);
}

async function button(page, selector) {
  const before = await version(page);
  await page.click(selector);
  await edited(page, before);
}

async function text(page, selector) {
  return page.$eval(selector, (e) => e.textContent);
}

function check(what, ok) {
  if (!ok) throw new Error('FAILED: ' + what);
  console.log('ok: ' + what);
}

async function shot(page, name) {
  if (!shots) return;
  await page.screenshot({path: path.join(shots, name)});
  console.log('screenshot: ' + name);
}

(async () => {
  const browser = await puppeteer.launch({executablePath: chromium(), args, headless: true,
                                          dumpio: !!process.env.EDITOR_TEST_DUMPIO,
                                          defaultViewport: {width: 1360, height: 900}});
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
    check('the token became a cookie and left the address', !page.url().includes('token'));
    check('lesson 1 is shown', (await text(page, 'h2 [data-field="LessonEn"]')) === 'Greetings');
    await shot(page, 'editor_lesson.png');

    // A second tab on the book, which goes stale with the first edit.
    const stale = await browser.newPage();
    await stale.goto(new URL('/', url).href);
    await stale.waitForSelector('body[data-ready="true"]');
    await page.bringToFront();

    await type(page, `${row(K0)} td[data-field="Chinese"]`, '早安。');
    check('a new Chinese text', (await text(page, `${row(K0)} td[data-field="Chinese"]`)) ===
          '早安。');

    const before = digest();
    await stale.bringToFront();
    await stale.click('#save');
    await stale.waitForSelector('#message[data-kind="conflict"]:not([hidden])');
    check('the stale tab\'s save is a conflict',
          (await text(stale, '#message-text')).includes('another tab'));
    check('the stale tab\'s save changed nothing on disk', digest() === before);
    await shot(stale, 'editor_conflict.png');
    await stale.close();
    await page.bringToFront();

    // A sentence added to the free dialog, given its texts.
    await button(page, '[data-list="Lessons[0].FreeDialog"] > button.add');
    const added = 'Lessons[0].FreeDialog[1]';
    await page.waitForSelector(row(added));
    await type(page, `${row(added)} td[data-field="English"]`, 'See you tomorrow.');
    await type(page, `${row(added)} td[data-field="Chinese"]`, '明天见。');
    await type(page, `${row(added)} td[data-field="SentenceId"]`, '302');
    check('a sentence added', (await page.$$('[data-list="Lessons[0].FreeDialog"] tr.sentence'))
          .length === 2);

    const dialog = 'Lessons[0].Dialogs[0].Sentences';
    await button(page, `${row(dialog + '[1]')} button[aria-label="Remove this sentence"]`);
    check('a sentence removed', (await page.$$(`[data-list="${dialog}"] tr.sentence`)).length === 1);

    const para = 'Lessons[0].ReadingArticles[0].Paragraphs[0]';
    await button(page, `${row(para + '[1]')} button[aria-label="Move this sentence up"]`);
    check('a sentence moved', (await text(page, `${row(para + '[0]')} td[data-field="English"]`)) ===
          'Then I eat breakfast.');

    await type(page, 'h2 [data-field="LessonEn"]', 'Greetings and goodbyes');
    check('the lesson title changed', (await text(page, '#lessons li[data-lesson="0"] a'))
          .includes('Greetings and goodbyes'));

    // A title past its 100 units is refused as it is typed.
    await page.click('h2 [data-field="LessonCn"]');
    await page.waitForSelector('h2 [data-field="LessonCn"] .edit');
    await page.keyboard.type('长'.repeat(101));
    check('a title of 101 units is marked as it is typed',
          await page.$('h2 [data-field="LessonCn"] .edit.invalid') !== null);
    await page.keyboard.press('Escape');

    await type(page, `${row(K0)} td[data-field="English"]`, '');
    await page.waitForSelector(`tr.findings[data-path="${K0}"] li[data-code="MB101"]`);
    check('an empty English text has its finding beside it', true);
    await shot(page, 'editor_finding.png');
    await type(page, `${row(K0)} td[data-field="English"]`, 'Good morning.');
    check('the finding went with the fix',
          await page.$(`tr.findings[data-path="${K0}"] li[data-code="MB101"]`) === null);

    await page.click(`${row(K0)} button.play`);
    await page.waitForSelector('#player[data-state="loaded"]', {timeout: 10000});
    check('the wave file loaded in the audio element', true);

    // One edit more, undone.
    const free0 = 'Lessons[0].FreeDialog[0]';
    await type(page, `${row(free0)} td[data-field="Chinese"]`, '不好。');
    await button(page, '#undo');
    check('an edit undone', (await text(page, `${row(free0)} td[data-field="Chinese"]`)) ===
          '很好，谢谢。');

    await page.keyboard.down('Control');
    await page.keyboard.press('s');
    await page.keyboard.up('Control');
    await page.waitForSelector('#message[data-kind="done"]:not([hidden])');
    check('saved with Ctrl+S', (await text(page, '#status')) === 'Saved');
    check('the page raised no error', errors.length === 0 || (console.log(errors), false));
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.log(process.env.EDITOR_TEST_DUMPIO ? e.stack : e.message);
  process.exit(1);
});
