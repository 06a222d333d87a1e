// Hashed operator words in the page's settings block, made by the native `zumplek --hash-word`:
// the page checks a typed line against them with its own Argon2id, over the same code-page-437
// bytes as natively, at the final prompt, in the results view and in the settings' own checks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { NATIVE, PAGE, launch, openPage, parseScript, replay, settle, tempDir, nativeReplay,
         compareWithPng, REPORT, shownPasses } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const RESTART = 'Következő tanuló';  // ő is typed as ö, and hashed so
const QUIT = 'vége-az-órának';

// The settings line that the native program prints for `word`.
function hashLine(purpose, word) {
  const line = execFileSync(NATIVE, ['--hash-word', purpose], { input: `${word}\n`,
                                                                  encoding: 'utf8' });
  assert.match(line, /^(RESTART|QUIT)_WORD_HASH = \$argon2id\$v=19\$m=12288,t=3,p=1\$\S+\n$/);
  return line.trimEnd();
}

// A copy of the page whose settings block has `lines` in place of its two words.
function pageWithWords(dir, restartLine, quitLine) {
  const text = readFileSync(PAGE, 'utf8').replace(/^RESTART_WORD = pim$/m, restartLine)
    .replace(/^QUIT_WORD = hoxa$/m, quitLine);
  assert.ok(text.includes(restartLine) && text.includes(quitLine));
  const file = path.join(dir, 'zumplek.html');
  writeFileSync(file, text);
  return file;
}

const pass = (name) => `type ${name}\nkey Enter\ntype k\nkey Enter\nwait 361\ntype H\n` +
                       'key Enter\nkey Enter\nkey Enter\n';

test('hashed words restart and quit a pass as natively; the results view asks for the quit word',
     async () => {
  const dir = tempDir();
  try {
    const restart = hashLine('restart', RESTART);
    const quit = hashLine('quit', QUIT);
    // Anna's pass; the old plain word and the restart word in capitals (neither is the word),
    // then the restart word; Béla's pass; the quit word with blanks around it.
    const script = `${pass('Anna')}type pim\nkey Enter\ntype KÖVETKEZŐ TANULÓ\nkey Enter\n` +
                   `snapshot wrong.png\ntype ${RESTART}\nkey Enter\nsnapshot restarted.png\n` +
                   `${pass('Béla')}type   ${QUIT}  \nkey Enter\nsnapshot stop.png\n`;
    const native = nativeReplay(script, dir, { settings: `${restart}\n${quit}\n` });
    const { page, errors } = await openPage(browser.context,
                                            { file: pageWithWords(dir, restart, quit) });
    const snapshots = await replay(page, parseScript(script));
    for (const name of ['wrong.png', 'restarted.png', 'stop.png']) {
      const result = await compareWithPng(page, snapshots[name], native[name]);
      assert.equal(result.differing, 0, `${name}: ${JSON.stringify(result.first)}`);
    }
    await replay(page, parseScript('key x\n'));
    assert.equal((await settle(page)).ended, true);

    // The results view: the restart word opens nothing, the quit word shows both passes.
    await page.evaluate(() => { location.hash = '#eredmenyek'; });
    await page.waitForSelector('#quit-word');
    await page.fill('#quit-word', RESTART);
    await page.press('#quit-word', 'Enter');
    await page.waitForSelector('#wrong-word:has-text("Hibás jelszó")');
    assert.equal(await page.$(REPORT), null);
    await page.fill('#quit-word', ` ${QUIT} `);
    await page.press('#quit-word', 'Enter');
    await page.waitForSelector(REPORT);
    const names = (await shownPasses(page)).map((cells) => cells[1]);
    assert.deepEqual(names, ['Anna', 'Béla']);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a plain word that is the other word\'s hashed word is refused, as natively', async () => {
  const dir = tempDir();
  try {
    const file = pageWithWords(dir, `RESTART_WORD = ${QUIT}`, hashLine('quit', QUIT));
    const { page, errors } = await openPage(browser.context, { file, clock: false });
    await page.waitForSelector('#message pre');
    assert.match(await page.textContent('#message pre'),
                 /^zumplek\.html:\d+: a QUIT_WORD_HASH ugyanaz a jelszó, mint a RESTART_WORD/);
    assert.equal(await page.evaluate(() => zumplekPage.state.frames), 0);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
