// The page in the other engines from Debian's packages: Firefox ESR over WebDriver BiDi
// (puppeteer-core) and WebKitGTK through its own WebDriver (WebKitWebDriver, its MiniBrowser
// under an Xvfb of its own, driven by selenium-webdriver). Each engine is a driver with the
// same few calls: open a file, run a function in the page, type text and press keys (real
// key events from the engine's driver), close; and the process its browser runs under.
//
// These drivers have no clock of their own to move, so the page is opened as a copy with a
// clock put in front of its scripts: performance.now, Date and setTimeout on a time that
// stands still until the test moves it (timers due at once still run at once), as the
// Chromium tests' clock does.
import puppeteer from 'puppeteer-core';
import { Builder, Key } from 'selenium-webdriver';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { KEY_NAMES, START, canvasBytes, tempDir } from './support.mjs';

export const FIREFOX = '/usr/bin/firefox-esr';
export const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// The clock, as the first script of the page's copy.
function fakeClock(start) {
  const realSetTimeout = window.setTimeout.bind(window);
  const realClearTimeout = window.clearTimeout.bind(window);
  const RealDate = window.Date;
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  Object.defineProperty(performance, 'now', { value: () => now, configurable: true });
  class ClockDate extends RealDate {
    constructor(...args) {
      if (args.length === 0) super(start + now);
      else super(...args);
    }
    static now() { return start + now; }
  }
  window.Date = ClockDate;
  window.setTimeout = (callback, ms = 0, ...args) => {
    const id = nextId++;
    const due = now + Math.max(0, Number(ms) || 0);
    const run = () => { timers.delete(id); callback(...args); };
    if (due <= now) timers.set(id, { real: realSetTimeout(run, 0) });
    else timers.set(id, { due, run });
    return id;
  };
  window.clearTimeout = (id) => {
    const timer = timers.get(id);
    if (timer && timer.real !== undefined) realClearTimeout(timer.real);
    timers.delete(id);
  };
  // Moves the time on by `ms`, running each timer that falls due on the way at its time.
  window.testClock = {
    runFor(ms) {
      const end = now + ms;
      for (;;) {
        let first = null;
        for (const timer of timers.values()) {
          if (timer.due !== undefined && timer.due <= end && (!first || timer.due < first.due)) first = timer;
        }
        if (!first) break;
        now = first.due;
        first.run();
      }
      now = end;
    },
  };
}

// The page's own errors, gathered in `pageErrors` from before its scripts run.
function watchErrors() {
  window.pageErrors = [];
  window.addEventListener('error', (event) => window.pageErrors.push(String(event.message)));
  window.addEventListener('unhandledrejection', (event) => window.pageErrors.push(String(event.reason)));
}

// A copy of `file` in `dir` with the clock and the error watch in front of its scripts; its
// file:// address.
export function clockedCopy(file, dir) {
  const page = readFileSync(file, 'utf8');
  const clock = `<script>(${fakeClock})(${START.getTime()});(${watchErrors})();</script>`;
  const at = page.indexOf('<head>') + '<head>'.length;
  const copy = path.join(dir, path.basename(file));
  writeFileSync(copy, page.slice(0, at) + clock + page.slice(at));
  return pathToFileURL(copy).href;
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// `profile`: the folder of a profile to start on (and keep), in place of a fresh one.
export async function firefox({ profile = undefined } = {}) {
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: true,
    defaultViewport: { width: 1280, height: 720 }, userDataDir: profile,
    acceptInsecureCerts: true,  // the tests' own certificate for https on loopback
  });
  const page = await browser.newPage();
  const child = browser.process();
  return {
    name: `Firefox ESR ${(await browser.version()).replace(/^firefox\//, '')}`,
    pid: child.pid,
    // SIGKILL to the browser and every process it started (its own process group).
    kill: () => new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) { resolve(); return; }
      child.once('exit', () => resolve());
      process.kill(-child.pid, 'SIGKILL');
    }),
    open: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    type: (text) => page.keyboard.type(text),
    press: (name) => page.keyboard.press(name.split('+').map((k) => KEY_NAMES[k] || k).join('+')),
    close: () => browser.close(),
  };
}

// The X server for the MiniBrowser: its own display, found by -displayfd.
async function xvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x720x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
  return { display, stop: () => server.kill() };
}

// The MiniBrowser's driver now and then refuses key actions (an error with no message) while
// the machine is busy, before it sends any key: they are tried again, a few times.
async function perform(actions) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await actions();
    } catch (error) {
      if (attempt >= 4 || error.message) throw error;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
}

const WEBDRIVER_KEYS = { Enter: Key.ENTER, Backspace: Key.BACK_SPACE, Escape: Key.ESCAPE,
                         Tab: Key.TAB, Left: Key.ARROW_LEFT, Right: Key.ARROW_RIGHT,
                         Home: Key.HOME, End: Key.END, Delete: Key.DELETE, Space: ' ' };

async function webkit() {
  const screen = await xvfb();
  const port = await freePort();
  const server = spawn(WEBKIT_DRIVER, [`--port=${port}`],
                       { stdio: 'ignore', env: { ...process.env, DISPLAY: screen.display } });
  const stopAll = () => { server.kill(); screen.stop(); };
  try {
    let driver = null;
    for (let attempt = 0; !driver; attempt++) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: 'MiniBrowser',
          acceptInsecureCerts: true,  // the tests' own certificate for https on loopback
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
        }).build();
      } catch (error) {
        if (attempt >= 50) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
    // No limit on a script's time: the driver's own timer for it would run on the page's
    // clock, which the test moves by minutes at a time.
    await driver.manage().setTimeouts({ script: null });
    const version = (await driver.getCapabilities()).get('browserVersion');
    return {
      name: `WebKitGTK ${version}`,
      pid: server.pid,
      open: (url) => driver.get(url),
      evaluate: (fn, arg) => driver.executeScript(`return (${fn})(arguments[0]);`, arg),
      type: (text) => perform(() => driver.actions().sendKeys(text).perform()),
      press: (name) => perform(() => driver.actions().sendKeys(WEBDRIVER_KEYS[name] ?? name).perform()),
      async close() {
        try { await driver.quit(); } finally { stopAll(); }
      },
    };
  } catch (error) {
    stopAll();
    throw error;
  }
}

function pageState() {
  return { waiting: zumplekPage.state.waiting, left: zumplekPage.state.until - performance.now(),
           ended: !!zumplekPage.state.ended };
}

// Lets the drill run until it waits for a key, moving the clock through its timed waits.
export async function settle(engine) {
  for (let round = 0; round < 10000; round++) {
    const state = await engine.evaluate(pageState);
    if (state.ended || state.waiting === 'key') return state;
    if (state.waiting === 'until') {
      await engine.evaluate((ms) => window.testClock.runFor(ms), Math.max(1, Math.ceil(state.left)));
    } else {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }
  throw new Error('the page never came to wait for a key');
}

// Types the script's steps with the engine's real key events; each snapshot is the canvas read
// back (base64 RGBA), by its file name.
export async function replay(engine, steps) {
  const snapshots = {};
  for (const step of steps) {
    await settle(engine);
    if (step.kind === 'type') {
      await engine.type(step.value);
    } else if (step.kind === 'key') {
      for (const name of step.value.split(/\s+/)) await engine.press(name);
    } else if (step.kind === 'wait') {
      await engine.evaluate((ms) => window.testClock.runFor(ms), Math.round(Number(step.value) * 1000));
    } else if (step.kind === 'snapshot') {
      snapshots[step.value] = await engine.evaluate(canvasBytes);
    } else {
      throw new Error(`unknown script step ${step.kind}`);
    }
  }
  await settle(engine);
  return snapshots;
}

// The engines, each with what it needs on this machine.
export const ENGINES = [
  { name: 'Firefox ESR', needs: [FIREFOX], start: firefox },
  { name: 'WebKitGTK', needs: [WEBKIT_DRIVER, MINIBROWSER], start: webkit },
];

export const missing = (engine) => engine.needs.filter((file) => !existsSync(file));

export { tempDir };
