// The page in each engine from Debian's packages (headless Chromium, Firefox ESR, WebKitGTK),
// for bench/run: the first frame beside a bare canvas page's in the same engine, each wrong
// answer's tone from its Enter to the moment the page scheduled it to be heard, the CPU of
// the engine's processes at a prompt after a tone, while the audio context runs and after it
// has gone to sleep, and a paced pass's tones as the sound server heard them: from each key
// to the tone's first sample in a recording of the null sink's monitor, once by a low-latency
// recorder and once by one on the server's default fragments. The sound server is the
// caller's (PULSE_SERVER, a null sink "drill"). Prints "row|NAME|GOAL|MEASURED|MET" lines.
//   node bench/engines.mjs PAGE
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, tempDir, KEY_NAMES } from '../tests/browser/support.mjs';
import { ENGINES, missing } from '../tests/browser/engines.mjs';
import { heardPass } from '../tests/browser/sound/paced_pass.mjs';

const [pagePath] = process.argv.slice(2);
const row = (name, goal, measured, met) =>
  console.log(['row', name, goal, measured, met === null ? '-' : met ? 'yes' : 'no'].join('|'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

// Chromium through playwright-core, as a driver like the other engines'; with its sound on
// (Playwright mutes a headless Chromium unless told), so that it plays into the sound server.
async function chromium() {
  const browser = await launch({ ignoreDefaultArgs: ['--mute-audio'] });
  const page = await browser.context.newPage();
  const root = readdirSync('/proc').find((name) => {
    try {
      const c = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      return c.includes(browser.profile) && !c.includes('--type=');
    } catch (e) { return false; }
  });
  return {
    name: `Chromium ${browser.context.browser()?.version() ?? ''}`.trim(),
    pid: Number(root),
    open: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    type: (text) => page.keyboard.type(text),
    press: (name) => page.keyboard.press(KEY_NAMES[name] || name),
    close: () => browser.close(),
  };
}

// User + system time (in ticks of 1/100 s) of `pid` and all its descendants.
function treeTicks(pid) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      parent.set(name, readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
    } catch (e) { /* gone */ }
  }
  let ticks = 0;
  for (const name of parent.keys()) {
    let p = name;
    while (p && p !== '0' && p !== String(pid)) p = parent.get(p);
    if (p !== String(pid)) continue;
    try {
      const fields = readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch (e) { /* gone */ }
  }
  return ticks;
}

async function cpuOver(pid, ms) {
  const before = treeTicks(pid);
  const start = process.hrtime.bigint();
  await sleep(ms);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  return (treeTicks(pid) - before) / seconds;  // ticks per second: per cent of a core
}

// In the page: each Enter's time, and where each tone's first sample falls on the page's
// clock (its place on the audio clock, plus the output's latency where the engine says it).
function watchTones() {
  window.enters = [];
  window.tones = [];
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') window.enters.push(performance.now());
  }, true);
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
    const context = this.context;
    const latency = (context.outputLatency || 0) + (context.baseLatency || 0);
    window.tones.push(performance.now() + (when - context.currentTime + latency) * 1000);
    return start.call(this, when, ...rest);
  };
}

const waitFor = async (engine, fn, arg) => {
  for (let i = 0; i < 500; i++) {
    if (await engine.evaluate(fn, arg)) return;
    await sleep(20);
  }
  throw new Error('the page never got there');
};
const waitingForKey = () => window.zumplekPage && zumplekPage.state.waiting === 'key';

const dir = tempDir('zumplek-bench-');
const bare = path.join(dir, 'bare.html');
writeFileSync(bare, '<!DOCTYPE html><canvas id="c" width="320" height="200"></canvas><script>' +
  'const c = document.getElementById("c").getContext("2d"); c.fillStyle = "#ff5";' +
  'c.fillRect(0, 0, 320, 200); window.firstFrame = performance.now();</script>');
const drivers = [{ name: "Chromium", start: chromium }, ...ENGINES.filter((e) => missing(e).length === 0)]
  .filter((d) => !process.env.ZUMPLEK_ENGINE || d.name.startsWith(process.env.ZUMPLEK_ENGINE));
for (const { start } of drivers) {
  const engine = await start();
  try {
    // --- First frame, the page's and a bare canvas page's, median of 5 fresh opens each.
    const opens = [], bares = [];
    for (let i = 0; i < 5; i++) {
      await engine.open(pathToFileURL(bare).href);
      bares.push(await engine.evaluate(() => window.firstFrame));
      await engine.open(pathToFileURL(pagePath).href);
      await waitFor(engine, () => window.zumplekPage && zumplekPage.state.firstFrame !== undefined);
      opens.push(await engine.evaluate(() => zumplekPage.state.firstFrame));
    }
    row(`${engine.name}: open to the title screen's first frame, beside a bare canvas page (median of 5)`,
        'reported', `${median(opens).toFixed(1)} ms, bare ${median(bares).toFixed(1)} ms ` +
        `(${(median(opens) / median(bares)).toFixed(1)}×)`, null);

    // --- Tones: five wrong answers 1.5 s apart, on the real clock.
    await engine.evaluate(watchTones);
    await waitFor(engine, waitingForKey);
    await engine.type('A');
    for (const key of ['Enter', 'k', 'Enter']) {
      await waitFor(engine, waitingForKey);
      await engine.press(key);
    }
    for (let i = 0; i < 5; i++) {
      await waitFor(engine, waitingForKey);
      await sleep(1500);
      await engine.type('x');
      await engine.press('Enter');
      await waitFor(engine, (n) => window.tones.length > n, i);
      await waitFor(engine, waitingForKey);
      await engine.press('Enter');
    }
    const { enters, tones } = await engine.evaluate(() => ({ enters: window.enters, tones: window.tones }));
    const onsets = tones.map((t) => t - Math.max(...enters.filter((e) => e <= t)));
    row(`${engine.name}: Enter to its tone's first sample as scheduled (with the output latency the engine reports), ${tones.length} tones (median; max)`,
        '≤ 50 ms median', `${median(onsets).toFixed(1)} ms (max ${Math.max(...onsets).toFixed(1)} ms)`,
        median(onsets) <= 50);

    // --- CPU at the next question's prompt, just after the tone and once the audio sleeps.
    await sleep(1000);
    const running = await cpuOver(engine.pid, 10000);
    row(`${engine.name}: CPU of its processes at a prompt just after a tone, audio running, over 10 s`,
        'reported', `${running.toFixed(2)} %`, null);
    await sleep(11000);
    const state = await engine.evaluate(() => zumplekPage.audio.context && zumplekPage.audio.context.state);
    const idle = await cpuOver(engine.pid, 10000);
    row(`${engine.name}: idle CPU of its processes at a prompt 22 s after a tone, audio ${state}, over 10 s`,
        '≤ 0.5 % of one core', `${idle.toFixed(2)} %`, idle <= 0.5);

    // --- A paced pass's tones, recorded from the sink's monitor at two latencies.
    for (const [latency, ms] of [['a low-latency recorder (20 ms)', 20], ['a default recorder', null]]) {
      const { keys, heard } = await heardPass(engine, pathToFileURL(pagePath).href, ms);
      const name = `${engine.name}: key to the tone's first sample, recorded from the sink's monitor by ${latency}, ` +
                   `${keys.length} runs of tones (median; max; their lengths)`;
      if (heard.length !== keys.length) {
        row(name, '≤ 50 ms median', `${heard.length} runs of sound heard for ${keys.length} tones`, false);
        continue;
      }
      const onsets = heard.map((h, i) => h.start - keys[i]);
      // The wrong answers' tones (566.4 ms from the renderer), then the results screen's (849.6 ms).
      const wrong = heard.slice(0, -1).map((h) => h.length);
      row(name, '≤ 50 ms median', `${median(onsets).toFixed(1)} ms (max ${Math.max(...onsets).toFixed(1)} ms; ` +
          `wrong answers' tones ${Math.min(...wrong).toFixed(1)}–${Math.max(...wrong).toFixed(1)} ms, ` +
          `the results screen's ${heard.at(-1).length.toFixed(1)} ms)`, median(onsets) <= 50);
    }
  } finally {
    await engine.close();
  }
}
