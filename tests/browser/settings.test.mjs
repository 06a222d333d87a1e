// The settings block inside the page: a mistake shows its line (as the page file numbers it)
// and its cause, in Hungarian, instead of the drill, and never the words; edited words work.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { PAGE, ROOT, NATIVE, launch, openPage, parseScript, replay, tempDir, settle, nativeReplay,
         compareWithPng } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const original = readFileSync(PAGE, 'utf8');
const lineOf = (text, line) => text.split('\n').indexOf(line) + 1;

// A copy of the page with its settings line `from` (a whole line) replaced by `to`.
function editedPage(dir, from, to) {
  const line = new RegExp(`^${from}$`, 'm');
  assert.match(original, line);
  const text = original.replace(line, to);
  const file = path.join(dir, 'zumplek.html');
  writeFileSync(file, text);
  return { file, text };
}

const MISTAKES = [
  { name: 'the same word twice', from: 'QUIT_WORD = hoxa', to: 'QUIT_WORD = pim',
    cause: /a QUIT_WORD ugyanaz a jelszó, mint a RESTART_WORD/, at: 'QUIT_WORD = pim' },
  { name: 'a line without =', from: 'QUIT_WORD = hoxa', to: 'QUIT_WORD hoxa',
    cause: /a sornak NÉV = ÉRTÉK alakúnak kell lennie/, at: 'QUIT_WORD hoxa' },
  { name: 'an unknown setting', from: 'QUIT_WORD = hoxa', to: 'QUIT_WORD = hoxa\nCOLOUR = red',
    cause: /ismeretlen beállítás/, at: 'COLOUR = red' },
  // A hash is refused for the same reasons as natively.
  { name: 'a hash dearer than the final prompt allows', from: 'QUIT_WORD = hoxa',
    to: 'QUIT_WORD_HASH = $argon2id$v=19$m=12288,t=5,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA',
    cause: /a QUIT_WORD_HASH ellenőrzése túl sokáig tartana a záró képernyőn/,
    at: 'QUIT_WORD_HASH = $argon2id$v=19$m=12288,t=5,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA' },
  { name: 'a hash quicker to guess than allowed', from: 'QUIT_WORD = hoxa',
    to: 'QUIT_WORD_HASH = $argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA',
    cause: /QUIT_WORD_HASH kitalálása könnyebb, mint amit a program megenged: .*m=12288,t=3/,
    at: 'QUIT_WORD_HASH = $argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA' },
  { name: 'a hash with loose bits after its last byte', from: 'RESTART_WORD = pim',
    to: 'RESTART_WORD_HASH = $argon2id$v=19$m=12288,t=3,p=1$c2FsdHNhbHRzYWx0c2FsdB$aGFzaGhhc2hoYXNoaGFzaA',
    cause: /a RESTART_WORD_HASH nem a zumplek --hash-word által készített hasítóérték/,
    at: 'RESTART_WORD_HASH = $argon2id$v=19$m=12288,t=3,p=1$c2FsdHNhbHRzYWx0c2FsdB$aGFzaGhhc2hoYXNoaGFzaA' },
  { name: 'a word left out', from: 'QUIT_WORD = hoxa', to: '# no quit word',
    cause: /zumplek\.html: a QUIT_WORD nincs megadva/, at: null },
];

for (const { name, from, to, cause, at } of MISTAKES) {
  test(`a settings block with ${name} shows its line and cause, not the drill nor the results`,
       async () => {
    const dir = tempDir();
    try {
      const { file, text } = editedPage(dir, from, to);
      const { page, errors } = await openPage(browser.context, { file, clock: false });
      await page.waitForSelector('#message pre');
      const message = await page.textContent('#message pre');
      assert.match(message, cause);
      if (at) assert.ok(message.startsWith(`zumplek.html:${lineOf(text, at)}: `), message);
      assert.doesNotMatch(message, /hoxa|\bpim\b/);
      assert.equal(await page.isVisible('#view'), false);
      assert.equal(await page.evaluate(() => zumplekPage.state.frames), 0);
      const drill = await page.textContent('#message');
      // The results view shows the same mistake in place of its question for the word.
      await Promise.all([page.waitForEvent('load'),
                         page.evaluate(() => { location.hash = '#eredmenyek'; })]);
      await page.waitForSelector('#message pre');
      assert.equal(await page.evaluate(() => location.hash), '#eredmenyek');
      assert.equal(await page.textContent('#message'), drill);
      assert.equal(await page.isVisible('#results'), false);
      assert.equal(await page.$('#quit-word'), null);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

// The translations of po/hu.po by their English text (msgid → msgstr, continuation lines joined).
function hungarianCatalogue() {
  const entries = new Map();
  const unquote = (line) => JSON.parse(line.slice(line.indexOf('"')));
  let id = null, str = null, into = null;
  const keep = () => { if (id && str) entries.set(id, str); };
  for (const line of readFileSync(path.join(ROOT, 'po/hu.po'), 'utf8').split('\n')) {
    if (line.startsWith('msgid ')) { keep(); id = unquote(line); str = null; into = 'id'; }
    else if (line.startsWith('msgstr ')) { str = unquote(line); into = 'str'; }
    else if (line.startsWith('"') && into === 'id') id += unquote(line);
    else if (line.startsWith('"') && into === 'str') str += unquote(line);
    else into = null;
  }
  keep();
  return entries;
}

test("the page's mistake is the Hungarian translation of the native program's English one", async () => {
  const dir = tempDir();
  try {
    const { file, text } = editedPage(dir, 'QUIT_WORD = hoxa', 'QUIT_WORD = hoxa\nCOLOUR = red');
    // The same settings given to the native program in English.
    const settings = text.slice(text.indexOf('\nRESTART_WORD = pim') + 1, text.indexOf('COLOUR = red') + 13);
    writeFileSync(path.join(dir, 'settings.conf'), settings);
    writeFileSync(path.join(dir, 'script.txt'), '');
    const native = spawnSync(NATIVE, ['--headless', '--script', path.join(dir, 'script.txt'),
                                      '--config', path.join(dir, 'settings.conf')],
                             { cwd: dir, encoding: 'utf8', env: { ...process.env, LC_ALL: 'C', LANGUAGE: '' } });
    assert.notEqual(native.status, 0);
    const english = native.stderr.match(/settings\.conf:(\d+): (.*)/);
    assert.ok(english, native.stderr);
    assert.equal(Number(english[1]), lineOf(settings, 'COLOUR = red'));
    const hungarian = hungarianCatalogue().get(english[2]);
    assert.ok(hungarian, `no translation of ${english[2]}`);
    assert.notEqual(hungarian, english[2]);
    const { page } = await openPage(browser.context, { file, clock: false });
    await page.waitForSelector('#message pre');
    assert.equal((await page.textContent('#message pre')).trim(),
                 `zumplek.html:${lineOf(text, 'COLOUR = red')}: ${hungarian}`);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('words edited in the settings block are the words of the final prompt', async () => {
  const dir = tempDir();
  try {
    const { file } = editedPage(dir, 'QUIT_WORD = hoxa', 'QUIT_WORD = vége');
    const { page } = await openPage(browser.context, { file });
    const pass = 'type Anna\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\nkey Enter\n' +
                 'key Enter\nkey Enter\ntype hoxa\nkey Enter\nkey x\nkey Enter\n';
    // The old word only draws the results screen again (so the key after it ends nothing);
    // the new one ends the drill.
    assert.equal((await replay(page, parseScript(pass)), await settle(page)).ended, false);
    await replay(page, parseScript('type vége\nkey Enter\nkey x\n'));
    assert.equal((await settle(page)).ended, true);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('FULLSCREEN = true asks for full screen at the first key; F11 leaves it and comes back',
     async () => {
  const dir = tempDir();
  try {
    const { file } = editedPage(dir, '#FULLSCREEN = true', 'FULLSCREEN = true');
    const { page, errors } = await openPage(browser.context, { file, clock: false });
    const inFullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await settle(page);
    assert.equal(await inFullScreen(), false);
    await page.keyboard.type('A');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('LOCK = true: the break keys do nothing, as natively, and leaving the page asks first',
     async () => {
  const dir = tempDir();
  try {
    const script = 'type Anna\nkey Ctrl+Break\ntype x\nkey Ctrl+C\nsnapshot locked.png\n';
    const native = nativeReplay(script, dir,
                                { settings: 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nLOCK = true\n' });
    const { file } = editedPage(dir, '#LOCK = true', 'LOCK = true');
    const { page, errors } = await openPage(browser.context, { file });
    const snapshots = await replay(page, parseScript(script));
    const result = await compareWithPng(page, snapshots['locked.png'], native['locked.png']);
    assert.equal(result.differing, 0, JSON.stringify(result.first));
    const asked = new Promise((resolve) => page.once('dialog', (dialog) => {
      resolve(dialog.type());
      dialog.dismiss();
    }));
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, 'beforeunload');
    assert.equal(page.isClosed(), false);
    assert.deepEqual(errors, []);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('without LOCK, leaving the page asks nothing', async () => {
  const { page } = await openPage(browser.context);
  await replay(page, parseScript('type Anna\n'));
  let asked = false;
  page.on('dialog', (dialog) => { asked = true; dialog.accept(); });
  await page.close({ runBeforeUnload: true });
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(asked, false);
});

// Without the lock Ctrl+L stays the browser's (its address bar); under the lock the drill keeps it.
test('Ctrl+L is left to the browser without the lock and kept under it', async () => {
  for (const [line, left] of [['LOCK = false', true], ['LOCK = true', false]]) {
    const dir = tempDir();
    try {
      const { file } = editedPage(dir, '#LOCK = true', line);
      const { page, errors } = await openPage(browser.context, { file });
      await replay(page, parseScript('type Anna\n'));
      // Registered after the drill's own handler on the same target, so it sees its verdict.
      await page.evaluate(() => {
        window.addEventListener('keydown', (event) => {
          if (event.key === 'l') window.ctrlLLeft = !event.defaultPrevented;
        });
      });
      await page.keyboard.press('Control+l');
      assert.equal(await page.evaluate(() => window.ctrlLLeft), left, line);
      assert.deepEqual(errors, [], line);
      page.once('dialog', (dialog) => dialog.accept());
      await page.close({ runBeforeUnload: false });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});

test('LOCK takes the teacher\'s igen and nem as true and false', async () => {
  for (const [line, asks] of [['LOCK = igen', true], ['LOCK = nem', false]]) {
    const dir = tempDir();
    try {
      const { file } = editedPage(dir, '#LOCK = true', line);
      const { page, errors } = await openPage(browser.context, { file });
      await replay(page, parseScript('type Anna\n'));
      let asked = false;
      page.on('dialog', (dialog) => { asked = true; dialog.accept(); });
      await page.close({ runBeforeUnload: true });
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(asked, asks, line);
      assert.deepEqual(errors, [], line);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});
