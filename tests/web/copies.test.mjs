// Copies of the page with other words in one browser: every page opened from file:// shares one
// storage, but each copy's results view shows and clears only the passes that copy kept, and
// the passes kept under the one name of the page before go to the first copy whose view opens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { NATIVE, PAGE, launch, openPage, parseScript, replay, tempDir } from './support.mjs';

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
  await page.waitForSelector('#passes, #wrong-word:has-text("Nem ez a szó")');
  const names = await page.$('#passes') === null ? null : await page.$$eval(
    '#passes tr', (trs) => trs.slice(1).map((tr) => tr.children[1].textContent));
  return { page, errors, names };
}

async function storage() {
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(PAGE).href);
  const items = await page.evaluate(() => Object.fromEntries(
    Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)])));
  await page.close();
  return items;
}

async function clearStorage() {
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(PAGE).href);
  await page.evaluate(() => localStorage.clear());
  await page.close();
}

// Where a copy keeps its rows: a name of its quit word's verifier (its plain word's code-page-437
// bytes, or its hash), which the copies of later versions must find again.
const keyOf = (kind, bytes) => 'zumplek.eredmenyek.' +
  createHash('sha256').update(Buffer.concat([Buffer.from(`${kind}\n`), Buffer.from(bytes)]))
    .digest('hex');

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
    await own.page.waitForFunction(() => document.querySelectorAll('#passes tr').length === 1);
    assert.deepEqual(own.errors, []);
    await own.page.close();

    // The teacher's pass is still there, and only it.
    const teacher = await view(files.teacher, TEACHER_WORD);
    assert.deepEqual(teacher.names, ['Anna']);
    assert.deepEqual(teacher.errors, []);
    await teacher.page.close();
    assert.deepEqual(Object.keys(await storage()),
                     [keyOf('hash', quitLine.slice(quitLine.indexOf('$')))]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('passes kept under the page\'s former one name go once to the first copy whose view opens',
     async () => {
  const dir = tempDir();
  try {
    await clearStorage();
    const { files, quitLine } = copies(dir);
    const former = '2026-12-22T10:00:00,Régi Anna,3,00:04:10,4,30,no,"Fe,Na",\r\n';
    const page = await browser.context.newPage();
    await page.goto(pathToFileURL(PAGE).href);
    await page.evaluate((row) => localStorage.setItem('zumplek.eredmenyek', row), former);
    await page.close();
    // A pass, and a wrong word in the view, claim nothing.
    await passIn(files.default, 'Béla');
    const wrong = await view(files.teacher, 'hoxa');
    assert.equal(wrong.names, null);
    await wrong.page.close();
    assert.equal((await storage())['zumplek.eredmenyek'], former);

    // The teacher's view takes them over; the default copy's view then has its own pass alone.
    const teacher = await view(files.teacher, TEACHER_WORD);
    assert.deepEqual(teacher.names, ['Régi Anna']);
    const [download] = await Promise.all([teacher.page.waitForEvent('download'),
                                          teacher.page.click('#download')]);
    const csv = path.join(dir, 'rows.csv');
    await download.saveAs(csv);
    assert.ok(readFileSync(csv, 'utf8').endsWith(`\r\n${former}`));
    assert.deepEqual(teacher.errors, []);
    await teacher.page.close();
    assert.equal((await storage())['zumplek.eredmenyek'], undefined);
    const own = await view(files.default, 'hoxa');
    assert.deepEqual(own.names, ['Béla']);
    await own.page.close();
    const again = await view(files.teacher, TEACHER_WORD);
    assert.deepEqual(again.names, ['Régi Anna']);
    await again.page.close();
    assert.deepEqual(Object.keys(await storage()).sort(), [
      keyOf('hash', quitLine.slice(quitLine.indexOf('$'))), keyOf('word', 'hoxa')].sort());
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
