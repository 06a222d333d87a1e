// The Windows program's class server, run under Wine on loopback (tests/stages/80-windows.sh
// runs this with ZUMPLEK_WINDOWS set): two pupils in Chromium on the Linux side do whole passes
// on the page it sends, and the teacher's dashboard shows both results.
//   ZUMPLEK_WINDOWS=build-windows/build/zumplek.exe ZUMPLEK_WINE=/usr/lib/wine/wine64 \
//   WINEPREFIX=... node --test tests/browser/windows_server.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PAGE, START, launch, parseScript, replay, tempDir } from './support.mjs';

const PROGRAM = process.env.ZUMPLEK_WINDOWS;
const WINE = process.env.ZUMPLEK_WINE || '/usr/lib/wine/wine64';
// A path of this machine as the Windows program sees it (Wine's drive Z: is /).
const windowsPath = (linux) => 'Z:' + path.resolve(linux).replaceAll('/', '\\');

let browser;
let dir;
let server;
before(async () => {
  assert.ok(PROGRAM, 'ZUMPLEK_WINDOWS names the Windows program');
  browser = await launch();
  dir = tempDir('zumplek-windows-class-');
  writeFileSync(path.join(dir, 'zumplek.conf'),
                'RESTART_WORD = pim\nQUIT_WORD = hoxa\nCLASS = 7.b\n');
});
after(async () => {
  server?.child.kill('SIGKILL');
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

// Starts the server; resolves with its port, join code and key once it has printed them.
function startServer() {
  const child = spawn(WINE, [PROGRAM, '--serve', '--config', windowsPath(path.join(dir, 'zumplek.conf')),
                             '--listen', '127.0.0.1:0'], {
    env: { ...process.env, ZUMPLEK_PAGE: windowsPath(PAGE), LC_ALL: 'C.UTF-8', LANGUAGE: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within 60 s: ${out}`)), 60000);
    const heard = (data) => {
      out += data;
      const address = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      const code = out.match(/join code: ([A-Z0-9]+)/);
      const key = out.match(/\/tanar\?kulcs=([0-9a-f]+)/);
      if (address && code && key) {
        clearTimeout(timer);
        resolve({ child, port: address[1], join: code[1], key: key[1], out: () => out });
      }
    };
    child.stdout.on('data', heard);
    child.stderr.on('data', (data) => { out += data; });
    child.on('exit', (status) => reject(new Error(`the server ended (${status}): ${out}`)));
  });
}

// A pass that reaches the results screen at once: the time runs out over question 2.
const PASS = (name) => `type ${name}\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\nkey Enter\n` +
                       'key Enter\nkey Enter\n';

async function pupil(port, name) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: START });
  await page.goto(`http://127.0.0.1:${port}/`);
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
  assert.equal(await page.evaluate(() => localStorage.getItem('zumplek.kimeno')), null);
  assert.deepEqual(errors, []);
  await page.close();
}

test('two pupils pass on the page the Windows server sends, and its dashboard shows both',
     async () => {
  server = await startServer();
  await pupil(server.port, 'Kiss Anna');
  await pupil(server.port, 'Nagy Őrs');

  const dashboard = await browser.context.newPage();
  const errors = [];
  dashboard.on('pageerror', (error) => errors.push(error.message));
  await dashboard.goto(`http://127.0.0.1:${server.port}/tanar?kulcs=${server.key}`);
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
