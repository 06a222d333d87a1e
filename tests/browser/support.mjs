// What the browser tests share: Debian's chromium through playwright-core, the page opened
// from file:// on a clock the test moves, a native headless replay of the same keys, and the
// screen read back from the page's canvas.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const PAGE = process.env.ZUMPLEK_PAGE || path.join(ROOT, 'build-web/zumplek.html');
export const NATIVE = process.env.ZUMPLEK_NATIVE || path.join(ROOT, 'build/zumplek');

// The moment the fake clock starts from, and when it stops flowing by itself.
export const START = new Date('2026-12-23T09:00:00');
const PAUSE_AFTER_MS = 1000;

// Where a copy of the page keeps its rows in the browser's storage: a name made from its quit
// word's verifier (`kind` 'word' with the plain word's code-page-437 bytes, or 'hash' with its
// hash), which the copies of later versions must find again.
export const rowsKey = (kind, bytes) => 'zumplek.eredmenyek.' +
  createHash('sha256').update(Buffer.concat([Buffer.from(`${kind}\n`), Buffer.from(bytes)]))
    .digest('hex');

// In the page (plain script, for every engine's driver): what the page's store holds for the
// copy named `copy` (rowsKey): { rows (the text of its rows in order), outbox (the address's
// items), moved (the notes of what came over from localStorage) }, or null when there is no
// store yet. Looking creates nothing: an open that would create the database is called off.
export function keptIn(copy) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('zumplek');
    request.onupgradeneeded = () => request.transaction.abort();
    request.onerror = (event) => {
      event.preventDefault();
      if (request.error && request.error.name === 'AbortError') resolve(null);
      else reject(request.error);
    };
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction(['rows', 'outbox', 'moved'], 'readonly');
      const all = {};
      transaction.objectStore('rows').getAll().onsuccess = (event) => {
        all.rows = event.target.result.filter((r) => r.copy === copy).map((r) => r.row).join('');
      };
      transaction.objectStore('outbox').getAll().onsuccess = (event) => {
        all.outbox = event.target.result;
      };
      const moved = transaction.objectStore('moved');
      moved.getAllKeys().onsuccess = (keys) => {
        moved.getAll().onsuccess = (values) => {
          all.moved = Object.fromEntries(keys.target.result.map(
            (key, i) => [key, values.target.result[i]]));
        };
      };
      transaction.oncomplete = () => { db.close(); resolve(all); };
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

// In the page: the copies that have rows in the page's store, by name.
export function copiesKept() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('zumplek');
    request.onupgradeneeded = () => request.transaction.abort();
    request.onerror = (event) => {
      event.preventDefault();
      if (request.error && request.error.name === 'AbortError') resolve([]);
      else reject(request.error);
    };
    request.onsuccess = () => {
      const db = request.result;
      const all = db.transaction(['rows'], 'readonly').objectStore('rows').getAll();
      all.onsuccess = () => {
        db.close();
        resolve([...new Set(all.result.map((r) => r.copy))].sort());
      };
      all.onerror = () => reject(all.error);
    };
  });
}

// In the page: every database and localStorage item of the page's address gone, as a
// browser's "clear site data" leaves it.
export async function forgetKept() {
  localStorage.clear();
  for (const { name } of await indexedDB.databases()) {
    await new Promise((resolve, reject) => {
      const request = indexedDB.deleteDatabase(name);
      request.onsuccess = resolve;
      request.onerror = () => reject(request.error);
    });
  }
}

// A certificate for 127.0.0.1 valid for two days, and its key, as a school's would be, made
// with openssl into `keyFile` and `certFile`.
export function makeCertificate(keyFile, certFile) {
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt',
                           'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
                           '-keyout', keyFile, '-out', certFile, '-subj', '/CN=127.0.0.1',
                           '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
}

export function tempDir(prefix = 'zumplek-web-') {
  return mkdtempSync(path.join(tmpdir(), prefix));
}

// A browser of its own (fresh profile), headless, with nothing that reaches the network;
// `device` adds to the context's options (a tablet: isMobile, hasTouch, its viewport).
export async function launch(device = {}) {
  const profile = tempDir('zumplek-profile-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1280, height: 720 },
    ...device,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return {
    context,
    profile,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

const clocked = new WeakSet();

// Opens `file` (the built page unless told) from file:// on a fake clock that stands still a
// second after the page opened; the page's errors, and whatever its Content-Security-Policy
// refused, fail the test through `errors`. `init` runs in the page before its own scripts.
export async function openPage(context, { file = PAGE, hash = '', clock = true, init = null } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.exposeFunction('zumplekTestViolation', (text) => errors.push(text));
  await page.addInitScript(() => {
    window.addEventListener('securitypolicyviolation', (event) => {
      window.zumplekTestViolation(`refused by ${event.effectiveDirective}: ${event.blockedURI}`);
    }, true);
  });
  if (init) await page.addInitScript(init);
  // The fake clock belongs to the whole browser context: a page without it gets real time.
  if (clock) {
    await page.clock.install({ time: START });
    clocked.add(context);
  } else if (clocked.has(context)) {
    await page.clock.resume();
  }
  await page.goto(pathToFileURL(file).href + hash);
  // A second after the start, or a moment from now when the page took longer than that to open
  // (a loaded machine): a pause in the past is refused.
  if (clock) {
    const now = await page.evaluate(() => Date.now());
    await page.clock.pauseAt(new Date(Math.max(START.getTime() + PAUSE_AFTER_MS, now + 100)));
  }
  return { page, errors };
}

async function pageState(page) {
  return page.evaluate(() => ({
    waiting: zumplekPage.state.waiting,
    left: zumplekPage.state.until - performance.now(),
    ended: !!zumplekPage.state.ended,
  }));
}

// Lets the drill run until it waits for a key with nothing typed ahead, moving the fake clock
// through its timed waits (a tone, the pause before "Hit any key") as the native virtual
// clock does.
export async function settle(page) {
  for (let round = 0; round < 10000; round++) {
    const state = await pageState(page);
    if (state.ended || state.waiting === 'key') return state;
    if (state.waiting === 'until') {
      await page.clock.runFor(Math.max(1, Math.ceil(state.left)));
    } else {
      await new Promise((resolve) => setTimeout(resolve, 2));
    }
  }
  throw new Error('the page never came to wait for a key');
}

// The steps of a native replay script, as { kind, value }.
export function parseScript(text) {
  const steps = [];
  for (const line of text.split('\n')) {
    if (line.trim() === '' || line.trimStart().startsWith('#')) continue;
    const space = line.indexOf(' ');
    const kind = space < 0 ? line : line.slice(0, space);
    const value = space < 0 ? '' : line.slice(space + 1);
    steps.push({ kind, value });
  }
  return steps;
}

// The native program's key names as Playwright (and Puppeteer) name them.
export const KEY_NAMES = { Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
                    Space: ' ', Break: 'Pause', Ctrl: 'Control' };

function playwrightKey(name) {
  return name.split('+').map((part) => KEY_NAMES[part] || part).join('+');
}

// The keyboard that replay() types with: real key events.
export const KEYBOARD = {
  type: (page, text) => page.keyboard.type(text),
  key: (page, name) => page.keyboard.press(playwrightKey(name)),
};

// Types the script's steps into the page with `keyboard`'s events (real key events unless
// told); each snapshot is the canvas read back, in `snapshots` under its file name. Returns
// the snapshots.
export async function replay(page, steps, keyboard = KEYBOARD) {
  const snapshots = {};
  for (const step of steps) {
    await settle(page);
    if (step.kind === 'type') {
      await keyboard.type(page, step.value);
    } else if (step.kind === 'key') {
      for (const name of step.value.split(/\s+/)) await keyboard.key(page, name);
    } else if (step.kind === 'wait') {
      await page.clock.runFor(Math.round(Number(step.value) * 1000));
    } else if (step.kind === 'snapshot') {
      snapshots[step.value] = await readCanvas(page);
    } else {
      throw new Error(`unknown script step ${step.kind}`);
    }
  }
  await settle(page);
  return snapshots;
}

// The 320 x 200 canvas as RGBA bytes (base64).
export async function readCanvas(page) {
  return page.evaluate(canvasBytes);
}

// Runs the native program headless on `script` in `dir` (with `settings` as its settings file
// when given); returns the snapshots' PNG bytes by file name (and the WAV capture when asked).
export function nativeReplay(scriptText, dir, { audio = false, settings = null } = {}) {
  const script = path.join(dir, 'script.txt');
  writeFileSync(script, scriptText);
  const args = ['--headless', '--script', script];
  if (audio) args.push('--audio-out', path.join(dir, 'native.wav'));
  if (settings) {
    writeFileSync(path.join(dir, 'settings.conf'), settings);
    args.push('--config', path.join(dir, 'settings.conf'));
  }
  execFileSync(NATIVE, args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
  const snapshots = {};
  for (const name of readdirSync(dir)) {
    if (name.endsWith('.png')) snapshots[name] = readFileSync(path.join(dir, name));
  }
  return snapshots;
}

// In the page: how many pixels of `canvas` (the 320 x 200 canvas read back, base64 RGBA)
// differ from `png` (base64 PNG bytes, decoded by the browser itself); with the first one
// that differs. Plain script, so every engine's driver can run it.
export async function comparePixels({ canvas, png }) {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const surface = document.createElement('canvas');
  surface.width = bitmap.width;
  surface.height = bitmap.height;
  const draw = surface.getContext('2d');
  draw.drawImage(bitmap, 0, 0);
  const want = draw.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const got = Uint8Array.from(atob(canvas), (c) => c.charCodeAt(0));
  if (bitmap.width !== 320 || bitmap.height !== 200 || got.length !== want.length) {
    return { differing: -1, first: null };
  }
  let differing = 0, first = null;
  for (let i = 0; i < want.length; i += 4) {
    if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
      if (first === null) first = { x: (i / 4) % 320, y: Math.floor(i / 4 / 320) };
      differing++;
    }
  }
  return { differing, first };
}

// In the page: the 320 x 200 canvas as RGBA bytes (base64).
export function canvasBytes() {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// How many pixels of the canvas read back differ from the native PNG, decoded by the browser
// itself; with the first one that differs.
export async function compareWithPng(page, canvasBase64, pngBytes) {
  return page.evaluate(comparePixels, { canvas: canvasBase64, png: pngBytes.toString('base64') });
}

// Every run of tones the page handed to Web Audio (since its audio log was last emptied),
// rendered on its own through an OfflineAudioContext from its sample 0, as the page schedules
// its blocks, with `silence` samples after it: [{ blocks, samples }], samples as 16-bit values.
export async function renderedRuns(page, silence = 0) {
  return page.evaluate(async (after) => {
    const runs = [];
    for (const entry of zumplekPage.audio.log) {
      if ('run' in entry) runs.push([]);
      else if ('samples' in entry) runs[runs.length - 1].push(entry);
    }
    const rendered = [];
    for (const blocks of runs) {
      const end = Math.max(...blocks.map((b) => b.first + b.samples.length));
      const context = new OfflineAudioContext(1, end + after, 48000);
      for (const block of blocks) {
        const buffer = context.createBuffer(1, block.samples.length, 48000);
        buffer.copyToChannel(block.samples, 0);
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(context.destination);
        source.start(block.first / 48000);
      }
      const out = (await context.startRendering()).getChannelData(0);
      rendered.push({ blocks: blocks.length, samples: Array.from(out, (x) => Math.round(x * 32768)) });
    }
    return rendered;
  }, silence);
}

// The results view's report (the report page of the kept rows, as `zumplek --report --html`
// writes it), once it shows: its passes class by class, each row as its cells' text.
export const REPORT = '#results .report';
export async function shownPasses(page) {
  return page.$$eval(`${REPORT} table.passes tbody tr`, (trs) => trs.map(
    (tr) => Array.from(tr.cells, (td) => td.textContent)));
}
// Waits until the results view's report shows no pass (after the clearing).
export async function noPassShown(page) {
  await page.waitForFunction((report) => document.querySelector(report) !== null &&
    document.querySelectorAll(`${report} table.passes tbody tr`).length === 0, REPORT);
}

// The 16-bit samples of a WAV file's data chunk.
export function wavSamples(file) {
  const bytes = readFileSync(file);
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      return new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8,
                                               bytes.byteOffset + at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file} has no data chunk`);
}
