// The SCORM 1.2 package in a learning platform's place: a host page on a loopback web server
// holds scorm-again's Scorm12API (a runtime that needs no platform behind it) as window.API
// and the unzipped package's launch file in an iframe; whole passes are typed into it with real
// keys, every call the page made is logged with its answer, and every screen is compared with
// the native replay. A host that refuses every value, and one with no API, run the same drill.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { ROOT, launch, parseScript, replay, nativeReplay, compareWithPng, rowsKey, keptIn,
         tempDir, settle, START } from './support.mjs';

const PACKAGE = process.env.ZUMPLEK_SCORM_PACKAGE ||
                path.join(path.dirname(process.env.ZUMPLEK_PAGE || path.join(ROOT, 'build-web/zumplek.html')),
                          'zumplek-scorm12.zip');
const RUNTIME = path.join(ROOT, 'node_modules/scorm-again/dist/scorm12.js');
const SYMBOLS = ['H', 'He', 'Li', 'Be', 'B', 'C', 'N', 'O', 'F', 'Ne', 'Na', 'Mg', 'Al', 'Si', 'P',
                 'S', 'Cl', 'Ar', 'K', 'Ca', 'Fe', 'Cu', 'Zn', 'Br', 'Ag', 'Sn', 'I', 'Au', 'Hg', 'Pb'];
const LEARNER = 'Kovács, Anna';
// Where the package's page (QUIT_WORD = hoxa) keeps its rows in the browser.
const ROWS_KEY = rowsKey('word', 'hoxa');
const TYPED_NAME = 'Űrhajós Ödön';

// Two passes of one pupil. The first: question 1 answered after 2.5 s, question 2 wrong ("hé")
// after 4 s, question 17 wrong ("cl"), the rest right at once: 28 right, mark 4. Then the
// restart word, and the second: question 1 after 1 s, question 2 after six minutes, so the
// time runs out: 2 right, mark 1. Then the quit word.
function twoPasses() {
  const lines = ['snapshot title.png', `type ${TYPED_NAME}`, 'key Enter', 'type k', 'key Enter'];
  const answers = SYMBOLS.map((symbol) => ({ symbol, typed: symbol, wait: 0 }));
  answers[0].wait = 2.5;
  Object.assign(answers[1], { typed: 'hé', wait: 4 });
  answers[16].typed = 'cl';
  for (const [k, a] of answers.entries()) {
    if (a.wait) lines.push(`wait ${a.wait}`);
    lines.push(`type ${a.typed}`, 'key Enter');
    if (k === 1) lines.push('snapshot wrong.png');
    lines.push('key Enter');
  }
  lines.push('snapshot results1.png', 'type pim', 'key Enter');
  lines.push(`type ${TYPED_NAME}`, 'key Enter', 'type k', 'key Enter');
  lines.push('wait 1', 'type H', 'key Enter', 'key Enter');
  lines.push('wait 360', 'type He', 'key Enter', 'key Enter');
  lines.push('snapshot time_up.png', 'key Enter', 'snapshot results2.png');
  lines.push('type hoxa', 'key Enter', 'snapshot stop.png');
  const second = [{ symbol: 'H', typed: 'H', wait: 1 }, { symbol: 'He', typed: 'He', wait: 360 }];
  return { script: lines.join('\n') + '\n', passes: [answers, second] };
}

// The host page. `api`: 'runtime' (scorm-again, every call logged with its answer through a
// wrapper), 'refusing' (every value and commit answered "false" with an error code) or 'none'.
function hostPage(api) {
  return `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>host</title>
<script src="/scorm12.js"></script>
<script>
'use strict';
window.calls = [];
const API_KIND = ${JSON.stringify(api)};
function logged(target) {
  const api = {};
  for (const name of ['LMSInitialize', 'LMSFinish', 'LMSGetValue', 'LMSSetValue', 'LMSCommit',
                      'LMSGetLastError', 'LMSGetErrorString', 'LMSGetDiagnostic']) {
    api[name] = (...args) => {
      const result = target[name](...args);
      calls.push({ name, args, result: String(result) });
      return result;
    };
  }
  return api;
}
if (API_KIND === 'runtime') {
  window.runtime = new Scorm12API({ logLevel: 5, autocommit: false });
  runtime.loadFromJSON({ core: { student_name: ${JSON.stringify(LEARNER)}, student_id: 'anna' } });
  window.API = logged(runtime);
} else if (API_KIND === 'refusing') {
  let error = '0';
  const refuse = (code) => () => { error = code; return 'false'; };
  window.API = logged({
    LMSInitialize: () => { error = '0'; return 'true'; },
    LMSFinish: refuse('101'),
    LMSGetValue: (element) => { error = '0'; return element === 'cmi.interactions._count' ? '0' : ''; },
    LMSSetValue: refuse('405'),
    LMSCommit: refuse('101'),
    LMSGetLastError: () => error,
    LMSGetErrorString: (code) => ({ '0': 'No error', '101': 'General exception',
                                    '405': 'Incorrect Data Type' })[code] || '',
    LMSGetDiagnostic: () => '',
  });
}
</script></head>
<body style="margin:0"><iframe id="sco" src="/package/zumplek.html" style="border:0;width:1280px;height:720px"></iframe></body></html>`;
}

let browser, server, base, unpacked;

before(async () => {
  unpacked = tempDir('zumplek-scorm-');
  execFileSync('unzip', ['-q', PACKAGE, '-d', unpacked]);
  server = createServer((request, response) => {
    const url = new URL(request.url, 'http://host');
    let body = null, type = 'text/html; charset=utf-8';
    if (url.pathname === '/host.html') {
      body = hostPage(url.searchParams.get('api'));
    } else if (url.pathname === '/scorm12.js') {
      body = readFileSync(RUNTIME);
      type = 'text/javascript';
    } else if (url.pathname === '/package/zumplek.html') {
      body = readFileSync(path.join(unpacked, 'zumplek.html'));
    }
    response.writeHead(body === null ? 404 : 200, { 'content-type': type });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await launch();
});

after(async () => {
  await browser.close();
  await new Promise((resolve) => server.close(resolve));
  rmSync(unpacked, { recursive: true, force: true });
});

// The host with the package's page in its frame, on the fake clock the other browser tests
// use; `drill` is what support.mjs's replay and settle drive: the frame's drill, the page's
// keys and clock.
async function openHost(api) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: START });
  await page.goto(`${base}/host.html?api=${api}`);
  const frame = page.frame({ url: /\/package\/zumplek\.html$/ });
  await frame.waitForFunction(() => typeof zumplekPage !== 'undefined' && zumplekPage.state.frames > 0);
  // A second after the start, or a moment from now when the frame took longer than that to
  // start (a loaded machine): a pause in the past is refused.
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(new Date(Math.max(START.getTime() + 1000, now + 100)));
  await frame.evaluate(() => zumplekStore.clear());  // the rows of the tests before
  await page.click('#sco');  // the pupil's first click: the frame has the keys
  const drill = { evaluate: (...args) => frame.evaluate(...args), keyboard: page.keyboard,
                  clock: page.clock };
  return { page, frame, drill, errors };
}

// Types `script` into the frame's drill, compares every screen with the native replay, and
// ends the drill with a key after "Hit any key". `checks[name]` runs right after the snapshot
// `name`.
async function runDrill(opened, script, checks = {}) {
  const dir = tempDir();
  try {
    const native = nativeReplay(script, dir);
    const snapshots = {};
    let part = [];
    for (const step of [...parseScript(script), null]) {
      if (step) part.push(step);
      if (step && step.kind !== 'snapshot') continue;
      Object.assign(snapshots, await replay(opened.drill, part));
      part = [];
      if (step && checks[step.value]) await checks[step.value]();
    }
    assert.deepEqual(Object.keys(snapshots).sort(), Object.keys(native).sort());
    for (const [file, canvas] of Object.entries(snapshots)) {
      const result = await compareWithPng(opened.page, canvas, native[file]);
      assert.equal(result.differing, 0, `${file}: first difference at ${JSON.stringify(result.first)}`);
    }
    await opened.page.keyboard.press('x');
    assert.equal((await settle(opened.drill)).ended, true);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Sends the host's frame elsewhere, as a platform does when the pupil leaves the activity, and
// waits until the frame has gone.
async function leaveFrame(page) {
  await page.evaluate(() => new Promise((resolve) => {
    const frame = document.getElementById('sco');
    frame.addEventListener('load', resolve, { once: true });
    frame.src = 'about:blank';
  }));
}

const TIMESPAN = /^\d{4}:\d{2}:\d{2}\.\d{2}$/;
function seconds(timespan) {
  const [h, m, s] = timespan.split(':').map(Number);
  return h * 3600 + m * 60 + s;
}

test('in a platform: each pass\'s score, status, time and answers reach the API, then Commit, and Finish at the end', async () => {
  const { script, passes } = twoPasses();
  const opened = await openHost('runtime');
  await runDrill(opened, script);
  const calls = await opened.page.evaluate(() => calls);
  // Every call the page made was taken, and each was checked.
  for (const c of calls) {
    if (c.name === 'LMSGetLastError') assert.equal(c.result, '0', JSON.stringify(c));
    else if (c.name !== 'LMSGetValue' && c.name !== 'LMSGetErrorString') {
      assert.equal(c.result, 'true', JSON.stringify(c));
    }
  }
  const main = calls.filter((c) => !['LMSGetLastError', 'LMSGetErrorString'].includes(c.name));
  assert.deepEqual(main.slice(0, 2).map((c) => [c.name, ...c.args]),
                   [['LMSInitialize', ''], ['LMSGetValue', 'cmi.core.student_name']]);
  const commits = main.flatMap((c, i) => (c.name === 'LMSCommit' ? [i] : []));
  assert.equal(commits.length, 2);
  assert.deepEqual(main[main.length - 1], { name: 'LMSFinish', args: [''], result: 'true' });
  assert.equal(commits[1], main.length - 2);  // nothing between the last Commit and Finish

  // Each pass: the core values, the platform's count, then one interaction per answer.
  const sessionTimes = [];
  let interaction = 0;
  for (const [p, answers] of passes.entries()) {
    const from = p === 0 ? 2 : commits[0] + 1;
    const sent = main.slice(from, commits[p]);
    const right = answers.filter((a) => a.typed === a.symbol).length;
    const core = sent.slice(0, 5).map((c) => [c.name, ...c.args]);
    assert.deepEqual(core.slice(0, 4), [
      ['LMSSetValue', 'cmi.core.score.raw', String(right)],
      ['LMSSetValue', 'cmi.core.score.min', '0'],
      ['LMSSetValue', 'cmi.core.score.max', '30'],
      ['LMSSetValue', 'cmi.core.lesson_status', p === 0 ? 'passed' : 'failed'],
    ]);
    assert.equal(core[4][1], 'cmi.core.session_time');
    assert.match(core[4][2], TIMESPAN);
    sessionTimes.push(seconds(core[4][2]));
    assert.deepEqual([sent[5].name, ...sent[5].args], ['LMSGetValue', 'cmi.interactions._count']);
    assert.equal(sent[5].result, String(interaction));
    const expected = [];
    for (const a of answers) {
      const at = `cmi.interactions.${interaction++}.`;
      const latency = `0000:${String(Math.floor(a.wait / 60)).padStart(2, '0')}:` +
                      `${(a.wait % 60).toFixed(2).padStart(5, '0')}`;
      expected.push(['LMSSetValue', at + 'id', a.symbol], ['LMSSetValue', at + 'type', 'fill-in'],
                    ['LMSSetValue', at + 'student_response', a.typed],
                    ['LMSSetValue', at + 'correct_responses.0.pattern', a.symbol],
                    ['LMSSetValue', at + 'result', a.typed === a.symbol ? 'correct' : 'wrong'],
                    ['LMSSetValue', at + 'latency', latency]);
    }
    assert.deepEqual(sent.slice(6).map((c) => [c.name, ...c.args]), expected);
  }
  // The session's time: at least the waits typed before each results screen, and growing.
  assert.ok(sessionTimes[0] >= 6.5 && sessionTimes[0] < 60, String(sessionTimes));
  assert.ok(sessionTimes[1] >= sessionTimes[0] + 361, String(sessionTimes));

  // The runtime kept the last pass's values and all 32 interactions.
  const kept = await opened.page.evaluate(() => {
    const cmi = runtime.renderCMIToJSONObject().cmi;
    const interactions = Object.values(cmi.interactions);
    return { raw: cmi.core.score.raw, max: cmi.core.score.max, status: cmi.core.lesson_status,
             interactions: interactions.length, second: interactions[1].student_response };
  });
  assert.deepEqual(kept, { raw: '2', max: '30', status: 'failed', interactions: 32, second: 'hé' });

  // The platform's name went to the rows kept in the browser (the screen showed the typed one,
  // as the snapshots compared above show); the hint line says nothing of the platform.
  const rows = (await opened.frame.evaluate(keptIn, ROWS_KEY)).rows
    .split('\r\n').filter((r) => r !== '');
  assert.equal(rows.length, 2);
  for (const row of rows) assert.match(row, new RegExp(`^[^,]+,"${LEARNER}",`), row);
  assert.equal(await opened.frame.evaluate(() => document.getElementById('hint').dataset.platform), undefined);
  // Leaving the page after the drill's end finishes nothing twice.
  await leaveFrame(opened.page);
  assert.equal((await opened.page.evaluate(() => calls)).filter((c) => c.name === 'LMSFinish').length, 1);
  assert.deepEqual(opened.errors, []);
  await opened.page.close();
});

test('leaving the page in the middle of a pass finishes the session, with nothing sent', async () => {
  const opened = await openHost('runtime');
  await replay(opened.drill, parseScript(`type ${TYPED_NAME}\nkey Enter\ntype k\nkey Enter\ntype H\nkey Enter\n`));
  await leaveFrame(opened.page);
  const calls = (await opened.page.evaluate(() => calls))
    .filter((c) => !['LMSGetLastError', 'LMSGetErrorString'].includes(c.name))
    .map((c) => [c.name, ...c.args, c.result]);
  assert.deepEqual(calls, [['LMSInitialize', '', 'true'],
                           ['LMSGetValue', 'cmi.core.student_name', LEARNER],
                           ['LMSFinish', '', 'true']]);
  assert.deepEqual(opened.errors, []);
  await opened.page.close();
});

test('a platform that refuses every value: the drill runs as usual and the hint line says the result did not reach it', async () => {
  const { script } = twoPasses();
  const opened = await openHost('refusing');
  const NOTICE = 'Az eredmény nem jutott el a tanulási platformra ' +
                 '(cmi.core.score.raw 405: Incorrect Data Type). Szólj a tanárnak.';
  const hint = () => opened.frame.evaluate(() => {
    const h = document.getElementById('hint');
    return { hidden: h.hidden, text: h.textContent };
  });
  // At the results screen, and still there through the keys of the next pass.
  await runDrill(opened, script, {
    'results1.png': async () => assert.deepEqual(await hint(), { hidden: false, text: NOTICE }),
    'time_up.png': async () => assert.deepEqual(await hint(), { hidden: false, text: NOTICE }),
  });
  // The refused Finish: the drill's end panel, which covers the hint line, says it too.
  assert.match(await opened.frame.textContent('#message'),
               /véget ért.*Az eredmény nem jutott el a tanulási platformra \(LMSFinish 101: General exception\)/s);
  const calls = await opened.page.evaluate(() => calls);
  // Every value was still offered, each refusal asked about, and the session finished.
  assert.equal(calls.filter((c) => c.name === 'LMSCommit').length, 2);
  assert.equal(calls.filter((c) => c.name === 'LMSSetValue').length, 2 * 5 + 32);
  assert.equal(calls.filter((c) => c.name === 'LMSGetErrorString').length,
               calls.filter((c) => c.result === 'false').length);
  assert.equal(calls.filter((c) => c.name === 'LMSFinish').length, 1);
  assert.deepEqual(opened.errors, []);
  await opened.page.close();
});

test('a host with no API: the drill runs as usual and calls nothing', async () => {
  const { script } = twoPasses();
  const opened = await openHost('none');
  await runDrill(opened, script);
  const state = { hint: await opened.frame.evaluate(() => document.getElementById('hint').hidden),
                  rows: (await opened.frame.evaluate(keptIn, ROWS_KEY)).rows };
  assert.equal(state.hint, true);
  // The rows keep the name as typed.
  assert.equal(state.rows.split('\r\n').filter((r) => r.includes(`,${TYPED_NAME},`)).length, 2);
  assert.deepEqual(opened.errors, []);
  await opened.page.close();
});
