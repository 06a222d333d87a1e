// The Windows program's class server, run under Wine on loopback (tests/stages/80-windows.sh
// runs this with ZUMPLEK_WINDOWS set): two pupils in Chromium on the Linux side do whole passes
// on the page it sends, and the teacher's dashboard shows both results; with the school's
// certificate (made here by openssl, in a folder named with Ő) it speaks HTTPS alone, a pupil's
// row comes back over it and the dashboard's cookie is Secure.
//   ZUMPLEK_WINDOWS=build-windows/build/zumplek.exe ZUMPLEK_WINE=/usr/lib/wine/wine64 \
//   WINEPREFIX=... node --test tests/browser/windows/server.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PAGE, START, keptIn, launch, makeCertificate, parseScript, replay, tempDir } from '../support.mjs';

const PROGRAM = process.env.ZUMPLEK_WINDOWS;
const WINE = process.env.ZUMPLEK_WINE || '/usr/lib/wine/wine64';
// A path of this machine as the Windows program sees it (Wine's drive Z: is /).
const windowsPath = (linux) => 'Z:' + path.resolve(linux).replaceAll('/', '\\');

const SETTINGS = 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nCLASS = 7.b\n';

let browser;
let dir;
let server;
before(async () => {
  assert.ok(PROGRAM, 'ZUMPLEK_WINDOWS names the Windows program');
  // The self-made certificate of the HTTPS test is taken as the school's machines take theirs.
  browser = await launch({ ignoreHTTPSErrors: true });
  dir = tempDir('zumplek-windows-class-');
  writeFileSync(path.join(dir, 'zumplek.conf'), SETTINGS);
});
after(async () => {
  await stopServer();
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

// Starts the server with the settings in `folder`; resolves with its address, join code and
// key once it has printed them.
function startServer(folder = dir, scheme = 'http') {
  const child = spawn(WINE, [PROGRAM, '--serve', '--config', windowsPath(path.join(folder, 'zumplek.conf')),
                             '--listen', '127.0.0.1:0'], {
    env: { ...process.env, ZUMPLEK_PAGE: windowsPath(PAGE), LC_ALL: 'C.UTF-8', LANGUAGE: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within 60 s: ${out}`)), 60000);
    const heard = (data) => {
      out += data;
      const address = out.match(new RegExp(`${scheme}://127\\.0\\.0\\.1:(\\d+)/`));
      const code = out.match(/join code: ([A-Z0-9]+)/);
      const key = out.match(/\/tanar\?kulcs=([0-9a-f]+)/);
      if (address && code && key) {
        clearTimeout(timer);
        resolve({ child, port: address[1], base: `${scheme}://127.0.0.1:${address[1]}`,
                  join: code[1], key: key[1], out: () => out });
      }
    };
    child.stdout.on('data', heard);
    child.stderr.on('data', (data) => { out += data; });
    child.on('exit', (status) => reject(new Error(`the server ended (${status}): ${out}`)));
  });
}

// Ends the running server, if any, and waits until it has gone (its store is free then).
async function stopServer() {
  const running = server;
  server = undefined;
  if (!running || running.child.exitCode !== null || running.child.signalCode !== null) return;
  await new Promise((resolve) => {
    running.child.on('exit', resolve);
    running.child.kill('SIGKILL');
  });
}

// A pass that reaches the results screen at once: the time runs out over question 2.
const PASS = (name) => `type ${name}\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\nkey Enter\n` +
                       'key Enter\nkey Enter\n';

async function pupil(base, name) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: START });
  await page.goto(`${base}/`);
  await page.clock.pauseAt(new Date((await page.evaluate(() => Date.now())) + 100));
  await replay(page, parseScript(PASS(name)));
  try {
    await page.waitForFunction(() => /megérkezett/.test(
      document.getElementById('delivery')?.textContent ?? ''), null, { timeout: 30000 });
  } catch (error) {
    const line = await page.evaluate(() => document.getElementById('delivery')?.textContent);
    throw new Error(`${name}'s result did not arrive (the page says "${line}", ` +
                    `its errors: ${errors.join('; ')}); the server printed:\n${server.out()}`);
  }
  assert.deepEqual((await page.evaluate(keptIn, null)).outbox, []);
  assert.deepEqual(errors, []);
  await page.close();
}

test('two pupils pass on the page the Windows server sends, and its dashboard shows both',
     async () => {
  server = await startServer();
  await pupil(server.base, 'Kiss Anna');
  await pupil(server.base, 'Nagy Őrs');

  const dashboard = await browser.context.newPage();
  const errors = [];
  dashboard.on('pageerror', (error) => errors.push(error.message));
  await dashboard.goto(`${server.base}/tanar?kulcs=${server.key}`);
  await dashboard.waitForFunction(
    () => document.querySelectorAll('#passes tbody tr').length === 2, null, { timeout: 30000 });
  assert.equal(await dashboard.textContent('#join'), server.join);
  const rows = await dashboard.textContent('#passes tbody');
  assert.match(rows, /Kiss Anna/);
  assert.match(rows, /Nagy Őrs/);
  assert.match(rows, /7\.b/);
  assert.deepEqual(errors, []);
  await dashboard.close();
});

test('with a certificate the Windows server speaks HTTPS alone, and its cookie is Secure',
     async () => {
  await stopServer();
  const school = path.join(dir, 'Ő iskola');
  mkdirSync(school);
  makeCertificate(path.join(school, 'tanári gép.key'), path.join(school, 'tanári gép.pem'));
  writeFileSync(path.join(school, 'zumplek.conf'),
                SETTINGS + 'TLS_CERT = tanári gép.pem\nTLS_KEY = tanári gép.key\n');
  server = await startServer(school, 'https');
  assert.doesNotMatch(server.out(), /plain HTTP/);
  await pupil(server.base, 'Kovács Győző');
  const plain = await fetch(`http://127.0.0.1:${server.port}/`).then(() => 'answered', () => 'refused');
  assert.equal(plain, 'refused', 'plain HTTP on the HTTPS port');

  const dashboard = await browser.context.newPage();
  await dashboard.goto(`${server.base}/tanar?kulcs=${server.key}`);
  // The lesson goes on from the first test's server: its rows are there too.
  await dashboard.waitForFunction(
    () => /Kovács Győző/.test(document.querySelector('#passes tbody')?.textContent ?? ''), null,
    { timeout: 30000 });
  const session = (await browser.context.cookies(`${server.base}/tanar`))
    .find((c) => c.name === 'zumplek_tanar');
  assert.ok(session);
  assert.equal(session.secure, true);
  await dashboard.close();
});
