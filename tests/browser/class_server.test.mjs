// The page served by a real class server (zumplek --serve on loopback): each pass's row goes
// through the page's outbox to the server, is stored once, waits in the outbox (across a
// reload) while the server is down, and arrives when it is back; the line under the drill says
// which it is.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { keptIn, launch, parseScript, replay, tempDir } from './support.mjs';
import { startServer as startWith, stopServer, storedRows as storedIn,
         openServed as openIn } from './class_server.mjs';

let browser;
let dir;
before(async () => {
  browser = await launch();
  dir = tempDir('zumplek-class-');
  writeFileSync(path.join(dir, 'zumplek.conf'),
                'RESTART_WORD = pim\nQUIT_WORD = hoxa\nCLASS = 7.b\n');
});
after(async () => {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
});

const startServer = (listen) => startWith(dir, listen);
const storedRows = () => storedIn(dir);

// A pass that reaches the results screen at once: the time runs out over question 2.
const PASS = (name) => `type ${name}\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\nkey Enter\n` +
                       'key Enter\nkey Enter\n';
const NEXT_PUPIL = 'type pim\nkey Enter\n';

const openServed = (port) => openIn(browser.context, port);

// The outbox's items in the page's store (nothing in localStorage).
async function outbox(page) {
  assert.equal(await page.evaluate(() => localStorage.length), 0);
  return (await page.evaluate(keptIn, null)).outbox;
}
async function waitForOutbox(page, test) {
  for (let round = 0; round < 300; round++) {
    if (test(await outbox(page))) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the outbox never came to be as the test waits for');
}

const delivery = (page) => page.evaluate(
  () => document.getElementById('delivery')?.textContent ?? '');

test('each pass arrives once, and waits in the outbox across a reload while the server is down',
     async () => {
  let server = await startServer();
  const { port, join } = server;
  const { page, errors } = await openServed(port);
  // The page holds the teacher's settings with both words as hashes.
  const settings = await page.textContent('#settings');
  assert.match(settings, /QUIT_WORD_HASH = \$argon2id\$/);
  assert.doesNotMatch(settings, /hoxa|pim/);

  await replay(page, parseScript(PASS('Kiss Anna')));
  await page.waitForFunction(() => /megérkezett/.test(
    document.getElementById('delivery')?.textContent ?? ''));
  let rows = storedRows();
  assert.equal(rows.length, 1);
  assert.equal(rows[0][1], join);
  assert.equal(rows[0][2], 'Kiss Anna');
  assert.deepEqual(await outbox(page), []);

  // The teacher's dashboard, opened with the printed key, lists the lesson's results.
  const dashboard = await browser.context.newPage();
  const dashboardErrors = [];
  dashboard.on('pageerror', (error) => dashboardErrors.push(error.message));
  // The policy refusing anything of the dashboard's own would show here.
  dashboard.on('console', (m) => {
    if (/Content Security Policy|Refused/.test(m.text())) dashboardErrors.push(m.text());
  });
  await dashboard.goto(`http://127.0.0.1:${port}/tanar?kulcs=${server.key}`);
  assert.equal(new URL(dashboard.url()).search, '');  // the key left the address bar
  await dashboard.waitForFunction(() => document.querySelectorAll('#passes tbody tr').length === 1);
  assert.equal(await dashboard.textContent('#join'), join);
  assert.match(await dashboard.textContent('#passes tbody'), /Kiss Anna/);

  // The server is killed; the next pupil's result waits in the outbox.
  await stopServer(server, 'SIGKILL');
  await replay(page, parseScript(NEXT_PUPIL + PASS('Nagy Béla')));
  await page.waitForFunction(() => /még nem/.test(
    document.getElementById('delivery')?.textContent ?? ''));
  const waiting = await outbox(page);
  assert.equal(waiting.length, 1);
  assert.equal(waiting[0].join, join);
  assert.match(waiting[0].row, /,Nagy Béla,/);

  // Back on the same address, the lesson goes on; the outbox is sent when the browser says it
  // is online again, and once more after a reload, which changes nothing.
  server = await startServer(`127.0.0.1:${port}`);
  assert.equal(server.join, join);
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await waitForOutbox(page, (items) => items.length === 0);
  assert.match(await delivery(page), /megérkezett/);
  rows = storedRows();
  assert.deepEqual(rows.map((r) => r[2]), ['Kiss Anna', 'Nagy Béla']);
  // A restarted server prints a new key; its dashboard shows the late result once.
  await dashboard.goto(`http://127.0.0.1:${port}/tanar?kulcs=${server.key}`);
  await dashboard.waitForFunction(() => document.querySelectorAll('#passes tbody tr').length === 2);
  assert.match(await dashboard.textContent('#passes tbody'), /Nagy Béla/);
  assert.deepEqual(dashboardErrors, []);
  await dashboard.close();
  assert.deepEqual(errors, []);
  await page.close();
  assert.equal(await stopServer(server, 'SIGTERM'), 0);
});

test('a result kept while the server is down survives a reload and arrives after it',
     async () => {
  let server = await startServer();
  const { port } = server;
  const { page, errors } = await openServed(port);
  await stopServer(server, 'SIGTERM');
  await replay(page, parseScript(PASS('Tóth Cili')));
  await waitForOutbox(page, (items) => items.length === 1);
  server = await startServer(`127.0.0.1:${port}`);
  await page.reload();
  await waitForOutbox(page, (items) => items.length === 0);
  assert.match(await delivery(page), /megérkezett/);
  const names = storedRows().map((r) => r[2]);
  assert.equal(names.filter((n) => n === 'Tóth Cili').length, 1);
  assert.deepEqual(errors, []);
  await page.close();
  assert.equal(await stopServer(server, 'SIGTERM'), 0);
});
