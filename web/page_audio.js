// The page's speaker: runs of tones from the compiled drill, each run's samples placed on the
// audio clock from one anchor, so buffers meet sample for sample. Before the first key or
// click there is no audio context (the browser's rule) and the samples are dropped; the
// drill's timing is its own.
//
// A suspended context takes its time to resume (a second and more in some engines while the
// sound server runs at a high latency), and a tone that waits for it comes late or is cut.
// So the context is made just after the first key or click and keeps running while the drill
// is in use; only after IDLE_MS with no key and no tone is it suspended (a running context's
// threads keep waking to play silence, some per cent of a core), and the next key resumes it,
// ahead of the tone that key may bring: an answer's letters come before its Enter. A new run
// of tones silences what is left of the one before, and each block of a run ends where the
// next begins, so two never sound at once, however late the audio clock runs: a block placed
// at a moment the engine has already rendered (its clock may read a callback behind its
// rendering) starts late, at once, and would otherwise still sound over the next.
'use strict';

const zumplekAudio = (function () {
  const SAMPLE_RATE = 48000;
  const IDLE_MS = 20000;

  const audio = {
    context: null,
    output: null,
    runMs: 0,
    anchor: null,       // audio-clock time of the current run's sample 0
    sources: [],
    last: null,         // the source of the run's latest block
    held: [],           // samples waiting for a suspended context to resume
    quietTimer: null,
    lastUse: 0,         // performance.now of the last key, click or tone's end
    log: null,          // the tests' tap: every run, sample block and stop, in order

    allowed: false,     // the page had its first key or click: the browser allows sound

    // Each key or click: the drill is in use. The first allows sound; the context is made
    // just after it rather than in the key's own handler, which it would slow down.
    start() {
      this.used(performance.now());
      if (!this.allowed) {
        this.allowed = true;
        setTimeout(() => this.open(), 0);
      } else if (this.context && this.context.state === 'suspended') {
        this.context.resume().catch(() => {});
      }
    },

    open() {
      if (this.context || !this.allowed || typeof AudioContext === 'undefined') return;
      try {
        this.context = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
        this.output = this.context.createGain();
        this.output.connect(this.context.destination);
        this.used(performance.now());
      } catch (e) {
        this.context = null;
      }
    },

    run(ms) {
      // What still sounds of the run before ends where this one begins.
      if (this.context) {
        const at = this.context.currentTime + Math.max(0, (ms - performance.now()) / 1000);
        for (const source of this.sources) source.stop(at);
      }
      this.held = [];
      this.last = null;
      this.runMs = ms;
      this.anchor = null;
      if (this.log) this.log.push({ run: ms });
    },

    samples(first, data) {
      const block = new Float32Array(data);
      if (this.log) this.log.push({ first: first, samples: block });
      this.open();
      if (!this.context) return;
      this.held.push({ first: first, samples: block });
      if (this.context.state === 'running') this.flush();
      else this.context.resume().then(() => this.flush(), () => {});
    },

    flush() {
      const context = this.context;
      if (this.anchor === null && this.held.length > 0) {
        // Where the run's start falls on the audio clock, a little ahead so nothing is late.
        // (With the context kept running, 10 ms, a few of its render quanta, is enough.)
        const lead = 0.01;
        const at = context.currentTime + (this.runMs - performance.now()) / 1000 + lead;
        const earliest = context.currentTime + lead - this.held[0].first / SAMPLE_RATE;
        this.anchor = Math.round(Math.max(at, earliest) * SAMPLE_RATE) / SAMPLE_RATE;
      }
      let end = context.currentTime;
      for (const block of this.held) {
        const buffer = context.createBuffer(1, block.samples.length, SAMPLE_RATE);
        buffer.copyToChannel(block.samples, 0);
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(this.output);
        const when = this.anchor + block.first / SAMPLE_RATE;
        source.start(when);
        if (this.last) this.last.stop(when);
        this.last = source;
        source.onended = () => { this.sources = this.sources.filter((s) => s !== source); };
        this.sources.push(source);
        end = Math.max(end, when + buffer.duration);
      }
      this.held = [];
      this.used(performance.now() + (end - context.currentTime) * 1000);
    },

    stop(ms) {
      if (this.log) this.log.push({ stop: ms });
      this.held = [];
      if (!this.context) return;
      if (this.anchor !== null) {
        const at = Math.max(this.context.currentTime,
                            this.anchor + (ms - this.runMs) / 1000);
        for (const source of this.sources) source.stop(at);
      }
      this.anchor = null;
    },

    // The drill was in use at `ms` (page time): the context is suspended IDLE_MS after the
    // last such moment, by one timer that, when it fires early, waits for the rest.
    used(ms) {
      this.lastUse = Math.max(this.lastUse, ms);
      if (this.quietTimer !== null || !this.context) return;
      const check = () => {
        const left = this.lastUse + IDLE_MS - performance.now();
        if (left > 0) {
          this.quietTimer = setTimeout(check, left);
          return;
        }
        this.quietTimer = null;
        if (this.context.state === 'running') this.context.suspend();
      };
      this.quietTimer = setTimeout(check, this.lastUse + IDLE_MS - performance.now());
    },
  };

  return audio;
})();
