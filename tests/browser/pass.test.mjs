// Whole passes typed into the page with real key events, on a clock the test moves, each
// snapshot compared pixel for pixel with the native program's headless replay of the same
// script; then the stop report, "Hit any key" and the page's end.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { ROOT, PAGE, launch, openPage, parseScript, replay, nativeReplay, compareWithPng, tempDir,
         settle, readCanvas } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// The example pass (a Hungarian name with ő, a right and a wrong answer, six minutes passing
// over question 3, the time-up and results screens, the quit word), and a pass of all 30
// questions with three wrong, ending on the results screen.
const pass30 = readFileSync(path.join(ROOT, 'bench/pass30.txt'), 'utf8')
  .replace(/\ntype hoxa\n/, '\nsnapshot results30.png\ntype hoxa\n')
  .replace(/^type Benchmark$/m, 'type Űrhajós Ödön\nsnapshot name.png');
const CASES = [
  { name: 'the example pass with the six-minute limit',
    script: readFileSync(path.join(ROOT, 'examples/pupil_pass.txt'), 'utf8') +
            'snapshot stop.png\n', ends: true },
  { name: 'thirty questions, three wrong', script: pass30 + 'snapshot stop30.png\n', ends: true },
  // The line editor's keys as the page takes them from keydown: moving, deleting, inserting,
  // Escape, Tab, Ctrl with arrows and letters, a refused character (its bell) and a comma line;
  // keys the browser would otherwise take (F5 and Ctrl+R reload, Ctrl+L, F1) reach the drill.
  { name: 'the line editor\'s keys',
    script: ['type Kiss Anna Mária', 'key Left Left Left Backspace', 'snapshot edit1.png',
             'key Home Delete', 'type B', 'key Ctrl+Right Insert', 'type xy', 'key End',
             'snapshot edit2.png', 'key F5 Ctrl+R Ctrl+L F1', 'snapshot edit_browser_keys.png',
             'key Ctrl+Left Ctrl+End', 'type €', 'key Tab',
             'type é', 'snapshot edit3.png', 'key Escape', 'type Nagy, Éva', 'key Enter',
             'snapshot comma.png', 'type Nagy Éva', 'key Enter', 'snapshot welcome.png',
             'type K', 'key Enter', 'snapshot question1.png'].join('\n') + '\n', ends: false },
];

for (const { name, script, ends } of CASES) {
  test(`${name}: every snapshot matches the native replay`, async () => {
    const dir = tempDir();
    try {
      const native = nativeReplay(script, dir);
      const { page, errors } = await openPage(browser.context);
      const snapshots = await replay(page, parseScript(script));
      const names = Object.keys(snapshots);
      assert.deepEqual(names.sort(), Object.keys(native).sort());
      assert.ok(names.length >= 2);
      for (const file of names) {
        const result = await compareWithPng(page, snapshots[file], native[file]);
        assert.equal(result.differing, 0, `${file}: first difference at ${JSON.stringify(result.first)}`);
      }
      if (ends) {
        // Any key after "Hit any key to return to system" ends the drill; the page says so.
        await page.keyboard.press('x');
        const state = await settle(page);
        assert.equal(state.ended, true);
        assert.match(await page.textContent('#message'), /véget ért/);
      }
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

test('from a static web server the page is the same drill, titled in Hungarian', async () => {
  const server = createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(readFileSync(PAGE));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const dir = tempDir();
  try {
    const native = nativeReplay('snapshot title.png\n', dir);
    const page = await browser.context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    // Nothing but the page itself may be fetched.
    const fetched = [];
    page.on('request', (request) => fetched.push(request.url()));
    const url = `http://127.0.0.1:${server.address().port}/zumplek.html`;
    await page.goto(url);
    await settle(page);
    assert.equal(await page.title(), 'ZUMPLEK');
    assert.equal(await page.getAttribute('html', 'lang'), 'hu');
    const result = await compareWithPng(page, await readCanvas(page), native['title.png']);
    assert.equal(result.differing, 0);
    assert.deepEqual(fetched, [url]);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the keydowns of a Hungarian keyboard type as natively', async () => {
  const dir = tempDir();
  try {
    const native = nativeReplay('type Őz Ádám Ű\nkey Enter\nsnapshot welcome.png\n', dir);
    const { page, errors } = await openPage(browser.context);
    await settle(page);
    // As the Hungarian layout sends them: each character in its own keydown, with its key
    // value and physical key (Playwright's keyboard.type sends these without a keydown).
    const cdp = await browser.context.newCDPSession(page);
    const keys = [['Ő', 'BracketLeft'], ['z', 'KeyY'], [' ', 'Space'], ['Á', 'Quote'],
                  ['d', 'KeyD'], ['á', 'Quote'], ['m', 'KeyM'], [' ', 'Space'], ['Ű', 'Backslash']];
    for (const [key, code] of keys) {
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
    }
    await page.keyboard.press('Enter');
    await settle(page);
    const result = await compareWithPng(page, await readCanvas(page), native['welcome.png']);
    assert.equal(result.differing, 0, JSON.stringify(result.first));
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
