// Whole passes typed into the page with real key events, on a clock the test moves, each
// snapshot compared pixel for pixel with the native program's headless replay of the same
// script; then the stop report, "Hit any key" and the page's end.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { ROOT, launch, openPage, parseScript, replay, nativeReplay, compareWithPng, tempDir,
         settle } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// The example pass (a Hungarian name with ő, a right and a wrong answer, six minutes passing
// over question 3, the time-up and results screens, the quit word), and a pass of all 30
// questions with three wrong, ending on the results screen.
const pass30 = readFileSync(path.join(ROOT, 'bench/pass30.txt'), 'utf8')
  .replace(/\ntype hoxa\n/, '\nsnapshot results30.png\ntype hoxa\n')
  .replace(/^type Benchmark$/m, 'type Űrhajós Ödön\nsnapshot name.png');
const CASES = [
  { name: 'the example pass with the six-minute limit',
    script: readFileSync(path.join(ROOT, 'examples/pupil_pass.txt'), 'utf8') +
            'snapshot stop.png\n' },
  { name: 'thirty questions, three wrong', script: pass30 + 'snapshot stop30.png\n' },
];

for (const { name, script } of CASES) {
  test(`${name}: every snapshot matches the native replay`, async () => {
    const dir = tempDir();
    try {
      const native = nativeReplay(script, dir);
      const { page, errors } = await openPage(browser.context);
      const snapshots = await replay(page, parseScript(script));
      const names = Object.keys(snapshots);
      assert.deepEqual(names.sort(), Object.keys(native).sort());
      assert.ok(names.length >= 2);
      for (const file of names) {
        const result = await compareWithPng(page, snapshots[file], native[file]);
        assert.equal(result.differing, 0, `${file}: first difference at ${JSON.stringify(result.first)}`);
      }
      // Any key after "Hit any key to return to system" ends the drill; the page says so.
      await page.keyboard.press('x');
      const state = await settle(page);
      assert.equal(state.ended, true);
      assert.match(await page.textContent('#message'), /véget ért/);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
