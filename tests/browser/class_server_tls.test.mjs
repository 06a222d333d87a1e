// A class server with the school's certificate (made here by openssl): the page comes over
// HTTPS, its outbox sends the pass's row back over HTTPS and it is stored once, and the
// dashboard's session cookie is Secure. The browser is told to take this certificate (the C++
// test checks it against a client that verifies it).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { NATIVE, PAGE, START, keptIn, launch, makeCertificate, parseScript, replay, tempDir } from './support.mjs';

let browser;
let dir;
before(async () => {
  browser = await launch({ ignoreHTTPSErrors: true });
  dir = tempDir('zumplek-tls-');
  makeCertificate(path.join(dir, 'school.key'), path.join(dir, 'school.pem'));
  writeFileSync(path.join(dir, 'zumplek.conf'),
                'RESTART_WORD = pim\nQUIT_WORD = hoxa\nCLASS = 7.b\n' +
                'TLS_CERT = school.pem\nTLS_KEY = school.key\n');
});
after(async () => {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
});

function startServer() {
  const child = spawn(NATIVE, ['--serve', '--config', path.join(dir, 'zumplek.conf'),
                               '--listen', '127.0.0.1:0'], {
    env: { ...process.env, XDG_DATA_HOME: path.join(dir, 'data'), ZUMPLEK_PAGE: PAGE,
           LC_ALL: 'C', LANGUAGE: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (data) => {
      out += data;
      const address = out.match(/https:\/\/127\.0\.0\.1:(\d+)\//);
      const key = out.match(/\/tanar\?kulcs=([0-9a-f]+)/);
      if (address && key) resolve({ child, port: address[1], key: key[1] });
    });
    child.on('exit', (status) => reject(new Error(`the server ended (${status}): ${out}`)));
  });
}

test('over HTTPS the outbox delivers the row once and the dashboard cookie is Secure',
     async () => {
  const server = await startServer();
  try {
    await passOverHttps(server);
  } finally {
    await new Promise((resolve) => {
      server.child.removeAllListeners('exit');
      server.child.on('exit', resolve);
      server.child.kill('SIGTERM');
    });
  }
});

async function passOverHttps(server) {
  const base = `https://127.0.0.1:${server.port}`;
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: START });
  await page.goto(`${base}/`);
  await page.clock.pauseAt(new Date((await page.evaluate(() => Date.now())) + 100));
  assert.equal(await page.evaluate(() => window.isSecureContext), true);

  await replay(page, parseScript('type Kiss Anna\nkey Enter\ntype k\nkey Enter\nwait 361\n' +
                                 'type H\nkey Enter\nkey Enter\nkey Enter\n'));
  await page.waitForFunction(() => /megérkezett/.test(
    document.getElementById('delivery')?.textContent ?? ''));
  assert.deepEqual((await page.evaluate(keptIn, null)).outbox, []);
  const rows = execFileSync('sqlite3', [path.join(dir, 'data', 'zumplek', 'zumplek.sqlite'),
                                        'SELECT name FROM zumplek_results'],
                            { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual(rows, ['Kiss Anna']);

  const dashboard = await browser.context.newPage();
  await dashboard.goto(`${base}/tanar?kulcs=${server.key}`);
  await dashboard.waitForFunction(() => document.querySelectorAll('#passes tbody tr').length === 1);
  const cookies = await browser.context.cookies(`${base}/tanar`);
  const session = cookies.find((c) => c.name === 'zumplek_tanar');
  assert.ok(session);
  assert.equal(session.secure, true);
  assert.equal(session.httpOnly, true);
  assert.equal(session.sameSite, 'Strict');
  await dashboard.close();
  assert.deepEqual(errors, []);
  await page.close();
}
