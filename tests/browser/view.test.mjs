// The picture in the window: the 320 x 200 canvas prescaled by whole numbers into the view,
// which the page fits at 4:3 into the window (the browser's linear scaling does the rest);
// a double click asks for full screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, parseScript, replay } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Window size, and the view's prescaled size and its box in the window.
const SIZES = [
  { window: [1280, 720], pixels: [960, 600], box: [160, 0, 960, 720] },
  { window: [800, 600], pixels: [640, 600], box: [0, 0, 800, 600] },
  { window: [1000, 1000], pixels: [960, 600], box: [0, 125, 1000, 750] },
  { window: [300, 200], pixels: [320, 200], box: [17, 0, 266, 200] },
];

test('the view is the canvas prescaled by whole numbers, in a 4:3 box of the window', async () => {
  const { page, errors } = await openPage(browser.context, { clock: false });
  await replay(page, parseScript('type Kovács Győző\n'));
  for (const { window, pixels, box } of SIZES) {
    await page.setViewportSize({ width: window[0], height: window[1] });
    // The page lays out again on the resize event, which comes with the next frame.
    await page.waitForFunction((width) => document.getElementById('view')
      .getBoundingClientRect().width === width, box[2]);
    const got = await page.evaluate(() => {
      const view = document.getElementById('view');
      const r = view.getBoundingClientRect();
      // Every view pixel is the canvas pixel it covers, by whole-number steps.
      const screen = document.getElementById('screen');
      const a = screen.getContext('2d').getImageData(0, 0, 320, 200).data;
      const b = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
      const kx = view.width / 320, ky = view.height / 200;
      let differing = 0;
      for (let y = 0; y < view.height; y++) {
        for (let x = 0; x < view.width; x++) {
          const i = 4 * (y * view.width + x);
          const j = 4 * (Math.floor(y / ky) * 320 + Math.floor(x / kx));
          if (b[i] !== a[j] || b[i + 1] !== a[j + 1] || b[i + 2] !== a[j + 2]) differing++;
        }
      }
      return { pixels: [view.width, view.height], box: [r.left, r.top, r.width, r.height],
               differing };
    });
    assert.deepEqual(got.pixels, pixels, `window ${window}`);
    assert.deepEqual(got.box, box, `window ${window}`);
    assert.equal(got.differing, 0, `window ${window}`);
  }
  await page.dblclick('#view');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.deepEqual(errors, []);
  await page.close();
});

// Before the first key the hint line sits below the picture, never over it, at any size;
// the first key takes it away and gives the picture the whole window.
const HINT_SIZES = [[1280, 720], [1920, 1200], [1024, 768], [800, 600], [400, 300], [320, 200],
                    [360, 640], [1000, 1000]];

test('the hint line never covers the picture', async () => {
  const { page, errors } = await openPage(browser.context, { clock: false });
  const boxes = () => page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    return { view: box('view'), hint: box('hint'), hidden: document.getElementById('hint').hidden,
             window: [window.innerWidth, window.innerHeight] };
  });
  for (const [width, height] of HINT_SIZES) {
    await page.setViewportSize({ width, height });
    // The page lays out again on the resize event, which comes with the next frame.
    await page.waitForFunction((w) => document.getElementById('hint')
      .getBoundingClientRect().width === w, width);
    const { view, hint, hidden } = await boxes();
    const at = `${width}x${height}: ${JSON.stringify({ view, hint })}`;
    assert.equal(hidden, false);
    assert.ok(view.bottom <= hint.top, at);
    assert.ok(hint.top >= 0 && hint.bottom <= height && hint.left >= 0 && hint.right <= width, at);
    assert.ok(view.top >= 0 && view.left >= 0 && view.right <= width, at);
    assert.ok(Math.abs((view.right - view.left) * 3 - (view.bottom - view.top) * 4) <= 4, at);
  }
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.keyboard.press('K');
  const after = await boxes();
  assert.equal(after.hidden, true);
  assert.deepEqual(after.view, { left: 160, top: 0, right: 1120, bottom: 720 });
  // The line shown again mid-pass, with a longer notice (as a learning platform's): the
  // picture makes room for it again.
  await page.setViewportSize({ width: 400, height: 300 });
  await page.evaluate(() => {
    const hint = document.getElementById('hint');
    hint.textContent = 'Az eredmény nem jutott el a tanulási platformra (101: a platform hibája).';
    hint.hidden = false;
  });
  await page.waitForFunction(() => document.getElementById('hint').getBoundingClientRect().width === 400);
  const notice = await boxes();
  assert.ok(notice.view.bottom <= notice.hint.top && notice.hint.bottom <= 300, JSON.stringify(notice));
  assert.deepEqual(errors, []);
  await page.close();
});

test('waiting for a key, the page sets no timer and asks for no frame', async () => {
  // Every way the page could wake itself, counted from before its own scripts run.
  const count = () => {
    window.wakeUps = { timeouts: 0, intervals: 0, frames: 0 };
    const wrap = (name, field) => {
      const original = window[name].bind(window);
      window[name] = (...args) => { window.wakeUps[field]++; return original(...args); };
    };
    wrap('setTimeout', 'timeouts');
    wrap('setInterval', 'intervals');
    wrap('requestAnimationFrame', 'frames');
  };
  const { page, errors } = await openPage(browser.context, { clock: false, init: count });
  // At the name prompt, after a few keys and after a wrong answer's tone (whose audio context
  // keeps running, with no timer of the page's own).
  await replay(page, parseScript('type Kovács\nkey Backspace\n'));
  const idle = async (ms) => {
    const before = await page.evaluate(() => ({ ...window.wakeUps }));
    await new Promise((resolve) => setTimeout(resolve, ms));
    const after = await page.evaluate(() => ({ ...window.wakeUps }));
    return { timeouts: after.timeouts - before.timeouts, intervals: after.intervals - before.intervals,
             frames: after.frames - before.frames };
  };
  assert.deepEqual(await idle(1500), { timeouts: 0, intervals: 0, frames: 0 });
  await replay(page, parseScript('key Enter\ntype k\nkey Enter\ntype x\nkey Enter\n'));
  await new Promise((resolve) => setTimeout(resolve, 2500));
  assert.equal(await page.evaluate(() => zumplekPage.audio.context.state), 'running');
  // The counting sees the page's timers: the tone's wait and the audio's idle spell.
  assert.ok(await page.evaluate(() => window.wakeUps.timeouts) > 0);
  assert.deepEqual(await idle(1500), { timeouts: 0, intervals: 0, frames: 0 });
  assert.deepEqual(errors, []);
  await page.close();
});
