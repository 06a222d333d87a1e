// A PulseAudio server of the caller's own for the browsers to play into: a null sink "drill"
// at 48,000 Hz, mono, 16-bit, in a private runtime folder (XDG_RUNTIME_DIR and
// PULSE_RUNTIME_PATH of its own, so it meets no other server on the machine), and recordings
// of the sink's monitor by parec, at a low latency (the recorder asking for 20 ms) or on
// PulseAudio's default fragments (as a screen recorder or a call may hold it: the sink then
// runs at a high latency, rendering far ahead, until a stream asks for less).
//
// A recording knows when its samples were made: each block parec hands over arrives just
// after its last sample was rendered, so the blocks' arrivals, less what was delivered until
// then, tie the recording's sample 0 to this process's clock (sampleZero). Times are
// performance.timeOrigin + performance.now(), milliseconds since the epoch; the page's own
// are tied to them in sound/paced_pass.mjs.
import { spawn, execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

export const SAMPLE_RATE = 48000;
export const now = () => performance.timeOrigin + performance.now();
const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts the server in `dir`; the environment a client needs to reach it is in `env` (and is
// put into process.env, for the browsers this process starts).
export async function startSink(dir) {
  const runtime = path.join(dir, 'run');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const socket = path.join(runtime, 'native');
  const script = path.join(dir, 'server.pa');
  writeFileSync(script, [
    'load-module module-null-sink sink_name=drill rate=48000 channels=1 format=s16le',
    `load-module module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    'set-default-sink drill', ''].join('\n'));
  const env = { XDG_RUNTIME_DIR: runtime, PULSE_RUNTIME_PATH: runtime, PULSE_SERVER: `unix:${socket}` };
  Object.assign(process.env, env);
  const server = spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '-n', '-F', script,
                                      '--use-pid-file=no', '--disable-shm=yes', '--log-target=stderr'],
                       { stdio: 'ignore', env: { ...process.env, HOME: dir } });
  const ended = new Promise((resolve) => server.on('exit', resolve));
  for (let i = 0; ; i++) {
    try {
      await run('pactl', ['info']);
      break;
    } catch (error) {
      if (i >= 100 || server.exitCode !== null) {
        server.kill();
        throw new Error('the sound server did not come up');
      }
      await sleep(50);
    }
  }
  return {
    env,
    async stop() {
      server.kill();
      await ended;
    },
  };
}

// Records the sink's monitor from now until stop(): `latencyMs` asks parec for that latency;
// null leaves it on the server's default fragments. stop() gives { samples, zero }, zero being
// the time of sample 0.
export function record(latencyMs) {
  const args = ['--device=drill.monitor', '--raw', '--format=s16le', `--rate=${SAMPLE_RATE}`,
                '--channels=1'];
  if (latencyMs !== null) args.push(`--latency-msec=${latencyMs}`);
  const recorder = spawn('parec', args, { stdio: ['ignore', 'pipe', 'ignore'] });
  const chunks = [];
  let bytes = 0;
  const ties = [];  // arrival less the length of everything delivered: sample 0's time
  recorder.stdout.on('data', (chunk) => {
    const at = now();
    chunks.push(chunk);
    bytes += chunk.length;
    ties.push(at - (bytes / 2) / SAMPLE_RATE * 1000);
  });
  const ended = new Promise((resolve) => recorder.on('exit', resolve));
  return {
    // Waits until the recording has started to deliver.
    async started() {
      for (let i = 0; bytes === 0; i++) {
        if (i > 500) throw new Error('the recorder delivers nothing');
        await sleep(10);
      }
    },
    // Ends the recording once it holds every sample made until now (plus `afterMs`).
    async stop(afterMs = 0) {
      const until = now() + afterMs;
      for (let i = 0; ties.length === 0 || sampleZero(ties) + (bytes / 2) / SAMPLE_RATE * 1000 < until; i++) {
        if (i > 1000) break;
        await sleep(20);
      }
      recorder.kill();
      await ended;
      const all = Buffer.concat(chunks);
      const samples = new Int16Array(all.buffer.slice(all.byteOffset, all.byteOffset + (all.length & ~1)));
      return { samples, zero: sampleZero(ties) };
    },
  };
}

// When sample 0 was made, from each block's arrival less the length of all delivered until
// then. A block arrives soon after the sink made its last sample (later when this process was
// busy), except while the sink has no stream asking for a low latency: then it renders far
// ahead of time, in a few large blocks. So the time is the tenth percentile of the blocks'
// ties: below the late ones and above those few early ones.
function sampleZero(ties) {
  const sorted = [...ties].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 10)];
}

// The runs of sound in `samples`: stretches whose samples reach `level`, parted by at least
// `gap` samples below it. Each run: its first and last loud sample (end is one past), its peak.
export function soundRuns(samples, { level = 256, gap = SAMPLE_RATE / 10 } = {}) {
  const runs = [];
  let current = null;
  for (let i = 0; i < samples.length; i++) {
    const x = Math.abs(samples[i]);
    if (x < level) continue;
    if (current && i - current.end < gap) {
      current.end = i + 1;
      current.peak = Math.max(current.peak, x);
    } else {
      current = { start: i, end: i + 1, peak: x };
      runs.push(current);
    }
  }
  return runs;
}
