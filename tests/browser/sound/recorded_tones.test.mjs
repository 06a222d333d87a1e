// The page's tones as a sound server hears them: a paced pass in Firefox ESR and in WebKitGTK,
// each playing into a PulseAudio null sink of this test's own, the sink's monitor recorded
// once by a low-latency recorder (20 ms) and once by one on the server's default fragments
// (a high latency, as a screen recorder or a call holds the sink). In every recording each
// tone must start soon after the Enter that brought it (no tone waits for the browser's audio
// to wake), last as long as the native tone renderer makes it (none cut short, none drawn
// out), stand alone at the renderer's height (never two sounding at once) and come in order:
// one run of sound for each wrong answer and one for the results screen's three tones.
// Run by tests/stages/65-web-tones.sh, alone, as timing on a busy machine is what it checks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { PAGE, nativeReplay, tempDir, wavSamples } from '../support.mjs';
import { ENGINES, missing } from '../engines.mjs';
import { SAMPLE_RATE, soundRuns, startSink } from '../sound_sink.mjs';
import { heardPass, PASS_SCRIPT } from './paced_pass.mjs';

// How late a tone may start after its key's keydown, in the recording. The goal is 50 ms
// (median, measured in bench/engines.mjs; Firefox ESR measures some 40 ms, WebKitGTK 10-25
// ms). These bounds are for a loaded two-core machine, where the key's handler, the page's
// timer and the engine's and the server's audio threads may each wait tens of milliseconds
// for a core: a pass's median tone by 80 ms, each tone by 250 ms. A tone that waits for the
// audio to be resumed comes 90-100 ms late at a low latency and 0.8-2 s at a high one.
const MEDIAN_LATE_MS = 80;
const LATE_MS = 250;
// A tone heard before its key is the measurement's own error: the recording's tie to this
// process's clock is good to about one of the sink's blocks (some 20 ms, see sound_sink.mjs),
// the page's to half a driver's round trip.
const EARLY_MS = 25;
// How much longer a tone may be than the renderer makes it: a stream that ran dry for a
// moment on a busy machine stretches the run by the silence inside it. And how much shorter:
// WebKitGTK's output drops the first few milliseconds of a sound after a quiet stretch (up
// to some 30 ms while the server runs at a high latency), and a run's block placed at a
// moment the engine had already rendered loses that much of the tone before it. A cut tone,
// or one that waited for the audio to wake, is hundreds of milliseconds short.
const LONGER_MS = 40;
const SHORTER_MS = 60;

const dir = tempDir('zumplek-tones-');
let sink;
let model;  // the native renderer's runs for the same answers: { lengths: [ms], peak }

before(async () => {
  // The runs the native program makes of the pass's answers, from its headless capture.
  const native = path.join(dir, 'native');
  mkdirSync(native);
  nativeReplay(PASS_SCRIPT, native, { audio: true });
  const samples = wavSamples(path.join(native, 'native.wav'));
  const runs = soundRuns(samples);
  model = { lengths: runs.map((r) => (r.end - r.start) / SAMPLE_RATE * 1000),
            peak: Math.max(...runs.map((r) => r.peak)) };
  sink = await startSink(dir);
});

after(async () => {
  if (sink) await sink.stop();
  rmSync(dir, { recursive: true, force: true });
});

const LATENCIES = [{ name: 'a low-latency recorder (20 ms)', ms: 20 },
                   { name: 'a recorder on the default fragments', ms: null }];

for (const engine of ENGINES) {
  test(`${engine.name}: every tone on time, whole and alone, at both latencies`,
       { skip: missing(engine).length > 0 && !process.env.ZUMPLEK_ALL_ENGINES && `no ${missing(engine)}` },
       async (t) => {
    const browser = await engine.start();
    try {
      for (const latency of LATENCIES) {
        await t.test(latency.name, async () => {
          const { keys, heard, errors } = await heardPass(browser, pathToFileURL(PAGE).href, latency.ms);
          const report = heard.map((h, i) => `${(h.start - (keys[i] ?? NaN)).toFixed(0)} ms late, ` +
                                             `${h.length.toFixed(1)} ms, peak ${h.peak}`).join('; ');
          assert.equal(heard.length, keys.length,
                       `${keys.length} tones asked for, ${heard.length} runs heard: ${report}`);
          assert.equal(model.lengths.length, keys.length);
          heard.forEach((h, i) => {
            const late = h.start - keys[i];
            assert.ok(late >= -EARLY_MS && late <= LATE_MS,
                      `tone ${i + 1} starts ${late.toFixed(0)} ms after its key (${report})`);
            assert.ok(h.length - model.lengths[i] <= LONGER_MS && model.lengths[i] - h.length <= SHORTER_MS,
                      `tone ${i + 1} lasts ${h.length.toFixed(1)} ms, the renderer's ${model.lengths[i].toFixed(1)} ms (${report})`);
            // Two at once add up; a resampler's ringing on the square wave's edges stays far below that.
            assert.ok(h.peak <= model.peak * 1.25,
                      `tone ${i + 1} peaks at ${h.peak}, the renderer's ${model.peak} (${report})`);
          });
          const lates = heard.map((h, i) => h.start - keys[i]).sort((a, b) => a - b);
          const median = lates[Math.floor((lates.length - 1) / 2)];
          assert.ok(median <= MEDIAN_LATE_MS, `the median tone starts ${median.toFixed(0)} ms after its key (${report})`);
          assert.deepEqual(errors, []);
          console.log(`${browser.name}, ${latency.name}: ${report}`);
        });
      }
    } finally {
      await browser.close();
    }
  });
}
