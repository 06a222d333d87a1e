// The tones the page gave Web Audio during a whole pass, rendered through an OfflineAudioContext
// as the page schedules them (each block at its run's anchor plus its first sample), compared
// sample for sample with the native program's capture of the same script: the same pitches,
// the same lengths to the sample, the results screen's three tones with no gap between them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { ROOT, PAGE, launch, openPage, parseScript, replay, nativeReplay, renderedRuns, tempDir,
         compareWithPng, wavSamples } from './support.mjs';
import { SYMBOLS } from './sound/paced_pass.mjs';

const SAMPLE_RATE = 48000;
const SILENCE = SAMPLE_RATE / 10;  // runs of tones are further apart than this

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Where each run of sound starts: the first sound after at least SILENCE silent samples.
function runStarts(samples) {
  const starts = [];
  let quiet = SILENCE;
  for (let i = 0; i < samples.length; i++) {
    if (samples[i] === 0) { quiet++; continue; }
    if (quiet >= SILENCE) starts.push(i);
    quiet = 0;
  }
  return starts;
}

test('the page plays the native program\'s tones, sample for sample', async () => {
  const dir = tempDir();
  try {
    const script = readFileSync(path.join(ROOT, 'bench/pass30.txt'), 'utf8');
    nativeReplay(script, dir, { audio: true });
    const native = wavSamples(path.join(dir, 'native.wav'));
    const nativeRuns = runStarts(native);

    const { page, errors } = await openPage(browser.context);
    await page.evaluate(() => { zumplekPage.audio.log = []; });
    await replay(page, parseScript(script));
    // Each run rendered on its own, from its sample 0, with a tenth of a second after it.
    const runs = await renderedRuns(page, SILENCE);

    // Three wrong answers, one tone each; the results screen's three tones in one run.
    assert.deepEqual(runs.map((r) => r.blocks), [1, 1, 1, 3]);
    assert.equal(nativeRuns.length, runs.length);
    runs.forEach((run, i) => {
      // A run may open with silent timer periods; both are lined up on its first sound.
      const sound = run.samples.findIndex((x) => x !== 0);
      assert.ok(sound >= 0, `run ${i + 1} is silent`);
      const got = run.samples.slice(sound);
      const want = native.subarray(nativeRuns[i], nativeRuns[i] + got.length);
      const first = got.findIndex((x, k) => x !== (want[k] ?? 0));
      assert.equal(first, -1, `run ${i + 1} differs from the native capture at its sample ${first}`);
    });
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The audio context: made after the first key, kept running while the drill is in use (a
// tone never waits for it to resume), suspended only after 20 s with no key and no tone, and
// resumed by the next key, before any tone of its own.
test('the audio context keeps running while the drill is in use, and sleeps after 20 s idle', async () => {
  const { page, errors } = await openPage(browser.context);
  const state = () => page.evaluate(() => zumplekPage.audio.context &&
                                          zumplekPage.audio.context.state);
  const becomes = (want) => page.waitForFunction((s) => zumplekPage.audio.context.state === s,
                                                 want, { timeout: 5000, polling: 50 });
  assert.equal(await state(), null);
  await replay(page, parseScript('type A\nkey Enter\ntype k\nkey Enter\ntype x\nkey Enter\n'));
  assert.equal(await state(), 'running');
  // 15 s after the wrong answer's tone, at the next question's prompt: still running.
  await page.clock.runFor(15000);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await state(), 'running');
  // A key there, and 19 s after it: still running; then past 20 s, asleep.
  await page.keyboard.press('K');
  await page.clock.runFor(19000);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await state(), 'running');
  await page.clock.runFor(2000);
  await becomes('suspended');
  // The next key wakes it, with no tone to ask for it.
  await page.keyboard.press('Backspace');
  await becomes('running');
  assert.deepEqual(errors, []);
  await page.close();
});

// Every buffer source the page starts, with when it starts and ends (its own end, or an
// earlier stop) on the audio clock, and the page's and the audio clock's time at the call;
// every Enter's keydown time; and an audio context that takes 1.2 s to resume, as one does in
// some engines while the sound server runs at a high latency.
const SLOW_AUDIO = () => {
  window.sourceSpans = [];
  window.enters = [];
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') window.enters.push(event.timeStamp);
  }, true);
  const start = AudioBufferSourceNode.prototype.start;
  const stop = AudioBufferSourceNode.prototype.stop;
  AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
    this.span = { start: when, end: when + this.buffer.duration, length: this.buffer.duration,
                  audioNow: this.context.currentTime, pageNow: performance.now() };
    window.sourceSpans.push(this.span);
    return start.call(this, when, ...rest);
  };
  AudioBufferSourceNode.prototype.stop = function (when = 0) {
    if (this.span) this.span.end = Math.max(this.span.start, Math.min(this.span.end, when));
    return stop.call(this, when);
  };
  const resume = AudioContext.prototype.resume;
  AudioContext.prototype.resume = function () {
    return new Promise((done) => setTimeout(done, 1200)).then(() => resume.call(this));
  };
};

// A paced pass on the real clock, three wrong answers two seconds apart: each tone is handed
// to Web Audio as its Enter is judged (not a resume's 1.2 s later), placed the page's 10 ms
// lead ahead of the audio clock, played its whole length, and no two sound at once. (How
// soon a tone follows its key is measured in bench/, not here.)
test('tones start on time, whole and one at a time, though resuming would be slow', async () => {
  const { page, errors } = await openPage(browser.context, { clock: false, init: SLOW_AUDIO });
  await replay(page, parseScript('type A\nkey Enter\ntype k\nkey Enter\n'));
  for (let i = 0; i < 3; i++) {
    await new Promise((resolve) => setTimeout(resolve, 2000));
    await replay(page, parseScript('type x\nkey Enter\n'));
    await page.waitForFunction((n) => window.sourceSpans.length > n, i, { timeout: 5000 })
      .catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 800));
    await page.keyboard.press('Enter');
  }
  const { spans, enters } = await page.evaluate(() => ({ spans: window.sourceSpans,
                                                         enters: window.enters }));
  assert.equal(spans.length, 3, JSON.stringify(spans));
  spans.forEach((span, i) => {
    // The Enter that judged the answer: the last one before the tone was handed over.
    const key = Math.max(...enters.filter((t) => t <= span.pageNow));
    const handed = span.pageNow - key, lead = span.start - span.audioNow;
    assert.ok(handed < 500, `tone ${i + 1} is handed over ${handed.toFixed(0)} ms after its Enter`);
    assert.ok(lead <= 0.011, `tone ${i + 1} is placed ${(lead * 1000).toFixed(0)} ms ahead`);
    assert.ok(Math.abs(span.end - span.start - span.length) < 1e-6, `tone ${i + 1} is cut`);
    if (i > 0) assert.ok(span.start >= spans[i - 1].end - 1e-6, `tones ${i} and ${i + 1} overlap`);
  });
  assert.deepEqual(errors, []);
  await page.close();
});

// An engine whose clock reads 30 ms behind what it has rendered (Firefox's reads up to a
// callback behind): the run's first block, placed 10 ms ahead of that clock, starts late, at
// once. Each source's span is taken as the engine plays it, from the later of its start and
// the clock it really has to its end or stop: the results screen's three tones, one block
// each, must meet end to start, never sounding over each other.
const LAGGING_CLOCK = () => {
  window.blockSpans = [];
  const clock = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'currentTime').get;
  Object.defineProperty(BaseAudioContext.prototype, 'currentTime', {
    get() { return Math.max(0, clock.call(this) - 0.03); }, configurable: true });
  const start = AudioBufferSourceNode.prototype.start;
  const stop = AudioBufferSourceNode.prototype.stop;
  AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
    const begins = Math.max(when, clock.call(this.context));
    this.span = { start: begins, end: begins + this.buffer.duration };
    window.blockSpans.push(this.span);
    return start.call(this, when, ...rest);
  };
  AudioBufferSourceNode.prototype.stop = function (when = 0) {
    if (this.span) this.span.end = Math.max(this.span.start, Math.min(this.span.end, when));
    return stop.call(this, when);
  };
};

test('a run\'s block that starts late ends where the next begins', async () => {
  const { page, errors } = await openPage(browser.context, { clock: false, init: LAGGING_CLOCK });
  const answers = SYMBOLS.map((symbol) => `type ${symbol}\nkey Enter\nkey Enter\n`).join('');
  await replay(page, parseScript(`type A\nkey Enter\ntype k\nkey Enter\n${answers}`));
  await page.waitForFunction(() => window.blockSpans.length >= 3, null, { timeout: 5000 });
  const spans = await page.evaluate(() => window.blockSpans);
  assert.equal(spans.length, 3, JSON.stringify(spans));
  for (let i = 1; i < spans.length; i++) {
    assert.ok(spans[i - 1].end <= spans[i].start + 1e-6,
              `tone ${i} sounds ${((spans[i - 1].end - spans[i].start) * 1000).toFixed(1)} ms over tone ${i + 1}`);
  }
  // Only what was rendered before the late start is lost: the rest of the first tone plays.
  assert.ok(spans[0].end - spans[0].start > 0.2, JSON.stringify(spans));
  assert.deepEqual(errors, []);
  await page.close();
});

test('with no audio at all, the pass and its timing are the same', async () => {
  const dir = tempDir();
  try {
    const script = readFileSync(path.join(ROOT, 'examples/pupil_pass.txt'), 'utf8');
    const native = nativeReplay(script, dir);
    const { page, errors } = await openPage(browser.context,
                                            { init: () => { delete window.AudioContext; } });
    const snapshots = await replay(page, parseScript(script));
    assert.equal(await page.evaluate(() => zumplekPage.audio.context), null);
    for (const file of Object.keys(native)) {
      const result = await compareWithPng(page, snapshots[file], native[file]);
      assert.equal(result.differing, 0, file);
    }
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('VOLUME in the settings block: the tone at the native program\'s volume', async () => {
  const dir = tempDir();
  try {
    const script = 'type A\nkey Enter\ntype k\nkey Enter\ntype x\nkey Enter\nwait 2\nkey Enter\n';
    nativeReplay(script, dir, { audio: true,
                                settings: 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nVOLUME = 40\n' });
    const native = wavSamples(path.join(dir, 'native.wav'));
    const file = path.join(dir, 'zumplek.html');
    writeFileSync(file, readFileSync(PAGE, 'utf8').replace(/^#VOLUME = 100$/m, 'VOLUME = 40'));
    const { page, errors } = await openPage(browser.context, { file });
    await page.evaluate(() => { zumplekPage.audio.log = []; });
    await replay(page, parseScript(script));
    const samples = await page.evaluate(() => zumplekPage.audio.log
      .filter((entry) => 'samples' in entry)
      .flatMap((entry) => Array.from(entry.samples, (x) => Math.round(x * 32768))));
    const sound = samples.findIndex((x) => x !== 0);
    const start = runStarts(native)[0];
    const got = samples.slice(sound);
    const want = Array.from(native.subarray(start, start + got.length));
    assert.deepEqual(got, want);
    // Quieter than at full volume: 40 % of the full square wave's height.
    assert.equal(Math.max(...got), Math.round(8000 * 0.4));
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
