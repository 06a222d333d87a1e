// A real class server (zumplek --serve) for the browser tests: started on loopback from a
// folder that holds its settings (zumplek.conf) and its data, stopped by a signal, its store
// read with sqlite3; and the page it serves opened on a clock the test moves.
import { spawn, execFileSync } from 'node:child_process';
import path from 'node:path';
import { after } from 'node:test';
import { NATIVE, PAGE, START } from './support.mjs';

// A test that fails before it stops its server must not hang the run on the server's pipes,
// nor leave it running: whatever is still running when the file's tests end is ended.
const running = new Set();
after(() => {
  for (const child of running) child.kill('SIGKILL');
});

export const storeOf = (dir) => path.join(dir, 'data', 'zumplek', 'zumplek.sqlite');

// Starts the server of `dir` on `listen`; resolves with the child, its port, the lesson's join
// code and the dashboard's key once it has printed them.
export function startServer(dir, listen = '127.0.0.1:0') {
  const child = spawn(NATIVE, ['--serve', '--config', path.join(dir, 'zumplek.conf'),
                               '--listen', listen], {
    env: { ...process.env, XDG_DATA_HOME: path.join(dir, 'data'), ZUMPLEK_PAGE: PAGE,
           LC_ALL: 'C', LANGUAGE: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  running.add(child);
  child.once('exit', () => running.delete(child));
  let out = '';
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (data) => {
      out += data;
      const address = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      const code = out.match(/join code: ([A-Z0-9]+)/);
      const key = out.match(/\/tanar\?kulcs=([0-9a-f]+)/);
      if (address && code && key) resolve({ child, port: address[1], join: code[1], key: key[1] });
    });
    child.on('exit', (status) => reject(new Error(`the server ended (${status}): ${out}`)));
  });
}

// Resolves with the exit status once the server has ended on `signal`.
export function stopServer(server, signal) {
  return new Promise((resolve) => {
    server.child.removeAllListeners('exit');
    server.child.on('exit', (status) => resolve(status));
    server.child.kill(signal);
  });
}

// The stored rows' pass id, lesson and name, in the order they were stored.
export function storedRows(dir) {
  const text = execFileSync('sqlite3', ['-list', '-separator', '\t', storeOf(dir),
                                        'SELECT pass_id, lesson, name FROM zumplek_results ' +
                                        'ORDER BY sequence'], { encoding: 'utf8' });
  return text.trim() ? text.trim().split('\n').map((line) => line.split('\t')) : [];
}

// Opens the served page in `context` on a fake clock; `errors` gathers the page's errors.
export async function openServed(context, port) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: START });
  await page.goto(`http://127.0.0.1:${port}/`);
  // Loading over HTTP may take longer than the page's first second: the clock stops soon after.
  await page.clock.pauseAt(new Date((await page.evaluate(() => Date.now())) + 100));
  return { page, errors };
}
