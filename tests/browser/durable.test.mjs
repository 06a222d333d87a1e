// A kept pass survives the browser: Chromium and Firefox ESR, each on a profile of its own,
// killed with SIGKILL (the browser and every process it started) a moment after the results
// screen, then started again on the same profile: the results view lists the pass, once. And
// the page keeps its rows durably from file://, over http and over https in every engine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { createServer as createSecureServer } from 'node:https';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { KEY_NAMES, PAGE, REPORT, keptIn, parseScript, rowsKey, tempDir } from './support.mjs';
import { ENGINES, clockedCopy, firefox, missing, replay, settle } from './engines.mjs';

const CHROMIUM = '/usr/bin/chromium';

// Debian's chromium started by the test itself (so that the test can kill it), headless, on
// `profile`, and driven over its DevTools connection; without its sandbox, as playwright-core
// starts it for the other tests.
async function chromiumOn(profile) {
  const child = spawn(CHROMIUM, ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                                 '--no-first-run',
                                 '--disable-background-networking', '--disable-component-update',
                                 '--disable-sync', `--user-data-dir=${profile}`,
                                 '--remote-debugging-port=0',
                                 // the tests' own certificate for https on loopback
                                 '--ignore-certificate-errors', 'about:blank'],
                      { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  const ended = new Promise((resolve) => child.once('exit', resolve));
  const endpoint = await new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (data) => {
      text += data;
      const found = text.match(/DevTools listening on (ws:\/\/\S+)/);
      if (found) resolve(found[1]);
    });
    child.once('exit', (code) => reject(new Error(`chromium ended (${code}): ${text}`)));
  });
  const browser = await chromium.connectOverCDP(endpoint);
  const context = browser.contexts()[0];
  const page = context.pages()[0] ?? await context.newPage();
  const stop = async (signal) => {
    if (child.exitCode === null && child.signalCode === null) process.kill(-child.pid, signal);
    await ended;
  };
  return {
    name: `Chromium ${browser.version()}`,
    open: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    type: (text) => page.keyboard.type(text),
    press: (name) => page.keyboard.press(KEY_NAMES[name] || name),
    kill: () => stop('SIGKILL'),
    close: () => stop('SIGTERM'),
  };
}

const BROWSERS = [
  { name: 'Chromium', needs: [CHROMIUM], start: chromiumOn },
  { name: 'Firefox ESR', needs: ENGINES.find((e) => e.name === 'Firefox ESR').needs,
    start: (profile) => firefox({ profile }) },
];

// A pass that reaches the results screen at once: the time runs out over question 2.
const PASS = 'type Kiss Anna\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\nkey Enter\n' +
             'key Enter\nkey Enter\n';

const skipped = (needs) => {
  const absent = missing({ needs });
  return absent.length > 0 && process.env.ZUMPLEK_ALL_ENGINES !== '1' &&
         `not installed: ${absent.join(', ')}`;
};

async function until(engine, fn, what, arg) {
  for (let round = 0; round < 300; round++) {
    const value = await engine.evaluate(fn, arg);
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`never came: ${what}`);
}

// The names the results view lists after the quit word.
async function namesInView(engine, url) {
  await engine.open(url + '#eredmenyek');
  await until(engine, () => document.activeElement?.id === 'quit-word', 'the word box');
  await engine.type('hoxa');
  await engine.press('Enter');
  await until(engine, (report) => document.querySelector(report) !== null,
              'the report of the passes', REPORT);
  return engine.evaluate((report) => Array.from(
    document.querySelectorAll(`${report} table.passes tbody tr`), (tr) => tr.cells[1].textContent),
                         REPORT);
}

// The moment after the results screen when the browser dies: a second after it (as a pupil
// closes a laptop), and at once (the row counts as kept only once it is on the disk).
for (const { name, needs, start } of BROWSERS) {
  for (const after of [1000, 0]) {
    test(`${name}: a pass survives the browser killed ${after} ms after the results screen`,
         { skip: skipped(needs) }, async (t) => {
      const dir = tempDir();
      const profile = tempDir('zumplek-profile-');
      let engine = null;
      try {
        const url = clockedCopy(PAGE, dir);
        engine = await start(profile);
        t.diagnostic(engine.name);
        await engine.open(url);
        await replay(engine, parseScript(PASS));
        // The results screen is drawn, its tones played, and the drill waits at its prompt.
        assert.equal((await settle(engine)).waiting, 'key');
        assert.deepEqual(await engine.evaluate(() => window.pageErrors), []);
        await new Promise((resolve) => setTimeout(resolve, after));
        await engine.kill();

        engine = await start(profile);
        assert.deepEqual(await namesInView(engine, url), ['Kiss Anna']);
        const kept = await engine.evaluate(keptIn, rowsKey('word', 'hoxa'));
        assert.equal(kept.rows.split('\r\n').filter((row) => row.includes(',Kiss Anna,')).length, 1);
        assert.deepEqual(await engine.evaluate(() => window.pageErrors), []);
      } finally {
        if (engine) await engine.close();
        rmSync(dir, { recursive: true, force: true });
        rmSync(profile, { recursive: true, force: true });
      }
    });
  }
}

// The page's copy served on loopback over http, and over https with a certificate made for
// the test, as a web server serves it.
async function serve(file, dir) {
  const body = readFileSync(file);
  const answer = (request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(body);
  };
  const key = path.join(dir, 'key.pem'), certificate = path.join(dir, 'certificate.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
                           '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
                           '-keyout', key, '-out', certificate], { stdio: 'ignore' });
  const servers = [createServer(answer),
                   createSecureServer({ key: readFileSync(key), cert: readFileSync(certificate) },
                                      answer)];
  const urls = [];
  for (const [server, scheme] of [[servers[0], 'http'], [servers[1], 'https']]) {
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    urls.push(`${scheme}://127.0.0.1:${server.address().port}/${path.basename(file)}`);
  }
  return {
    urls,
    close: () => Promise.all(servers.map((server) => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();  // the browser's kept-alive one too
    }))),
  };
}

const EVERY_ENGINE = [
  { name: 'Chromium', needs: [CHROMIUM], start: async () => {
    const profile = tempDir('zumplek-profile-');
    const engine = await chromiumOn(profile);
    return { ...engine, async close() {
      await engine.close();
      rmSync(profile, { recursive: true, force: true });
    } };
  } },
  ...ENGINES,
];

for (const { name, needs, start } of EVERY_ENGINE) {
  test(`${name}: rows are kept in IndexedDB from file://, over http and over https`,
       { skip: skipped(needs) }, async (t) => {
    const dir = tempDir();
    const engine = await start();
    t.diagnostic(engine.name);
    try {
      const file = clockedCopy(PAGE, dir);
      const served = await serve(new URL(file).pathname, dir);
      try {
        for (const url of [file, ...served.urls]) {
          await engine.open(url);
          await replay(engine, parseScript(PASS));
          assert.equal(await engine.evaluate(() => zumplekStore.durable()), true, url);
          const kept = await engine.evaluate(keptIn, rowsKey('word', 'hoxa'));
          assert.equal(kept.rows.split('\r\n').filter((row) => row.includes(',Kiss Anna,')).length,
                       1, url);
          assert.deepEqual(await engine.evaluate(() => window.pageErrors), [], url);
        }
      } finally {
        await served.close();
      }
    } finally {
      await engine.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
