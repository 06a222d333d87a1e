// Whole passes typed into the page in Firefox ESR and in WebKitGTK with their drivers' real
// key events, on a clock the test moves, each snapshot compared pixel for pixel with the
// native program's headless replay of the same script; then the page's end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { ROOT, PAGE, parseScript, nativeReplay, comparePixels } from './support.mjs';
import { ENGINES, missing, clockedCopy, replay, settle, tempDir } from './engines.mjs';

// The example pass (a Hungarian name with ő, a right and a wrong answer, six minutes passing
// over question 3, the time-up and results screens, the quit word), and the line editor's
// keys that every keyboard has.
const CASES = [
  { name: 'the example pass with the six-minute limit', ends: true,
    script: readFileSync(path.join(ROOT, 'examples/pupil_pass.txt'), 'utf8') + 'snapshot stop.png\n' },
  { name: 'the line editor\'s keys', ends: false,
    script: ['type Kiss Anna Mária', 'key Left Left Left Backspace', 'snapshot edit1.png',
             'key Home Delete', 'type B', 'key End', 'type é', 'snapshot edit2.png',
             'key Escape', 'type Nagy Éva', 'key Enter', 'snapshot welcome.png'].join('\n') + '\n' },
];

for (const engine of ENGINES) {
  const absent = missing(engine);
  test(`${engine.name}: whole passes match the native replay`,
       { skip: absent.length > 0 && process.env.ZUMPLEK_ALL_ENGINES !== '1' &&
               `not installed: ${absent.join(', ')}` }, async (t) => {
    const browser = await engine.start();
    t.diagnostic(browser.name);
    const dir = tempDir();
    try {
      const url = clockedCopy(PAGE, dir);
      for (const { name, script, ends } of CASES) {
        const nativeDir = tempDir();
        try {
          const native = nativeReplay(script, nativeDir);
          await browser.open(url);
          const snapshots = await replay(browser, parseScript(script));
          assert.deepEqual(Object.keys(snapshots).sort(), Object.keys(native).sort(), name);
          for (const [file, canvas] of Object.entries(snapshots)) {
            const result = await browser.evaluate(comparePixels,
                                                  { canvas, png: native[file].toString('base64') });
            assert.equal(result.differing, 0,
                         `${name}, ${file}: first difference at ${JSON.stringify(result.first)}`);
          }
          if (ends) {
            await browser.press('x');
            const state = await settle(browser);
            assert.equal(state.ended, true, name);
            assert.match(await browser.evaluate(() => document.getElementById('message').textContent),
                         /véget ért/);
          }
          assert.deepEqual(await browser.evaluate(() => window.pageErrors), [], name);
        } finally {
          rmSync(nativeDir, { recursive: true, force: true });
        }
      }
    } finally {
      await browser.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
