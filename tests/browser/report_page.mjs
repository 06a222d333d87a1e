// The report page in a real browser (Debian's chromium, headless), checked against what the
// terminal's report of the same file says:
//   node tests/browser/report_page.mjs PAGE.html EXPECTED.json OUT_DIR [TWO_CLASSES.html]
// EXPECTED holds {passes, marks: {"5": n, ...}, average, wrong: ["He – hélium: 3", ...]}.
//  - the page asks for nothing over the network and loads no other file;
//  - the table has one row per pass; sorting by name, by mark and by date orders the rows;
//  - the bars, measured in a screenshot's pixels, are as long as the counts say;
//  - printed to PDF on A4, the class fits on one page, and a page of two classes prints each
//    class on a page of its own.
import { chromium } from 'playwright-core';
import { readFileSync, writeFileSync } from 'node:fs';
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
  await page.goto(url);
  check(requests.length === 1 && requests[0] === url, `the page loads nothing else: ${requests}`);
  check(errors.length === 0, `no script error: ${errors}`);
  check(await page.evaluate(() => document.documentElement.lang) === 'hu', 'the page is lang="hu"');

  const rows = () => page.$$eval('#passes tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
  check((await rows()).length === expected.passes, `one row per pass (${expected.passes})`);
  check((await page.textContent('#average')).includes(expected.average), `the average ${expected.average}`);
  // Each symbol with its count, as the terminal lists them, and the element's Hungarian name.
  const items = await page.$$eval('#wrong li', (lis) => lis.map((li) => [li.dataset.symbol, li.textContent]));
  const wrong = items.map(([symbol, text]) => `${symbol}: ${text.split(': ').pop()}`);
  check(JSON.stringify(wrong) === JSON.stringify(expected.wrong), `the wrong symbols: ${JSON.stringify(wrong)}`);
  check(items.some(([, text]) => text.startsWith('He – hélium: ')), 'He with its Hungarian name');

  // Sorting: by name (Hungarian order), by mark (as numbers, then the other way), by date.
  const collator = new Intl.Collator('hu');
  const sorted = (list, compare) => list.every((v, i) => i === 0 || compare(list[i - 1], v) <= 0);
  const buttons = await page.$$('#passes th button');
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

  // The bars in the screenshot's pixels: each as long as its count, against the longest.
  const shot = await page.screenshot({ path: `${outDir}/report_page.png`, fullPage: true });
  const image = decodePng(shot);
  const bars = await page.$$eval('#marks rect.bar', (rects) => rects.map((r) => {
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

  // Printed on A4: one page for the class.
  const pdf = await page.pdf({ path: `${outDir}/report_page.pdf`, preferCSSPageSize: true, format: 'A4' });
  const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
  check(pages === 1, `printed on one A4 page (${pages} pages)`);
  const mediaBox = pdf.toString('latin1').match(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)/);
  check(mediaBox && Math.abs(Number(mediaBox[1]) - 595.9) < 2 && Math.abs(Number(mediaBox[2]) - 842.9) < 2,
    `the page is A4: ${mediaBox && mediaBox.slice(1)}`);
  // A page of two classes prints each class on a page of its own.
  if (process.argv[5]) {
    const both = await context.newPage();
    await both.goto(pathToFileURL(process.argv[5]).href);
    const bothPdf = await both.pdf({ preferCSSPageSize: true, format: 'A4' });
    const bothPages = (bothPdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
    check(bothPages === 2, `two classes print on two pages (${bothPages} pages)`);
  }
} finally {
  await browser.close();
}
if (failures.length > 0) {
  for (const failure of failures) console.error(`report page: ${failure}`);
  process.exit(1);
}
console.log('report page: rows, sorting, bars and the A4 print agree with the report');
