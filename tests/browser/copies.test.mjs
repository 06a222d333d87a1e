// Copies of the page with other words in one browser: every page opened from file:// shares one
// storage, but each copy's results view shows and clears only the passes that copy kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { NATIVE, PAGE, REPORT, copiesKept, forgetKept, keptIn, launch, noPassShown, openPage,
         parseScript, replay, rowsKey, shownPasses, tempDir } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// The teacher's copy: a quit word hashed by the native program. The other is the page as built
// (QUIT_WORD = hoxa).
const TEACHER_WORD = 'vége-az-órának';
const teacherQuitLine = () => execFileSync(NATIVE, ['--hash-word', 'quit'],
                                           { input: `${TEACHER_WORD}\n`, encoding: 'utf8' }).trimEnd();

// Each copy in a folder of its own, as on a stick and on the teacher's disk.
function copies(dir) {
  const text = readFileSync(PAGE, 'utf8');
  const quitLine = teacherQuitLine();
  const teacher = text.replace(/^QUIT_WORD = hoxa$/m, quitLine);
  assert.notEqual(teacher, text);
  const files = {};
  for (const [name, page] of [['teacher', teacher], ['default', text]]) {
    mkdirSync(path.join(dir, name));
    files[name] = path.join(dir, name, 'zumplek.html');
    writeFileSync(files[name], page);
  }
  return { files, quitLine };
}

const pass = (name) => `type ${name}\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\n` +
                       'key Enter\nkey Enter\nkey Enter\n';

async function passIn(file, name) {
  const { page, errors } = await openPage(browser.context, { file });
  await replay(page, parseScript(pass(name)));
  assert.deepEqual(errors, []);
  await page.close();
}

// The results view of `file` after `word`: the names it lists, or null when it says the word
// is wrong. The page stays open for what the test does next.
async function view(file, word) {
  const { page, errors } = await openPage(browser.context, { file, hash: '#eredmenyek',
                                                             clock: false });
  await page.waitForSelector('#quit-word');
  await page.fill('#quit-word', word);
  await page.press('#quit-word', 'Enter');
  await page.waitForSelector(`${REPORT}, #wrong-word:has-text("Hibás jelszó")`);
  const names = await page.$(REPORT) === null ? null
    : (await shownPasses(page)).map((cells) => cells[1]);
  return { page, errors, names };
}

// What the browser keeps for pages from file://: its localStorage items, and each copy's rows
// by its name; read from a results view before its word, which opens no store.
async function storage() {
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(PAGE).href + '#eredmenyek');
  const local = await page.evaluate(() => Object.fromEntries(
    Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)])));
  const kept = {};
  for (const name of await page.evaluate(copiesKept)) {
    kept[name] = (await page.evaluate(keptIn, name)).rows;
  }
  await page.close();
  return { local, kept };
}

async function clearStorage() {
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(PAGE).href + '#eredmenyek');
  await page.evaluate(forgetKept);
  await page.close();
}

test('each copy\'s results view shows and clears only the passes that copy kept', async () => {
  const dir = tempDir();
  try {
    await clearStorage();
    const { files, quitLine } = copies(dir);
    await passIn(files.teacher, 'Anna');
    await passIn(files.default, 'Béla');

    // The default copy's view lists its own pass, and the teacher's word opens nothing there.
    const other = await view(files.default, TEACHER_WORD);
    assert.equal(other.names, null);
    await other.page.close();
    const own = await view(files.default, 'hoxa');
    assert.deepEqual(own.names, ['Béla']);
    own.page.once('dialog', (dialog) => dialog.accept());
    await own.page.click('#clear');
    await noPassShown(own.page);
    assert.deepEqual(own.errors, []);
    await own.page.close();

    // The teacher's pass is still there, and only it.
    const teacher = await view(files.teacher, TEACHER_WORD);
    assert.deepEqual(teacher.names, ['Anna']);
    assert.deepEqual(teacher.errors, []);
    await teacher.page.close();
    const { local, kept } = await storage();
    assert.deepEqual(local, {});
    const teacherKey = rowsKey('hash', quitLine.slice(quitLine.indexOf('$')));
    assert.deepEqual(Object.keys(kept), [teacherKey]);
    assert.match(kept[teacherKey], /^[^,]+,Anna,[^\r\n]*\r\n$/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// Rows that earlier pages kept for every copy under one name: no copy can tell whose they are,
// so none shows them, takes them over or clears them (the page that kept them still does).
test('passes kept under the page\'s former one name stay where they are, shown by no copy',
     async () => {
  const dir = tempDir();
  try {
    await clearStorage();
    const { files } = copies(dir);
    const former = '2026-12-22T10:00:00,Régi Anna,3,00:04:10,4,30,no,"Fe,Na",\r\n';
    const page = await browser.context.newPage();
    await page.goto(pathToFileURL(PAGE).href);
    await page.evaluate((row) => localStorage.setItem('zumplek.eredmenyek', row), former);
    await page.close();
    await passIn(files.default, 'Béla');
    for (const [file, word, names] of [[files.teacher, TEACHER_WORD, []],
                                       [files.default, 'hoxa', ['Béla']]]) {
      const shown = await view(file, word);
      assert.deepEqual(shown.names, names);
      shown.page.once('dialog', (dialog) => dialog.accept());
      await shown.page.click('#clear');
      await noPassShown(shown.page);
      assert.deepEqual(shown.errors, []);
      await shown.page.close();
    }
    assert.deepEqual((await storage()).local, { 'zumplek.eredmenyek': former });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
