// The browser's results view is the report page that `zumplek --report FILE --html OUT.html`
// writes of the same rows, in the teacher's Hungarian: the same classes, passes, averages,
// marks, pupils (in Hungarian order), elements and labels, voided passes left out and counted;
// its sorting runs under the page's own policy (nothing refused), by mouse and by keyboard;
// it prints as the native page does; and its button leads back to the drill's title screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { NATIVE, REPORT, compareWithPng, launch, nativeReplay, openPage, parseScript, replay,
         rowsKey, settle, shownPasses, tempDir } from './support.mjs';

const HEADER = 'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n';
// Two classes and passes without one; "Ádám" and "Ács" sort before "Béla" in Hungarian (not in
// byte order); a pass voided by its mark; a name a spreadsheet would take for a formula, guarded.
const ROWS = [
  '2026-12-21T09:41:05,Béla Kiss,0,00:04:10,5,30,no,,7.b',
  '2026-12-21T09:48:30,Ádám Nagy,3,00:05:02,4,30,no,He Cl Au,7.b',
  '2026-12-22T10:02:00,Ács Éva,12,00:06:00,2,25,yes,H He Li Be B C N O F Ne Na Mg,7.b',
  '2026-12-22T10:10:00,Ádám Nagy,8,00:05:40,3,30,no,He Li,7.b',
  '2026-12-22T10:10:00,Ádám Nagy,,,,,void,,7.b',
  '2026-12-23T08:00:00,"\'=Zoé Tóth",1,00:03:59,5,30,no,Pb,7.a',
  '2026-12-23T08:07:00,Őrs Vezér,5,00:05:10,3,30,no,Fe Cu,7.a',
  '2026-12-23T11:30:00,Kiss Anna,2,00:04:40,4,30,no,Li,',
].map((row) => row + '\r\n').join('');

let browser;
let dir;
let nativePage;
before(async () => {
  browser = await launch();
  dir = tempDir();
  // The native page of the same rows, written in the teacher's Hungarian.
  const locales = path.join(dir, 'locales');
  mkdirSync(locales);
  execFileSync('localedef', ['--quiet', '-i', 'hu_HU', '-f', 'UTF-8',
                             path.join(locales, 'hu_HU.UTF-8')]);
  const csv = path.join(dir, 'eredmenyek.csv');
  writeFileSync(csv, HEADER + ROWS);
  nativePage = path.join(dir, 'eredmenyek.html');
  execFileSync(NATIVE, ['--report', csv, '--html', nativePage], {
    env: { ...process.env, LOCPATH: locales, LANG: 'hu_HU.UTF-8', LC_ALL: 'hu_HU.UTF-8',
           LANGUAGE: '' } });
});
after(async () => {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
});

// The results view of the page with ROWS kept under the shipped quit word, opened by it.
async function resultsView() {
  const init = `localStorage.setItem(${JSON.stringify(rowsKey('word', 'hoxa'))}, ` +
               `${JSON.stringify(ROWS)});`;
  const opened = await openPage(browser.context, { hash: '#eredmenyek', init });
  const refusals = [];
  opened.page.on('console', (message) => {
    if (message.type() === 'error') refusals.push(message.text());
  });
  await opened.page.fill('#quit-word', 'hoxa');
  await opened.page.press('#quit-word', 'Enter');
  await opened.page.waitForSelector(REPORT);
  return { ...opened, refusals };
}

// What a report says, read from the element `root` holds it in: its heading, the line of what it
// was made of, each class's section as the generator wrote it, and the classes compared.
const reportOf = (root) => {
  const report = document.querySelector(root);
  return {
    heading: report.querySelector('h1').textContent,
    source: report.querySelector('.source') && report.querySelector('.source').textContent,
    sections: Array.from(report.querySelectorAll('section'), (section) => section.outerHTML),
  };
};

test('the results view shows the report page of the kept rows as zumplek --html writes it',
     async () => {
  const { page, errors, refusals } = await resultsView();
  const native = await browser.context.newPage();
  await native.goto(pathToFileURL(nativePage).href);
  const expected = await native.evaluate(reportOf, 'body.report');
  const shown = await page.evaluate(reportOf, REPORT);
  await native.close();

  assert.equal(shown.heading, 'ZUMPLEK – eredmények');
  assert.equal(expected.heading, shown.heading);
  // The native page names its file before what the view says too.
  assert.equal(shown.source, '1 kitöltést a tanár érvénytelenített, kimarad.');
  assert.equal(expected.source, `Fájl: eredmenyek.csv · ${shown.source}`);
  // Every class (7.a, 7.b, the passes without one) and the comparison, as the same markup.
  assert.equal(shown.sections.length, 4);
  shown.sections.forEach((section, i) => assert.equal(section, expected.sections[i], `section ${i}`));

  // What that markup holds, as the teacher reads it.
  const classes = await page.$$eval(`${REPORT} section.class`, (sections) => sections.map((s) => ({
    heading: s.querySelector('h2').textContent,
    average: s.querySelector('.average').textContent,
    pupils: Array.from(s.querySelectorAll('table.pupils tbody tr'), (tr) => tr.cells[0].textContent),
    headings: Array.from(s.querySelectorAll('table.passes thead th'), (th) => th.textContent),
  })));
  assert.deepEqual(classes.map((c) => [c.heading, c.average]),
                   [['7.a osztály', 'Jegyek átlaga: 4,00'], ['7.b osztály', 'Jegyek átlaga: 3,67'],
                    ['Osztály nélküli kitöltések', 'Jegyek átlaga: 4,00']]);
  assert.deepEqual(classes[1].pupils, ['Ács Éva', 'Ádám Nagy', 'Béla Kiss']);
  // A formula's guard sign does not count in the order, as in the native report's locale.
  assert.deepEqual(classes[0].pupils, ['Őrs Vezér', '=Zoé Tóth']);
  assert.deepEqual(classes[0].headings, ['Dátum és idő', 'Név', 'Osztály', 'Hibák', 'Idő', 'Jegy',
                                         'Megválaszolt', 'Lejárt az idő', 'Elrontott vegyjelek']);
  // The voided pass (Ádám Nagy's 3 at 10:10) is left out.
  const passes = await shownPasses(page);
  assert.deepEqual(passes.map((cells) => [cells[0], cells[1], cells[5]]), [
    ['2026. 12. 23. 08:00', '=Zoé Tóth', '5'], ['2026. 12. 23. 08:07', 'Őrs Vezér', '3'],
    ['2026. 12. 21. 09:41', 'Béla Kiss', '5'], ['2026. 12. 21. 09:48', 'Ádám Nagy', '4'],
    ['2026. 12. 22. 10:02', 'Ács Éva', '2'], ['2026. 12. 23. 11:30', 'Kiss Anna', '4']]);
  assert.deepEqual(errors, []);
  assert.deepEqual(refusals, []);
  await page.close();
});

test('the view\'s passes sort by a heading under the page\'s policy, by mouse and by keyboard',
     async () => {
  const { page, errors, refusals } = await resultsView();
  const column = (n) => page.$$eval(`${REPORT} section[data-class="7.b"] table.passes tbody tr`,
    (trs, i) => trs.map((tr) => tr.cells[i].dataset.value ?? tr.cells[i].textContent), n);
  const headings = `${REPORT} section[data-class="7.b"] table.passes th .sort`;
  await page.click(`${headings} >> nth=1`);
  assert.deepEqual(await column(1), ['Ács Éva', 'Ádám Nagy', 'Béla Kiss']);
  await page.click(`${headings} >> nth=1`);
  assert.deepEqual(await column(1), ['Béla Kiss', 'Ádám Nagy', 'Ács Éva']);
  assert.equal(await page.getAttribute(`${headings} >> nth=1 >> xpath=..`, 'aria-sort'),
               'descending');
  // The keyboard: Tab to the mark's heading is the teacher's way; Enter sorts by it.
  await page.focus(`${headings} >> nth=2`);
  await page.keyboard.press('Enter');
  assert.deepEqual(await column(5), ['2', '4', '5']);
  await page.keyboard.press(' ');
  assert.deepEqual(await column(5), ['5', '4', '2']);
  await page.click(`${headings} >> nth=0`);
  assert.deepEqual(await column(0), ['2026-12-21T09:41:05', '2026-12-21T09:48:30',
                                     '2026-12-22T10:02:00']);
  // The other class's table was left as it was.
  assert.deepEqual(await page.$$eval(`${REPORT} section[data-class="7.a"] table.passes tbody tr`,
    (trs) => trs.map((tr) => tr.cells[1].textContent)), ['=Zoé Tóth', 'Őrs Vezér']);
  // The policy names the report's script by its hash, with no 'unsafe-inline' anywhere.
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  assert.doesNotMatch(policy, /unsafe-inline/);
  assert.deepEqual(errors, []);
  assert.deepEqual(refusals, []);
  await page.close();
});

test('the view prints as the report page: each class on a page of its own, without buttons',
     async () => {
  const { page, errors } = await resultsView();
  const pdf = path.join(dir, 'view.pdf');
  await page.pdf({ path: pdf, preferCSSPageSize: true, format: 'A4' });
  const pages = execFileSync('pdftotext', ['-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' })
    .split('\f').filter((text) => text.trim() !== '');
  const starts = ['7.a osztály', '7.b osztály', 'Osztály nélküli kitöltések',
                  'Az osztályok összevetése'].map((h) => pages.findIndex((p) => p.includes(h)));
  assert.ok(starts.every((at, i) => at >= 0 && (i === 0 || at > starts[i - 1])),
            `each class on a later page: ${starts}`);
  for (const text of pages) {
    assert.doesNotMatch(text, /Vissza a gyakorláshoz|Letöltés \(CSV\)/);
    // A page that holds passes holds their headings.
    if (/2026\. 12\. \d\d\. \d\d:\d\d/.test(text)) assert.match(text, /Dátum és idő/);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('the view\'s button leads back to the drill\'s title screen', async () => {
  const { page, errors } = await resultsView();
  await Promise.all([page.waitForEvent('load'), page.click('#back')]);
  assert.equal(await page.evaluate(() => location.hash), '');
  await page.waitForFunction(() => document.getElementById('results').hidden &&
                                   !document.getElementById('view').hidden);
  await settle(page);
  const steps = 'snapshot title.png\n';
  const shot = (await replay(page, parseScript(steps)))['title.png'];
  const work = tempDir();
  try {
    const native = nativeReplay(steps, work);
    const result = await compareWithPng(page, shot, native['title.png']);
    assert.equal(result.differing, 0, JSON.stringify(result.first));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
  await page.close();
});
