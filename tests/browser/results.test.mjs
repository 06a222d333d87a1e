// The passes kept in the browser: one row per pass in the native results file's columns, a
// results view at #eredmenyek that shows no name before the quit word and then the report page
// of the rows, a download that the native `zumplek --report` reads, and the clearing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { NATIVE, PAGE, REPORT, forgetKept, keptIn, launch, noPassShown, openPage, parseScript,
         readCanvas, replay, rowsKey, shownPasses, tempDir } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Two passes in one page: a quick one with one wrong answer and the time running out over
// question 3 (the name kept as typed, ő and all, as the native program keeps it), then (after
// the restart word) one whose name a spreadsheet would take for a formula, that never gets
// past question 1.
const TWO_PASSES = `type Kovács Győző
key Enter
type k
key Enter
type H
key Enter
key Enter
type he
key Enter
key Enter
wait 370
type Li
key Enter
key Enter
key Enter
type pim
key Enter
type =Nagy, Éva
key Enter
type "=Nagy, Éva"
key Enter
type k
key Enter
wait 400
type x
key Enter
key Enter
key Enter
type hoxa
key Enter
key x
`;

test('passes are kept, shown behind the quit word, downloaded for --report, and cleared',
     async () => {
  const dir = tempDir();
  try {
    // The page with CLASS set: each row carries the class.
    const withClass = path.join(dir, 'zumplek.html');
    writeFileSync(withClass, readFileSync(PAGE, 'utf8').replace(/^#CLASS = 7\.b$/m, 'CLASS = 7.b'));
    const { page, errors } = await openPage(browser.context, { file: withClass });
    await replay(page, parseScript(TWO_PASSES));
    // The fragment typed after the open page's address opens the results view.
    await page.evaluate(() => { location.hash = '#eredmenyek'; });
    await page.waitForSelector('#quit-word');
    assert.doesNotMatch(await page.textContent('body'), /Kovács|Nagy/);
    // The restart word is not the quit word: still no names.
    await page.fill('#quit-word', 'pim');
    await page.press('#quit-word', 'Enter');
    await page.waitForSelector('#wrong-word:has-text("Hibás jelszó")');
    assert.equal(await page.$(REPORT), null);
    // Typed as a teacher would: a click into the field, then the keys (blanks around the word
    // do not count, as at the final prompt).
    await page.click('#quit-word');
    await page.keyboard.type(' hoxa ');
    await page.keyboard.press('Enter');
    await page.waitForSelector(REPORT);
    // The report's columns: date, name, class, errors, time, mark, answered, time up, wrong.
    const rows = await shownPasses(page);
    assert.deepEqual(rows.map((r) => r.slice(1)),
                     [['Kovács Győző', '7.b', '28', '00:06:10', '1', '3', 'igen', 'He'],
                      ['=Nagy, Éva', '7.b', '30', '00:06:40', '1', '1', 'igen', 'H']]);
    assert.match(rows[0][0], /^2026\. 12\. 23\. 09:\d\d$/);
    const marks = await page.$$eval(`${REPORT} svg.marks rect.bar`, (bars) => bars.map(
      (bar) => [bar.dataset.mark, bar.dataset.count]));
    assert.deepEqual(marks, [['5', '0'], ['4', '0'], ['3', '0'], ['2', '0'], ['1', '2']]);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    // Named by the class and the day of the passes, as a teacher files it.
    assert.equal(download.suggestedFilename(), 'zumplek-7b-2026-12-23.csv');
    const file = path.join(dir, 'zumplek-7b-2026-12-23.csv');
    await download.saveAs(file);
    const csv = readFileSync(file, 'utf8');
    assert.match(csv, /^date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n/);
    // The formula guard and the quotes of the native file.
    assert.match(csv, /,"'=Nagy, Éva",30,00:06:40,1,1,yes,H,7\.b\r\n$/);
    assert.match(csv, /,Kovács Győző,28,00:06:10,1,3,yes,He,7\.b\r\n/);
    const report = execFileSync(NATIVE, ['--report', file], { encoding: 'utf8' });
    assert.match(report, /Kovács Győző/);
    assert.match(report, /=Nagy, Éva/);
    assert.doesNotMatch(report, /skipped|warning/i);

    page.once('dialog', (dialog) => dialog.accept());
    await page.click('#clear');
    await noPassShown(page);
    assert.equal((await page.evaluate(keptIn, rowsKey('word', 'hoxa'))).rows, '');
    assert.equal(await page.evaluate(() => localStorage.length), 0);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// What becomes of a pass's row when the browser keeps it, or will not: `told` whether the
// results screen's last row says it was not kept, `kept` what the store then holds of it.
const NO_INDEXED_DB = () => {
  Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
};
const KEEPING = [
  { name: 'kept by IndexedDB', told: false, init: null, kept: { indexed: 1, local: 0 } },
  { name: 'its transaction never commits (called off, as a full disk does)', told: true,
    kept: { indexed: 0, local: 0 },
    init: () => {
      const add = IDBObjectStore.prototype.add;
      IDBObjectStore.prototype.add = function (...args) {
        const request = add.apply(this, args);
        this.transaction.abort();
        return request;
      };
    } },
  { name: 'no IndexedDB: kept by localStorage', told: false, init: NO_INDEXED_DB,
    kept: { indexed: 0, local: 1 } },
  { name: 'no IndexedDB and localStorage full', told: true, kept: { indexed: 0, local: 0 },
    init: () => {
      Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
      Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    } },
  // The drill does not wait for ever: after 10 s (on the page's clock) the row is told as not
  // kept.
  { name: 'the browser never answers', told: true, kept: { indexed: 0, local: 0 },
    init: () => { IDBFactory.prototype.open = () => ({}); } },
];

test('a pass is counted as kept only once the browser has kept it, and told on the results ' +
     'screen\'s last row when not', async () => {
  // Up to the results screen's drawing; then the clock runs on while the page keeps the row.
  const script = 'type Anna\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\nkey Enter\n' +
                 'key Enter\n';
  const toPrompt = async (page) => {
    await page.keyboard.press('Enter');
    for (let round = 0; round < 1000; round++) {
      const state = await page.evaluate(() => ({ waiting: zumplekPage.state.waiting,
                                                 left: zumplekPage.state.until - performance.now() }));
      if (state.waiting === 'key') return;
      await page.clock.runFor(state.waiting === 'until' ? Math.max(1, Math.ceil(state.left)) : 500);
    }
    throw new Error('the results screen never came to its prompt');
  };
  const name = rowsKey('word', 'hoxa');
  const count = (text) => (text ?? '').split(',Anna,').length - 1;
  // The store is looked at from the results view before its word: a page that opens no store
  // (a drill would move rows from localStorage into it).
  const inView = async (look) => {
    const { page } = await openPage(browser.context, { hash: '#eredmenyek', clock: false });
    try { return await page.evaluate(look, name); } finally { await page.close(); }
  };
  let keptScreen = null;
  for (const { name: what, told, init, kept } of KEEPING) {
    await inView(forgetKept);
    const { page, errors } = await openPage(browser.context, { init });
    await replay(page, parseScript(script));
    await toPrompt(page);
    const screen = Buffer.from(await readCanvas(page), 'base64');
    assert.deepEqual(errors, [], what);
    await page.close();
    const store = await inView(keptIn);
    const local = await inView((key) => localStorage.getItem(key));
    assert.deepEqual({ indexed: count(store?.rows), local: count(local) }, kept, what);
    if (keptScreen === null) {
      keptScreen = screen;
      continue;
    }
    // The same screen, but for row 25 (y 192 to 199) where the notice stands.
    const rows = new Set();
    for (let i = 0; i < screen.length; i += 4) {
      if (screen.compare(keptScreen, i, i + 4, i, i + 4) !== 0) rows.add(Math.floor(i / 4 / 320));
    }
    assert.equal(rows.size > 0, told, what);
    assert.ok([...rows].every((y) => y >= 192), `${what}: ${[...rows].join(' ')}`);
  }
  await inView(forgetKept);
});

// The results view reads the kept rows as the native report reads a results file: only the
// quote that the writer put before a formula goes (a name typed as 'Bob keeps its quote), quotes
// and backslashes in a cell come through, and a row that is no pass is left out.
test('the results view reads the kept rows as zumplek --report does', async () => {
  const rows = "2026-12-23T09:41:05,'Bob,0,00:04:10,5,30,no,,7.b\r\n" +
               "2026-12-23T09:48:30,\"'=Nagy, Éva\",3,00:05:02,4,30,no,He Cl Au,7.b\r\n" +
               '2026-12-23T09:50:00,Dani,31,00:05:02,1,30,no,,7.b\r\n' +
               '2026-12-23T09:55:12,"Kiss ""Béla"" \\",2,00:05:40,4,30,no,Li Cl,\r\n';
  const dir = tempDir();
  const init = `localStorage.setItem(${JSON.stringify(rowsKey('word', 'hoxa'))}, ${JSON.stringify(rows)});`;
  const { page, errors } = await openPage(browser.context, { hash: '#eredmenyek', init });
  try {
    await page.fill('#quit-word', 'hoxa');
    await page.press('#quit-word', 'Enter');
    await page.waitForSelector(REPORT);
    // The date, the name, the class, the errors, the time and the mark of each pass shown.
    const shown = (await shownPasses(page)).map((r) => r.slice(0, 6));
    assert.deepEqual(shown, [
      ['2026. 12. 23. 09:41', "'Bob", '7.b', '0', '00:04:10', '5'],
      ['2026. 12. 23. 09:48', '=Nagy, Éva', '7.b', '3', '00:05:02', '4'],
      ['2026. 12. 23. 09:55', 'Kiss "Béla" \\', '', '2', '00:05:40', '4'],
    ]);
    // Each class its own marks: 7.b's two passes, then the one without a class.
    const marks = await page.$$eval(`${REPORT} svg.marks`, (charts) => charts.map((chart) =>
      Array.from(chart.querySelectorAll('rect.bar'), (bar) => bar.dataset.count).join(' ')));
    assert.deepEqual(marks, ['1 1 0 0 0', '0 1 0 0 0']);
    // The native report of the same rows: the same names, the same row left out.
    const file = path.join(dir, 'eredmenyek.csv');
    writeFileSync(file, 'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n' +
                  rows);
    const report = spawnSync(NATIVE, ['--report', file], {
      encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8', LANGUAGE: '' } });
    assert.equal(report.status, 0, report.stderr);
    // The report's tables go class by class (those without a class last); the name column
    // starts after the date and two blanks.
    const names = [];
    let inTable = false;
    for (const line of report.stdout.split('\n')) {
      if (line.startsWith('date and time ')) { inTable = true; continue; }
      if (line === '') inTable = false;
      if (inTable) names.push([...line.slice(18)].slice(0, 24).join('').trimEnd());
    }
    assert.deepEqual(names, shown.map((row) => row[1]));
    assert.match(report.stderr, /\.csv:4: skipped/);
    assert.deepEqual(errors, []);
  } finally {
    await page.evaluate(forgetKept);
    await page.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
