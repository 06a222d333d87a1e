// The report page in a real browser (Debian's chromium, headless), checked against what the
// terminal's report of the same file says:
//   node tests/browser/report_page.mjs PAGE.html EXPECTED.json OUT_DIR [TWO_CLASSES.html]
// EXPECTED holds {passes, marks: {"5": n, ...}, average, wrong: ["He – hélium: 3", ...]}.
//  - the page asks for nothing over the network and loads no other file, and its policy lets
//    in its own script and style by hash alone, refusing nothing of them;
//  - the table has one row per pass; sorting by name, by mark and by date orders the rows;
//  - the bars, measured in a screenshot's pixels, are as long as the counts say;
//  - printed to PDF on A4 (read back with pdftotext), every page that holds passes has every
//    column heading, and a page of several classes starts each class on a page of its own.
import { chromium } from 'playwright-core';
import { readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { inflateSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';

const [pagePath, expectedPath, outDir] = process.argv.slice(2);
const expected = JSON.parse(readFileSync(expectedPath, 'utf8'));
const failures = [];
const check = (holds, what) => { if (!holds) failures.push(what); };

// The RGB pixels of a PNG (8-bit RGB or RGBA, not interlaced), as chromium writes them.
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG form');
    } else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 1400 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const url = pathToFileURL(pagePath).href;
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // The page's policy names its own style and script by hash: anything it refuses is a fault.
  await page.exposeFunction('zumplekRefused', (what) => errors.push(`refused: ${what}`));
  await page.addInitScript(() => window.addEventListener('securitypolicyviolation',
    (event) => window.zumplekRefused(`${event.effectiveDirective} ${event.blockedURI}`), true));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(url);
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  check(/script-src 'sha256-[A-Za-z0-9+/=]+';/.test(policy) && !/unsafe-inline/.test(policy),
        `the policy lets in only the page's own script and style, by hash: ${policy}`);
  check(requests.length === 1 && requests[0] === url, `the page loads nothing else: ${requests}`);
  check(errors.length === 0, `no script error: ${errors}`);
  check(await page.evaluate(() => document.documentElement.lang) === 'hu', 'the page is lang="hu"');

  // The date cell sorts by its ISO value; the text shows the Hungarian form.
  const rows = () => page.$$eval('section.class table.passes tbody tr', (trs) => trs.map((tr) =>
    [...tr.cells].map((td) => (td.dataset.value !== undefined ? td.dataset.value : td.textContent))));
  check((await rows()).length === expected.passes, `one row per pass (${expected.passes})`);
  check((await page.textContent('section.class .average')).includes(expected.average), `the average ${expected.average}`);
  const shownDate = await page.textContent('section.class table.passes tbody td');
  check(/^2026\. 12\. \d\d\. \d\d:\d\d$/.test(shownDate), `the date as a Hungarian writes it: ${shownDate}`);
  // Every element of the table, in the table's order, each with its count and share; the
  // terminal's most often wrong among them with the same counts.
  const elements = await page.$$eval('table.elements tbody tr', (trs) => trs.map((tr) =>
    [tr.dataset.symbol, ...[...tr.cells].map((td) => td.textContent)]));
  check(elements.length === 30, `every element of the table (${elements.length})`);
  check(elements[0][0] === 'H' && elements[1][0] === 'He', 'the elements in the table\'s order');
  for (const line of expected.wrong) {
    const [symbol, count] = line.split(': ');
    const row = elements.find((e) => e[0] === symbol);
    check(row && row[3] === count, `${symbol} answered wrong ${count} times: ${row}`);
    check(row && row[4] === `${Math.round((Number(count) / expected.passes) * 100)}%`, `${symbol}'s share: ${row}`);
  }
  check(elements.some((e) => e[0] === 'He' && e[2] === 'hélium'), 'He with its Hungarian name');

  // Sorting: by name (Hungarian order), by mark (as numbers, then the other way), by date.
  const collator = new Intl.Collator('hu');
  const sorted = (list, compare) => list.every((v, i) => i === 0 || compare(list[i - 1], v) <= 0);
  const buttons = await page.$$('table.passes th .sort');
  check(buttons.length === 3, 'three sortable columns');
  await buttons[1].click();
  check(sorted((await rows()).map((r) => r[1]), collator.compare), 'sorted by name');
  await buttons[2].click();
  check(sorted((await rows()).map((r) => Number(r[5])), (a, b) => a - b), 'sorted by mark');
  await buttons[2].click();
  check(sorted((await rows()).map((r) => Number(r[5])), (a, b) => b - a), 'sorted by mark, downwards');
  await buttons[0].click();
  check(sorted((await rows()).map((r) => r[0]), (a, b) => (a < b ? -1 : a > b ? 1 : 0)), 'sorted by date');
  check((await rows()).length === expected.passes, 'sorting keeps every row');
  check(errors.length === 0, `sorting ran with nothing refused: ${errors}`);

  // The bars in the screenshot's pixels: each as long as its count, against the longest.
  const shot = await page.screenshot({ path: `${outDir}/report_page.png`, fullPage: true });
  const image = decodePng(shot);
  const bars = await page.$$eval('svg.marks rect.bar', (rects) => rects.map((r) => {
    const box = r.getBoundingClientRect();
    return { mark: r.dataset.mark, y: Math.round(box.top + box.height / 2 + window.scrollY), x: Math.round(box.left) };
  }));
  const barPixels = (y, x0) => {
    let n = 0;
    for (let x = x0; x < image.width; ++x) {
      const i = (y * image.width + x) * image.channels;
      const [r, g, b] = [image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]];
      if (Math.abs(r - 0x34) < 12 && Math.abs(g - 0x65) < 12 && Math.abs(b - 0xa4) < 12) ++n;
    }
    return n;
  };
  const most = Math.max(...Object.values(expected.marks));
  const longest = Math.max(...bars.map((bar) => barPixels(bar.y, bar.x)));
  check(bars.length === 5, 'five bars');
  for (const bar of bars) {
    const count = expected.marks[bar.mark];
    const measured = barPixels(bar.y, bar.x);
    check(Math.abs(measured - (count / most) * longest) <= 2,
      `the bar of mark ${bar.mark} is ${measured} px for ${count} of ${most} (longest ${longest} px)`);
  }

  // Printed on A4, read back page by page: every page with passes has every column heading.
  const headings = await page.$$eval('table.passes thead th', (ths) => ths.map((th) => th.textContent.trim()));
  check(headings.length === 9, `nine column headings: ${headings}`);
  const printedPages = async (printed, name) => {
    const pdf = await printed.pdf({ path: `${outDir}/${name}.pdf`, preferCSSPageSize: true, format: 'A4' });
    const mediaBox = pdf.toString('latin1').match(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)/);
    check(mediaBox && Math.abs(Number(mediaBox[1]) - 595.9) < 2 && Math.abs(Number(mediaBox[2]) - 842.9) < 2,
      `the page is A4: ${mediaBox && mediaBox.slice(1)}`);
    const text = execFileSync('pdftotext', ['-enc', 'UTF-8', `${outDir}/${name}.pdf`, '-'], { encoding: 'utf8' });
    return text.split('\f').filter((pageText) => pageText.trim() !== '');
  };
  const headingsOnEveryPage = (pages, what) => {
    pages.forEach((pageText, i) => {
      if (!/2026\. 12\. \d\d\. \d\d:\d\d/.test(pageText)) return;  // no passes on it
      const flat = pageText.replace(/\s+/g, ' ');
      for (const heading of headings) {
        check(flat.includes(heading), `${what}, page ${i + 1} has the heading "${heading}"`);
      }
    });
  };
  headingsOnEveryPage(await printedPages(page, 'report_page'), 'one class');
  // A page of several classes: each class starts a page, and a class too long for one page
  // has every heading on each of its pages.
  if (process.argv[5]) {
    const several = await context.newPage();
    await several.goto(pathToFileURL(process.argv[5]).href);
    const classes = await several.$$eval('section.class h2', (h2s) => h2s.map((h2) => h2.textContent));
    check(classes.length >= 2, `several classes: ${classes}`);
    const pages = await printedPages(several, 'several_classes');
    check(pages.length > classes.length, `a class runs over a page (${pages.length} pages)`);
    classes.forEach((name, i) => {
      const starts = pages.findIndex((pageText) => pageText.includes(name));
      // The first class follows the page's title; every other one opens a page.
      const opening = i === 0 ? pages[0] : pages[starts].trimStart().split('\n')[0];
      check(starts >= 0 && opening.includes(name), `the class "${name}" starts a page of its own (page ${starts + 1})`);
    });
    headingsOnEveryPage(pages, 'several classes');
  }
} finally {
  await browser.close();
}
if (failures.length > 0) {
  for (const failure of failures) console.error(`report page: ${failure}`);
  process.exit(1);
}
console.log('report page: rows, sorting, bars, elements and the A4 print agree with the report');
