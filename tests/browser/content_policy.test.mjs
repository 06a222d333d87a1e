// The page's Content-Security-Policy: its own inline scripts and style by hash, the WebAssembly,
// and nothing from the network; the settings block is data, so the teacher's edits keep it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PAGE, REPORT, launch, openPage, parseScript, replay, settle, shownPasses, tempDir } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const original = readFileSync(PAGE, 'utf8');

// The policy of the page's <meta http-equiv>, as { directive: [sources] }.
function policyOf(text) {
  const meta = text.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/);
  assert.ok(meta, 'the page has no Content-Security-Policy');
  assert.ok(meta.index < text.indexOf('<style>') && meta.index < text.indexOf('<script'));
  const policy = {};
  for (const part of meta[1].split(';')) {
    const [name, ...sources] = part.trim().split(/\s+/);
    if (name) policy[name] = sources;
  }
  return policy;
}

// The hash a browser takes of an inline block: its text as parsed (line ends as \n), UTF-8.
const hashOf = (content) => `'sha256-${createHash('sha256')
  .update(content.replace(/\r\n?/g, '\n'), 'utf8').digest('base64')}'`;

test('the policy allows the page\'s own inline code by hash, the WebAssembly, and nothing else',
     () => {
  const policy = policyOf(original);
  for (const directive of ['default-src', 'connect-src', 'img-src', 'base-uri', 'form-action']) {
    assert.deepEqual(policy[directive], ["'none'"], directive);
  }
  // Every script the browser runs, and the style, is named by its hash; the settings block
  // (text/plain) is data the browser never runs, so it needs none.
  const scripts = [...original.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.match(original, /<script type="text\/plain" id="settings"/);
  assert.deepEqual([...policy['script-src']].sort(),
                   [...scripts.map(hashOf), "'wasm-unsafe-eval'"].sort());
  const styles = [...original.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((m) => m[1]);
  assert.deepEqual(policy['style-src'], styles.map(hashOf));
});

// A loopback server that counts what reaches it and answers with a picture (1 x 1 pixel).
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
                          'base64');
async function listen() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'image/png' });
    response.end(PIXEL);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { requests, url: `http://127.0.0.1:${server.address().port}`,
           close: () => new Promise((resolve) => server.close(resolve)) };
}

test('the drill runs with nothing refused, and the page reaches no server', async () => {
  const server = await listen();
  try {
    const { page, errors } = await openPage(browser.context, { clock: false });
    await replay(page, parseScript('type Anna\nkey Enter\n'));
    assert.ok(await page.evaluate(() => zumplekPage.state.frames) > 0);
    assert.deepEqual(errors, []);
    // A fetch and an image, as a script slipped into the page would try them.
    const outcome = await page.evaluate(async (url) => {
      const fetched = await fetch(`${url}/fetch`).then(() => 'answered', () => 'refused');
      const image = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('refused');
        img.src = `${url}/image.png`;
      });
      return { fetched, image };
    }, server.url);
    assert.deepEqual(outcome, { fetched: 'refused', image: 'refused' });
    assert.deepEqual(server.requests, []);
    assert.deepEqual(errors.sort(), [`refused by connect-src: ${server.url}/fetch`,
                                     `refused by img-src: ${server.url}/image.png`]);
    await page.close();
  } finally {
    await server.close();
  }
});

// Markup slipped into the page (a script of its own, a handler on an element, a script from a
// server): none of it runs, and the page's own code still does.
test('a script slipped into the page does not run, and the drill does', async () => {
  const server = await listen();
  const dir = tempDir();
  try {
    const slipped = '<script>window.slipped = "inline";</script>\n' +
      '<div id="slipped-handler" onclick="window.slipped = \'handler\'"></div>\n' +
      `<script src="${server.url}/slipped.js"></script>\n`;
    assert.ok(original.includes('</body>'));
    const file = path.join(dir, 'zumplek.html');
    writeFileSync(file, original.replace('</body>', `${slipped}</body>`));
    const { page, errors } = await openPage(browser.context, { file, clock: false });
    await replay(page, parseScript('type Anna\nkey Enter\n'));
    assert.ok(await page.evaluate(() => zumplekPage.state.frames) > 0);
    await page.dispatchEvent('#slipped-handler', 'click');
    assert.equal(await page.evaluate(() => window.slipped), undefined);
    assert.deepEqual(server.requests, []);
    assert.deepEqual(errors.sort(), ['refused by script-src-attr: inline',
                                     `refused by script-src-elem: ${server.url}/slipped.js`,
                                     'refused by script-src-elem: inline'].sort());
    await page.close();
  } finally {
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a settings block edited by hand, saved with Windows line ends, keeps the page working',
     async () => {
  const dir = tempDir();
  try {
    const start = original.indexOf('<script type="text/plain" id="settings"');
    const end = original.indexOf('</script>', start);
    const block = original.slice(start, end);
    // New words, one setting more, the comments gone: as a teacher's editor leaves it.
    const edited = block.replace(/^#.*\n/gm, '').replace(/^RESTART_WORD = pim$/m, 'RESTART_WORD = tovább')
      .replace(/^QUIT_WORD = hoxa$/m, 'QUIT_WORD = vége\nVOLUME = 50');
    assert.notEqual(edited, block);
    const file = path.join(dir, 'zumplek.html');
    writeFileSync(file, (original.slice(0, start) + edited + original.slice(end))
      .replace(/\n/g, '\r\n'));
    const { page, errors } = await openPage(browser.context, { file });
    const pass = 'type Anna\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\nkey Enter\n' +
                 'key Enter\nkey Enter\ntype vége\nkey Enter\nkey x\n';
    await replay(page, parseScript(pass));
    assert.equal((await settle(page)).ended, true);
    // The results view checks the edited word and lists the pass.
    await page.evaluate(() => { location.hash = '#eredmenyek'; });
    await page.waitForSelector('#quit-word');
    await page.fill('#quit-word', 'vége');
    await page.press('#quit-word', 'Enter');
    await page.waitForSelector(REPORT);
    assert.deepEqual((await shownPasses(page)).map((cells) => cells[1]), ['Anna']);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
