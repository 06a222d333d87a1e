// The browser edition's figures, for bench/run: the page's size, the time from opening it to
// the title screen's first frame, the renderer's CPU while the drill waits at the name prompt,
// a key's time to the canvas, and the tones the page handed to Web Audio (written as a WAV for
// bench_tone_check). Prints one line per figure, "row|NAME|GOAL|MEASURED|MET", to stdout.
//   node bench/web.mjs PAGE TONES.wav
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { ROOT, launch, openPage, parseScript, renderedRuns, replay } from '../tests/browser/support.mjs';

const [pagePath, wavPath] = process.argv.slice(2);
const SAMPLE_RATE = 48000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};
const row = (name, goal, measured, met) =>
  console.log(['row', name, goal, measured, met === null ? '-' : met ? 'yes' : 'no'].join('|'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- Size.
const bytes = readFileSync(pagePath);
const gzipped = gzipSync(bytes, { level: 9 }).length;
row('Size of zumplek.html (gzipped)', '≤ 1.5 MB',
    `${(bytes.length / 1e6).toFixed(2)} MB (${(gzipped / 1e6).toFixed(2)} MB)`,
    bytes.length <= 1.5e6);

const browser = await launch();
try {
  for (const blank of browser.context.pages()) await blank.close();
  // --- Open to first frame: the first frame's performance.now, which counts from the start of
  // the navigation; a fresh page each time, 11 times.
  const opens = [];
  for (let i = 0; i < 11; i++) {
    const page = await browser.context.newPage();
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitForFunction(() => zumplekPage.state.firstFrame !== undefined);
    opens.push(await page.evaluate(() => zumplekPage.state.firstFrame));
    await page.close();
  }
  row('Open from file:// to the first frame of the title screen, headless Chromium (median of 11; max)',
      '≤ 300 ms', `${median(opens).toFixed(1)} ms (max ${Math.max(...opens).toFixed(1)} ms)`,
      median(opens) <= 300);

  // --- Idle CPU at the name prompt: user + system time of every renderer process of this
  // browser, from /proc, over 20 s.
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForFunction(() => zumplekPage.state.waiting === 'key');
  await sleep(1000);
  const hz = 100;  // USER_HZ
  // The renderers of this browser (or its processes of another kind): descendants of the
  // process started with its profile.
  const renderers = (kind = '--type=renderer') => {
    const parent = new Map(), cmdlines = new Map();
    for (const name of readdirSync('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      try {
        parent.set(name, readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
        cmdlines.set(name, readFileSync(`/proc/${name}/cmdline`, 'utf8'));
      } catch (e) { /* gone */ }
    }
    const root = [...cmdlines].find(([, c]) => c.includes(browser.profile) && !c.includes('--type='));
    const within = (pid) => {
      for (let p = pid; p && p !== '0' && p !== '1'; p = parent.get(p)) if (p === root[0]) return true;
      return false;
    };
    return [...cmdlines].filter(([pid, c]) => c.includes(kind) && within(pid))
      .map(([pid]) => pid);
  };
  // The browser's audio service, which plays what a running audio context renders.
  const audioService = () => renderers('--utility-sub-type=audio.mojom.AudioService');
  const cpuTicks = (pids) => pids.reduce((sum, pid) => {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      return sum + Number(fields[11]) + Number(fields[12]);
    } catch (e) { return sum; }
  }, 0);
  const pids = renderers();
  const before = cpuTicks(pids);
  const t0 = process.hrtime.bigint();
  await sleep(20000);
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  const percent = 100 * (cpuTicks(pids) - before) / hz / seconds;
  row(`Idle CPU of the page's renderer at the name prompt, over 20 s (${pids.length} renderer processes)`,
      '≤ 0.5 % of one core', `${percent.toFixed(3)} %`, pids.length > 0 && percent <= 0.5);

  // --- Key to canvas: 200 keys, a and Backspace in turn, from the keydown's timestamp to the
  // moment the frame showing it was on the canvas.
  await page.evaluate(() => { zumplekPage.state.keyToFrame = []; });
  for (let i = 0; i < 100; i++) {
    await page.keyboard.press('a');
    await page.keyboard.press('Backspace');
  }
  await sleep(200);
  const keys = await page.evaluate(() => zumplekPage.state.keyToFrame);
  row('Key to the canvas showing it, in-page timestamps, 200 keys (median; max)', '≤ 4 ms',
      `${median(keys).toFixed(2)} ms (max ${Math.max(...keys).toFixed(2)} ms, ${keys.length} keys)`,
      keys.length === 200 && median(keys) <= 4);

  // --- CPU at a question's prompt after a wrong answer's tone: the renderers and the audio
  // service, over 10 s while the audio context is kept running (the drill in use), and over
  // 20 s from 22 s after the tone, when it has been suspended (the page idle at a prompt).
  await page.evaluate(() => { zumplekPage.state.keyToFrame = null; });
  await replay(page, parseScript('type A\nkey Enter\ntype k\nkey Enter\ntype x\nkey Enter\nkey Enter\n'));
  const withAudio = [...pids, ...audioService()];
  const cpuOver = async (ms) => {
    const before = cpuTicks(withAudio);
    const start = process.hrtime.bigint();
    await sleep(ms);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    return 100 * (cpuTicks(withAudio) - before) / hz / seconds;
  };
  const state = () => page.evaluate(() => zumplekPage.audio.context &&
                                           zumplekPage.audio.context.state);
  await sleep(1000);
  const inUseState = await state();
  const inUse = await cpuOver(10000);
  row(`CPU at a question's prompt just after a tone, audio context ${inUseState}, renderers and audio service, over 10 s`,
      '-', `${inUse.toFixed(3)} %`, null);
  await sleep(11000);
  const idleState = await state();
  const idle = await cpuOver(20000);
  row(`Idle CPU at a question's prompt 22 s after a tone, audio context ${idleState}, renderers and audio service, over 20 s (${withAudio.length} processes)`,
      '≤ 0.5 % of one core', `${idle.toFixed(3)} %`,
      withAudio.length > pids.length && idle <= 0.5);
  await page.close();

  // --- Tones: the 30-question pass typed into the page; every run of tones it handed to Web
  // Audio rendered through an OfflineAudioContext as the page schedules it, the runs written
  // one after another with a second of silence between them.
  const { page: pass } = await openPage(browser.context, { file: pagePath });
  await pass.evaluate(() => { zumplekPage.audio.log = []; });
  await replay(pass, parseScript(readFileSync(path.join(ROOT, 'bench/pass30.txt'), 'utf8')));
  const runs = (await renderedRuns(pass)).map((run) => run.samples);
  const gap = new Array(SAMPLE_RATE).fill(0);
  const samples = Int16Array.from([...gap, ...runs.flatMap((run) => [...run, ...gap])]);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + samples.byteLength, 4); header.write('WAVE', 8);
  header.write('fmt ', 12); header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22); header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28); header.writeUInt16LE(2, 32); header.writeUInt16LE(16, 34);
  header.write('data', 36); header.writeUInt32LE(samples.byteLength, 40);
  writeFileSync(wavPath, Buffer.concat([header, Buffer.from(samples.buffer)]));
  await pass.close();
} finally {
  await browser.close();
}
