// The drill at a tablet, in Chromium emulating one (isMobile, hasTouch): a tap on the picture
// leaves the page's text field focused, and what an on-screen keyboard sends there (text as
// `insertText`, deletions and line breaks as input events with no keydown, an input method's
// compositions) types as the keys do, compared with the native program's headless replay;
// the picture stays whole and 4:3 inside what the window shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { ROOT, launch, openPage, parseScript, replay, nativeReplay, compareWithPng, tempDir,
         settle, readCanvas } from './support.mjs';

const TABLET = { isMobile: true, hasTouch: true, viewport: { width: 1024, height: 768 },
                 deviceScaleFactor: 2 };

let browser;
before(async () => { browser = await launch(TABLET); });
after(async () => { await browser.close(); });

// The element that has the focus, by id (or its tag).
const focused = (page) => page.evaluate(() => document.activeElement.id ||
                                              document.activeElement.nodeName);

test('a tap on the picture leaves a text field focused that says what it is for', async () => {
  const { page, errors } = await openPage(browser.context);
  await settle(page);
  await page.evaluate(() => document.activeElement.blur());
  assert.equal(await focused(page), 'BODY');
  // A tap, then a second one after a while (the focus must survive the picture's own
  // pointer, touch and mouse events each time).
  for (const round of [1, 2]) {
    await page.tap('#view', { position: { x: 300, y: 200 } });
    await page.clock.runFor(500);
    assert.equal(await focused(page), 'keys', `tap ${round}`);
  }
  const field = await page.evaluate(() => {
    const keys = document.getElementById('keys');
    return { tag: keys.nodeName, inputmode: keys.getAttribute('inputmode'),
             autocapitalize: keys.getAttribute('autocapitalize'),
             autocorrect: keys.getAttribute('autocorrect'), spellcheck: keys.spellcheck,
             enterkeyhint: keys.getAttribute('enterkeyhint'),
             fontSize: parseFloat(getComputedStyle(keys).fontSize) };
  });
  assert.deepEqual({ ...field, fontSize: field.fontSize >= 16 },
                   { tag: 'TEXTAREA', inputmode: 'text', autocapitalize: 'off', autocorrect: 'off',
                     spellcheck: false, enterkeyhint: 'enter', fontSize: true });
  assert.deepEqual(errors, []);
  await page.close();
});

// On-screen keyboards as Android's send their keys: letters as text committed into the field
// with no keydown, Backspace as a deletion with no keydown, and Enter either as a keydown of
// its own or as a line break typed into the field.
function softKeyboard(enter) {
  return {
    type: (page, text) => page.keyboard.insertText(text),
    async key(page, name) {
      if (name === 'Backspace') {
        await page.evaluate(() => document.execCommand('delete'));
      } else if (name === 'Enter' && enter === 'line break') {
        await page.evaluate(() => document.execCommand('insertLineBreak'));
      } else if (name === 'Enter') {
        await page.keyboard.press('Enter');
      } else {
        throw new Error(`an on-screen keyboard has no ${name} here`);
      }
    },
  };
}

// The example pass, with a letter typed and taken back on the name prompt.
const PASS = readFileSync(path.join(ROOT, 'examples/pupil_pass.txt'), 'utf8')
  .replace('type Kovács Győző\n', 'type Kovács Győzőw\nkey Backspace\nsnapshot name.png\n');

for (const enter of ['keydown', 'line break']) {
  test(`a whole pass from an on-screen keyboard (Enter as a ${enter}) matches the native replay`,
       async () => {
    const dir = tempDir();
    try {
      const native = nativeReplay(PASS, dir);
      const { page, errors } = await openPage(browser.context);
      await settle(page);
      await page.tap('#view');
      // Nothing but the tap, the field's input events and (for Enter) its keydown.
      await page.evaluate(() => {
        window.keydowns = [];
        window.addEventListener('keydown', (event) => window.keydowns.push(event.key), true);
      });
      const snapshots = await replay(page, parseScript(PASS), softKeyboard(enter));
      assert.deepEqual(Object.keys(snapshots).sort(), Object.keys(native).sort());
      for (const [file, canvas] of Object.entries(snapshots)) {
        const result = await compareWithPng(page, canvas, native[file]);
        assert.equal(result.differing, 0, `${file}: first difference at ${JSON.stringify(result.first)}`);
      }
      const keydowns = await page.evaluate(() => window.keydowns);
      assert.deepEqual([...new Set(keydowns)], enter === 'keydown' ? ['Enter'] : []);
      assert.equal(await focused(page), 'keys');
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

// An input method's composition, with Enter pressed before it was committed and after: the
// answer is the composed word either way, typed once.
const COMPOSITIONS = [
  { name: 'Enter before the commit', commitFirst: false },
  { name: 'Enter after the commit', commitFirst: true },
];

for (const { name, commitFirst } of COMPOSITIONS) {
  test(`a composed answer with ${name} is judged as typed`, async () => {
    const dir = tempDir();
    try {
      const script = 'type Kovács Győző\nkey Enter\ntype k\nkey Enter\ntype H\nkey Enter\n' +
                     'snapshot right_answer.png\nkey Enter\ntype He\nsnapshot typed.png\n';
      const native = nativeReplay(script, dir);
      const { page, errors } = await openPage(browser.context);
      await replay(page, parseScript(script.split('type H\n')[0]));
      await page.tap('#view');
      const cdp = await browser.context.newCDPSession(page);
      const enter = async () => {
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter',
                                                   windowsVirtualKeyCode: 13 });
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter',
                                                   windowsVirtualKeyCode: 13 });
      };
      // The right answer (H), composed.
      await cdp.send('Input.imeSetComposition', { text: 'H', selectionStart: 1, selectionEnd: 1 });
      if (commitFirst) await cdp.send('Input.insertText', { text: 'H' });
      await enter();
      if (!commitFirst) await cdp.send('Input.insertText', { text: 'H' });
      await settle(page);
      let result = await compareWithPng(page, await readCanvas(page), native['right_answer.png']);
      assert.equal(result.differing, 0, `right answer: ${JSON.stringify(result.first)}`);
      // The next question's prompt, and a word composed in two steps there: nothing of the
      // first answer came along, and the second is typed once.
      await enter();
      await settle(page);
      await cdp.send('Input.imeSetComposition', { text: 'H', selectionStart: 1, selectionEnd: 1 });
      await cdp.send('Input.imeSetComposition', { text: 'He', selectionStart: 2, selectionEnd: 2 });
      await cdp.send('Input.insertText', { text: 'He' });
      await settle(page);
      result = await compareWithPng(page, await readCanvas(page), native['typed.png']);
      assert.equal(result.differing, 0, `typed: ${JSON.stringify(result.first)}`);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

// The visual viewport made smaller than the window (the page zoomed in, as an on-screen
// keyboard leaves less of the window to see): the picture shrinks into it, whole and 4:3.
test('the picture stays whole and 4:3 inside what the window shows', async () => {
  const { page, errors } = await openPage(browser.context, { clock: false });
  await replay(page, parseScript('type Kovács\n'));
  const cdp = await browser.context.newCDPSession(page);
  for (const [width, height, scale] of [[1024, 768, 1], [1024, 768, 2], [800, 1280, 1.5],
                                        [1280, 800, 2.5]]) {
    await page.setViewportSize({ width, height });
    await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: scale });
    await page.waitForFunction((s) => Math.abs(window.visualViewport.scale - s) < 0.01, scale);
    // The page lays out again on the viewport's resize event.
    await page.waitForTimeout(200);
    const got = await page.evaluate(() => {
      const seen = window.visualViewport;
      const r = document.getElementById('view').getBoundingClientRect();
      return { seen: [seen.offsetLeft, seen.offsetTop, seen.width, seen.height],
               view: [r.left, r.top, r.width, r.height] };
    });
    const [sx, sy, sw, sh] = got.seen, [vx, vy, vw, vh] = got.view;
    const at = `${width}x${height} at ${scale}: ${JSON.stringify(got)}`;
    assert.ok(sw < width / scale + 1 && sh < height / scale + 1, at);
    assert.ok(vx >= sx - 1 && vy >= sy - 1 && vx + vw <= sx + sw + 1 && vy + vh <= sy + sh + 1, at);
    assert.ok(Math.abs(vw * 3 - vh * 4) <= 4, at);
    assert.ok(Math.abs(vw - sw) <= 1 || Math.abs(vh - sh) <= 1, at);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
