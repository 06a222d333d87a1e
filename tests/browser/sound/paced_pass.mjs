// A whole pass typed at a pupil's pace on the real clock, by any engine's driver (the calls of
// tests/browser/engines.mjs): 30 questions, four of them answered wrong, each wrong answer
// well after the tone before has ended, so that each tone is a run of its own; then the
// results screen and its three tones. PASS_SCRIPT is the same pass for the native program.
import { SAMPLE_RATE, now, record, soundRuns } from '../sound_sink.mjs';

export const SYMBOLS = ['H', 'He', 'Li', 'Be', 'B', 'C', 'N', 'O', 'F', 'Ne', 'Na', 'Mg', 'Al', 'Si', 'P',
                 'S', 'Cl', 'Ar', 'K', 'Ca', 'Fe', 'Cu', 'Zn', 'Br', 'Ag', 'Sn', 'I', 'Au', 'Hg', 'Pb'];
const WRONG = new Set([2, 9, 17, 25]);  // questions answered "x"
const QUIET_MS = 1500;                  // from a wrong answer's Enter to the next key
// The first question read before it is answered: from the page's first key (when the browser
// first allows its audio) to the first answer, as long as a pupil takes to type a name and a
// class and read a question. (A browser's audio takes its time to start: Firefox's some 0.8 s
// while the sound server runs at a high latency.)
const FIRST_ANSWER_MS = 3000;
const answer = (n) => (WRONG.has(n) ? 'x' : SYMBOLS[n - 1]);

export const PASS_SCRIPT = ['type Ildi', 'key Enter', 'type k', 'key Enter',
  ...SYMBOLS.flatMap((_, i) => [`type ${answer(i + 1)}`, 'key Enter',
                                ...(WRONG.has(i + 1) ? [`wait ${QUIET_MS / 1000}`] : []), 'key Enter']),
  'wait 2'].join('\n') + '\n';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// In the page: each Enter's keydown, on the epoch's clock, and the page's errors.
function watch() {
  window.enterTimes = [];
  window.pageErrors = window.pageErrors || [];
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') window.enterTimes.push(performance.timeOrigin + event.timeStamp);
  }, true);
  window.addEventListener('error', (event) => window.pageErrors.push(String(event.message)));
}

// How far the page's clock is ahead of this process's: from the quickest of a few round trips.
async function clockOffset(engine) {
  let best = null;
  for (let i = 0; i < 12; i++) {
    const sent = now();
    const page = await engine.evaluate(() => performance.timeOrigin + performance.now());
    const back = now();
    if (!best || back - sent < best.trip) best = { trip: back - sent, offset: page - (sent + back) / 2 };
  }
  return best.offset;
}

async function waitFor(engine, fn, arg) {
  for (let i = 0; i < 1000; i++) {
    if (await engine.evaluate(fn, arg)) return;
    await sleep(10);
  }
  throw new Error('the page never got there');
}
const waitingForKey = () => window.zumplekPage && zumplekPage.state.waiting === 'key';

// Types the pass into `engine` at `url`. Gives the keydown time of each Enter that brings a
// tone (the wrong answers' and the one that opens the results screen) on this process's
// clock, and the page's errors.
export async function pacedPass(engine, url) {
  await engine.open(url);
  await engine.evaluate(watch);
  const offset = await clockOffset(engine);
  const toneEnters = [];
  const press = async (key, tone = false) => {
    await waitFor(engine, waitingForKey);
    if (tone) toneEnters.push(await engine.evaluate(() => window.enterTimes.length));
    await engine.press(key);
  };
  await waitFor(engine, waitingForKey);
  const firstKey = Date.now();
  await engine.type('Ildi');
  await press('Enter');
  await waitFor(engine, waitingForKey);
  await engine.type('k');
  await press('Enter');
  await waitFor(engine, waitingForKey);
  await sleep(firstKey + FIRST_ANSWER_MS - Date.now());
  for (let n = 1; n <= SYMBOLS.length; n++) {
    await waitFor(engine, waitingForKey);
    await engine.type(answer(n));
    await press('Enter', WRONG.has(n));
    if (WRONG.has(n)) await sleep(QUIET_MS);
    await press('Enter', n === SYMBOLS.length);
  }
  await waitFor(engine, (count) => window.enterTimes.length >= count, toneEnters.at(-1) + 1);
  const { enters, errors } = await engine.evaluate(() => ({ enters: window.enterTimes,
                                                            errors: window.pageErrors }));
  return { keys: toneEnters.map((i) => enters[i] - offset), errors };
}

// The pass into `engine` at `url`, the sink's monitor recorded meanwhile at `latencyMs` (see
// record()). Gives each tone's key on this process's clock, each run of sound heard (when it
// started on the same clock, how long it lasted and its peak) and the page's errors.
export async function heardPass(engine, url, latencyMs) {
  const recorder = record(latencyMs);
  await recorder.started();
  let pass, recording;
  try {
    pass = await pacedPass(engine, url);
  } finally {
    recording = await recorder.stop(1500);  // the results screen's tones last 0.85 s
  }
  const { samples, zero } = recording;
  const heard = soundRuns(samples).map((r) => ({ start: zero + r.start / SAMPLE_RATE * 1000,
                                                 length: (r.end - r.start) / SAMPLE_RATE * 1000,
                                                 peak: r.peak }));
  return { ...pass, heard };
}
