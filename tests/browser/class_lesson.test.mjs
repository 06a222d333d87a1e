// A whole lesson at once on a real class server (zumplek --serve on loopback): several pupils,
// each in a browser context of their own, type whole passes with real keys while the teacher's
// dashboard is open in another. Each pupil shows as working (their question and errors so far),
// then as finished, each result within a second of being stored and once; a pupil who stops
// shows as gone quiet; a flood of progress notes from another machine is cut short while the
// lesson goes on, and stores nothing; and a server that never answers a progress note holds up
// neither the drill nor the result.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer, request } from 'node:http';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, START, parseScript, replay, tempDir } from './support.mjs';
import { startServer, stopServer, storedRows, openServed } from './class_server.mjs';

let browser;
let dir;
before(async () => {
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  dir = tempDir('zumplek-lesson-');
  writeFileSync(path.join(dir, 'zumplek.conf'),
                'RESTART_WORD = pim\nQUIT_WORD = hoxa\nCLASS = 7.b\n');
});
after(async () => {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
});

// The benchmark's pass of 30 questions (wrong at questions 2, 9 and 17), under each pupil's
// name, split where question 10 is asked; it ends on the results screen, before the quit word.
const PASS30 = readFileSync(path.join(ROOT, 'bench/pass30.txt'), 'utf8')
  .replace(/\nwait 2\ntype hoxa\nkey Enter\n$/, '\n');
function passOf(name) {
  const steps = parseScript(PASS30.replace(/^type Benchmark$/m, `type ${name}`));
  const asked = (n) => {  // the step after which question n is on the screen
    let enters = 0;
    for (let i = 0; i < steps.length; i++) {
      if (steps[i].kind === 'key' && steps[i].value === 'Enter' && ++enters === 2 * n) return i + 1;
    }
    throw new Error(`question ${n} is not in the pass`);
  };
  return { name: steps.slice(0, 2), toTen: steps.slice(2, asked(10)), rest: steps.slice(asked(10)) };
}
const PUPILS = ['Kiss Anna', 'Nagy <b>Béla</b>', 'Tóth Cili'];

// The dashboard's pupils table: name, state and the cells after it, by name.
async function pupilsShown(dashboard) {
  return dashboard.$$eval('#pupils tbody tr', (rows) => Object.fromEntries(rows.map((r) => [
    r.cells[0].textContent,
    { state: r.dataset.state, cells: Array.from(r.cells, (c) => c.textContent).slice(1) },
  ])));
}

// Waits (at most `ms`) until the dashboard shows `name` in `state`, and returns its row.
async function awaitPupil(dashboard, name, state, ms = 1000) {
  await dashboard.waitForFunction(([n, s]) => Array.from(
    document.querySelectorAll('#pupils tbody tr')).some(
    (r) => r.cells[0].textContent === n && r.dataset.state === s), [name, state], { timeout: ms });
  return (await pupilsShown(dashboard))[name];
}

// Waits (at most a second) until the dashboard shows `name` at `question`.
async function awaitQuestion(dashboard, name, question) {
  await dashboard.waitForFunction(([n, q]) => Array.from(
    document.querySelectorAll('#pupils tbody tr')).some(
    (r) => r.cells[0].textContent === n && r.cells[2].textContent === q), [name, question],
  { timeout: 1000 });
}

// Posts `count` progress notes from 127.0.0.2, `parallel` at a time; the statuses, counted.
async function flood(port, join, count, parallel = 16) {
  const statuses = {};
  let next = 0;
  const one = (i) => new Promise((resolve) => {
    const body = i % 5 === 4 ? '{"join":' : JSON.stringify({
      join, pass: `flood${String(i).padStart(15, '0')}`, name: `<img src=x onerror=alert(${i})>`,
      question: 1 + (i % 30), errors: 0 });
    const req = request({ host: '127.0.0.1', port, path: '/api/progress', method: 'POST',
                          localAddress: '127.0.0.2', agent: false,
                          headers: { 'Content-Type': 'application/json' } }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', () => resolve(0));
    req.end(body);
  });
  await Promise.all(Array.from({ length: parallel }, async () => {
    while (next < count) {
      const status = await one(next++);
      statuses[status] = (statuses[status] || 0) + 1;
    }
  }));
  return statuses;
}

test('a whole class at once: working, finished within a second and once, gone quiet; a flood '
     + 'of progress notes changes nothing', async () => {
  const server = await startServer(dir);
  const { port, join } = server;

  const teacher = await browser.newContext();
  await teacher.clock.install({ time: START });  // the dashboard's clock flows, and can be moved
  const dashboard = await teacher.newPage();
  const dashboardErrors = [];
  dashboard.on('pageerror', (error) => dashboardErrors.push(error.message));
  dashboard.on('console', (m) => {
    if (/Content Security Policy|Refused/.test(m.text())) dashboardErrors.push(m.text());
  });
  await dashboard.goto(`http://127.0.0.1:${port}/tanar?kulcs=${server.key}`);
  await dashboard.waitForFunction((code) => document.getElementById('join').textContent === code,
                                  join);
  // The address the pupils open, with its QR code drawn in the page.
  assert.equal(await dashboard.textContent('#address'), `http://127.0.0.1:${port}/`);
  assert.ok(await dashboard.$('#qr svg path'));

  const pupils = [];
  for (const name of PUPILS) {
    const context = await browser.newContext();
    pupils.push({ name, context, pass: passOf(name), ...await openServed(context, port) });
  }
  // The name typed: the pupil is on the dashboard within a second, before the first question.
  for (const p of pupils) {
    await replay(p.page, p.pass.name);
    const shown = await awaitPupil(dashboard, p.name, 'working');
    assert.deepEqual(shown.cells, ['dolgozik', 'még nem kezdte', '0', '', '']);
  }
  // All at once to question 10, two wrong answers behind them.
  await Promise.all(pupils.map((p) => replay(p.page, p.pass.toTen)));
  for (const p of pupils) {
    await awaitQuestion(dashboard, p.name, '10.');
    assert.deepEqual((await pupilsShown(dashboard))[p.name].cells,
                     ['dolgozik', '10.', '2', '', '']);
  }
  // Markup in a name is text on the dashboard.
  assert.equal(await dashboard.$('#pupils b'), null);

  // Another machine floods the server with notes while the pupils finish their passes.
  const [statuses] = await Promise.all([
    flood(port, join, 1500),
    Promise.all(pupils.map((p) => replay(p.page, p.pass.rest))),
  ]);
  // Refused over the machine's rate (429) or, its connections at their bound, at once (503).
  assert.ok((statuses[429] || 0) + (statuses[503] || 0) > 1000, JSON.stringify(statuses));
  assert.equal(statuses[0], undefined, 'the server kept answering');

  // Each result is on the dashboard within a second of the pupil's page hearing it is stored.
  for (const p of pupils) {
    await p.page.waitForFunction(() => /megérkezett/.test(
      document.getElementById('delivery')?.textContent ?? ''));
    const shown = await awaitPupil(dashboard, p.name, 'finished');
    assert.deepEqual(shown.cells.slice(0, 2), ['végzett', '']);
    assert.equal(shown.cells[2], '3');
    assert.equal(shown.cells[4], '4');
  }
  // Once each, in the pupils' table and among the results; nothing of the flood is stored.
  const results = await dashboard.$$eval('#passes tbody tr', (rows) => rows.map(
    (r) => r.cells[1].textContent));
  assert.deepEqual(results.sort(), [...PUPILS].sort());
  assert.equal(await dashboard.textContent('#count'), '3');
  const rows = storedRows(dir);
  assert.deepEqual(rows.map((r) => r[2]).sort(), [...PUPILS].sort());
  assert.ok(rows.every((r) => r[1] === join));
  const shownNow = await pupilsShown(dashboard);
  const floodShown = Object.keys(shownNow).filter((n) => n.startsWith('<img'));
  assert.ok(floodShown.length <= 64, `${floodShown.length} of the flood's passes shown`);
  assert.equal(await dashboard.$('#pupils img'), null);
  // The lesson's marks chart, from the report page's parts: three 4s.
  await dashboard.waitForFunction(() => document.querySelector(
    '#summary rect[data-mark="4"]')?.dataset.count === '3');

  // A pupil who stops at the first question goes quiet once nothing is heard for 90 seconds.
  const quiet = await browser.newContext();
  const late = { name: 'Csendes Csaba', ...await openServed(quiet, port) };
  await replay(late.page, parseScript('type Csendes Csaba\nkey Enter\ntype k\nkey Enter\n'));
  await awaitQuestion(dashboard, late.name, '1.');
  await dashboard.clock.runFor(80_000);
  assert.equal((await pupilsShown(dashboard))[late.name].state, 'working');
  await dashboard.clock.runFor(15_000);
  const gone = await awaitPupil(dashboard, late.name, 'quiet');
  assert.deepEqual(gone.cells, ['elhallgatott', '1.', '0', '', '']);
  assert.equal((await pupilsShown(dashboard))[PUPILS[0]].state, 'finished');

  // The printable report is the report page, with the lesson's passes.
  const [report] = await Promise.all([teacher.waitForEvent('page'), dashboard.click('#report')]);
  await report.waitForLoadState();
  assert.equal(await report.$$eval('table.passes tbody tr', (r) => r.length), 3);
  assert.match(await report.textContent('table.passes'), /Nagy <b>Béla<\/b>/);

  assert.deepEqual(dashboardErrors, []);
  for (const p of [...pupils, late]) assert.deepEqual(p.errors, [], p.name);
  await teacher.close();
  await quiet.close();
  for (const p of pupils) await p.context.close();
  assert.equal(await stopServer(server, 'SIGTERM'), 0);
});

// In front of the server, a proxy that holds every progress note unanswered: a server that
// never answers them must not slow the drill, and the page must not pile up notes behind the
// one in flight. Released, that one's answer lets the latest note go, and only that one.
test('a progress note that is never answered holds up nothing, and the notes behind it are '
     + 'one', async () => {
  const server = await startServer(dir);
  const held = [];
  const bodies = [];
  const proxy = createServer((req, res) => {
    if (req.url === '/api/progress') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => { bodies.push(JSON.parse(body)); held.push(res); });
      return;
    }
    const up = request({ host: '127.0.0.1', port: server.port, path: req.url, method: req.method,
                         headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    req.pipe(up);
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  const context = await browser.newContext();
  const { page, errors } = await openServed(context, proxy.address().port);
  const pass = passOf('Lassú Lili');
  await replay(page, [...pass.name, ...pass.toTen, ...pass.rest]);
  await page.waitForFunction(() => /megérkezett/.test(
    document.getElementById('delivery')?.textContent ?? ''));
  const lili = storedRows(dir).filter((r) => r[2] === 'Lassú Lili');
  assert.equal(lili.length, 1);
  assert.equal(held.length, 1);
  assert.equal(bodies[0].question, 0);
  assert.equal(bodies[0].name, 'Lassú Lili');
  assert.equal(lili[0][0], bodies[0].pass);  // the result went under the progress's pass id
  held[0].writeHead(200, { 'Content-Type': 'application/json' }).end('{"kept":true}');
  await new Promise((resolve) => {
    const look = () => (held.length === 2 ? resolve() : setTimeout(look, 20));
    look();
  });
  // The latest note: question 30, three wrong answers before it, under the same pass.
  assert.deepEqual([bodies[1].question, bodies[1].errors, bodies[1].pass],
                   [30, 3, bodies[0].pass]);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(held.length, 2);
  assert.deepEqual(errors, []);
  for (const res of held) res.destroy();
  await context.close();
  await new Promise((resolve) => proxy.close(resolve));
  assert.equal(await stopServer(server, 'SIGTERM'), 0);
});
