// The page's speaker: runs of tones from the compiled drill, each run's samples placed on the
// audio clock from one anchor, so buffers meet sample for sample. Before the first key or
// click there is no audio context (the browser's rule) and the samples are dropped; the
// drill's timing is its own.
'use strict';

const zumplekAudio = (function () {
  const SAMPLE_RATE = 48000;

  const audio = {
    context: null,
    output: null,
    runMs: 0,
    anchor: null,       // audio-clock time of the current run's sample 0
    sources: [],
    held: [],           // samples waiting for a suspended context to resume
    quietTimer: null,
    log: null,          // the tests' tap: every run, sample block and stop, in order

    allowed: false,     // the page had its first key or click: the browser allows sound

    start() {
      this.allowed = true;
    },

    // The context is made at the first tone after the first key or click, not in the key's
    // own handler, which it would slow down.
    open() {
      if (this.context || !this.allowed || typeof AudioContext === 'undefined') return;
      try {
        this.context = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
        this.output = this.context.createGain();
        this.output.connect(this.context.destination);
      } catch (e) {
        this.context = null;
      }
    },

    run(ms) {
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
        const lead = 0.03;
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
        source.onended = () => { this.sources = this.sources.filter((s) => s !== source); };
        this.sources.push(source);
        end = Math.max(end, when + buffer.duration);
      }
      this.held = [];
      this.suspendWhenQuiet(end);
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

    // An audio context that plays silence still wakes its thread all the time: a second
    // after the last tone it is suspended, and the next tone resumes it.
    suspendWhenQuiet(end) {
      if (this.quietTimer !== null) clearTimeout(this.quietTimer);
      const ms = (end - this.context.currentTime + 1) * 1000;
      this.quietTimer = setTimeout(() => {
        this.quietTimer = null;
        if (this.sources.length === 0 && this.held.length === 0) this.context.suspend();
        else this.suspendWhenQuiet(this.context.currentTime);
      }, ms);
    },
  };

  return audio;
})();
