// The page around the drill: the picture, the waits, the speaker, the results kept in the
// browser and the results view. The compiled drill calls in through `zumplekPage`.
'use strict';

var zumplekPage = (function () {
  const WIDTH = 320, HEIGHT = 200;
  const SAMPLE_RATE = 48000;
  const RESULTS_KEY = 'zumplek.eredmenyek';
  const RESULTS_HEADER = 'date_time,name,errors,time,mark,answered,time_up,wrong_symbols\r\n';
  const RESULTS_FRAGMENT = '#eredmenyek';

  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  const view = document.getElementById('view');
  const viewContext = view.getContext('2d');
  const hint = document.getElementById('hint');

  // What the drill is doing, for the tests and the benchmarks: 'key' (waiting for a key with
  // no limit), 'until' (waiting until `until` on performance.now), or null (working); the
  // frames drawn and when the first one was. A benchmark that sets `keyToFrame` to an array
  // gets each key's time from its keydown to the frame after it there.
  const state = { waiting: null, until: 0, frames: 0, firstFrame: undefined, keyTimes: [],
                  keyToFrame: null };

  // --- The picture: the 320 x 200 canvas as the drill drew it, and the view of it that fills
  // the window at 4:3, prescaled by whole numbers (sharp) and then fitted linearly by the
  // browser's own scaling of the view.
  let prescaleX = 1, prescaleY = 1;

  function layout() {
    const w = window.innerWidth, h = window.innerHeight;
    let width = w, height = Math.floor(w * 3 / 4);
    if (height > h) { height = h; width = Math.floor(h * 4 / 3); }
    const ratio = window.devicePixelRatio || 1;
    prescaleX = Math.max(1, Math.floor(width * ratio / WIDTH));
    prescaleY = Math.max(1, Math.floor(height * ratio / HEIGHT));
    view.width = WIDTH * prescaleX;
    view.height = HEIGHT * prescaleY;
    view.style.width = width + 'px';
    view.style.height = height + 'px';
    view.style.left = Math.floor((w - width) / 2) + 'px';
    view.style.top = Math.floor((h - height) / 2) + 'px';
    viewContext.imageSmoothingEnabled = false;
    copyToView(0, 0, WIDTH, HEIGHT);
  }

  function copyToView(x, y, w, h) {
    viewContext.drawImage(screen, x, y, w, h, x * prescaleX, y * prescaleY,
                          w * prescaleX, h * prescaleY);
  }

  function draw(x, y, w, h, rgba) {
    screenContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), x, y);
    copyToView(x, y, w, h);
    if (state.frames++ === 0) state.firstFrame = performance.now();
    if (state.keyToFrame && state.keyTimes.length > 0) {
      const now = performance.now();
      for (const t of state.keyTimes) state.keyToFrame.push(now - t);
      state.keyTimes = [];
    }
  }

  window.addEventListener('resize', layout);

  // --- The waits: the drill is suspended until a key wakes it or its deadline passes, with
  // at most one timer and none while it waits for a key alone.
  let resume = null, timer = null;

  function wait(ms) {
    return new Promise((resolve) => {
      resume = resolve;
      state.waiting = ms < 0 ? 'key' : 'until';
      state.until = ms < 0 ? 0 : performance.now() + ms;
      if (ms >= 0) timer = setTimeout(wake, ms);
    });
  }

  function wake() {
    if (timer !== null) { clearTimeout(timer); timer = null; }
    const go = resume;
    resume = null;
    state.waiting = null;
    if (go) go();
  }

  // --- Keys: the compiled drill takes keydown itself; this only remembers AltGr (which the
  // event record it gets does not carry) and when each key came, and starts the audio.
  let altGraph = false;
  let fullScreenWanted = false;  // FULLSCREEN = true: at the first key or click
  function firstGesture() {
    audio.start();
    if (fullScreenWanted) {
      fullScreenWanted = false;
      if (!document.fullscreenElement) fullScreen();
    }
  }
  window.addEventListener('keydown', (event) => {
    altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (state.keyToFrame) state.keyTimes.push(event.timeStamp);
    firstGesture();
  }, true);
  window.addEventListener('pointerdown', firstGesture, true);
  view.addEventListener('dblclick', () => fullScreen());

  // Characters that come without a keydown naming them (an input method, or a character the
  // keyboard event leaves out) arrive as text in the page's one input, which keeps the focus.
  // It holds one selected blank that what is typed replaces: with a selection and no caret,
  // nothing blinks, so the page stays asleep while the drill waits.
  const keys = document.getElementById('keys');
  let platform = 0;
  function readyKeys() {
    keys.value = ' ';
    keys.select();
  }
  function takeText(text) {
    readyKeys();
    if (text && platform !== 0) {
      Module.ccall('zumplek_web_text', null, ['number', 'string'], [platform, text]);
    }
  }
  keys.addEventListener('input', (event) => {
    if (event.isComposing) return;
    takeText(event.inputType === 'insertText' ? event.data : '');
  });
  keys.addEventListener('compositionend', (event) => takeText(event.data));
  // Only while the drill runs: the results view has inputs of its own.
  function focusKeys() {
    if (platform === 0) return;
    if (document.activeElement !== keys) keys.focus();
    readyKeys();
  }
  window.addEventListener('pointerup', focusKeys);
  window.addEventListener('focus', focusKeys);

  function attach(handle) {
    platform = handle;
    if (handle !== 0) focusKeys();
  }

  // In full screen the page also asks for every key (Chromium's keyboard lock), so Ctrl+W and
  // the like reach the drill there, and Escape leaves full screen only when held.
  function fullScreen() {
    const root = document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().then(() => {
        if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
      }, () => {});
    }
  }

  // --- The speaker: runs of tones, each run's samples placed on the audio clock from one
  // anchor, so buffers meet sample for sample. Before the first key or click there is no audio
  // context (the browser's rule) and the samples are dropped; the drill's timing is its own.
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
      if (hint && !hint.hidden) hint.hidden = true;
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

  // --- The results kept in this browser, one CSV row per pass as the native results file
  // holds them.
  const results = {
    rows() {
      try { return localStorage.getItem(RESULTS_KEY) || ''; } catch (e) { return ''; }
    },
    append(row) {
      try {
        localStorage.setItem(RESULTS_KEY, this.rows() + row);
        return true;
      } catch (e) {
        return false;
      }
    },
    clear() {
      try { localStorage.removeItem(RESULTS_KEY); } catch (e) { /* nothing kept */ }
    },
  };

  // The settings block's text, on the lines the page file holds it, so that a message's line
  // number is the one the teacher's editor shows.
  function settings() {
    const block = document.getElementById('settings');
    const first = Number(block.dataset.line) || 1;
    return '\n'.repeat(first - 1) + block.textContent.replace(/^\r?\n/, '');
  }

  function showPanel(id) {
    screen.hidden = true;
    view.hidden = true;
    if (hint) hint.hidden = true;
    const panel = document.getElementById(id);
    panel.hidden = false;
    panel.textContent = '';
    return panel;
  }

  function element(parent, tag, text) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    parent.appendChild(e);
    return e;
  }

  function showError(text) {
    const panel = showPanel('message');
    element(panel, 'h1', 'A beállítások hibásak');
    element(panel, 'pre', text);
    element(panel, 'p', 'Javítsd a hibát a zumplek.html beállításai között (a settings ' +
            'blokkban), mentsd a fájlt, és töltsd be újra az oldalt.');
  }

  function showEnded() {
    const panel = showPanel('message');
    element(panel, 'h1', 'A ZUMPLEK véget ért.');
    element(panel, 'p', 'Újraindításhoz töltsd be újra az oldalt (F5).');
    state.ended = true;
  }

  // --- The results view, reached by zumplek.html#eredmenyek: the quit word first, then the
  // passes, the marks chart, the download and the clearing.
  function parseCsv(text) {
    const rows = [];
    let row = [], cell = '', quoted = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quoted) {
        if (c === '"' && text[i + 1] === '"') { cell += '"'; i++; }
        else if (c === '"') quoted = false;
        else cell += c;
      } else if (c === '"') {
        quoted = true;
      } else if (c === ',') {
        row.push(cell); cell = '';
      } else if (c === '\r' && text[i + 1] === '\n') {
        row.push(cell); rows.push(row); row = []; cell = ''; i++;
      } else {
        cell += c;
      }
    }
    if (cell !== '' || row.length > 0) { row.push(cell); rows.push(row); }
    return rows;
  }

  function showResultsLogin() {
    const panel = showPanel('results');
    element(panel, 'h1', 'ZUMPLEK – eredmények');
    const form = element(panel, 'form');
    const label = element(form, 'label', 'A kilépő szó: ');
    const input = element(label, 'input');
    input.type = 'password';
    input.id = 'quit-word';
    input.autocomplete = 'off';
    const button = element(form, 'button', 'Megnyitás');
    button.type = 'submit';
    const wrong = element(panel, 'p');
    wrong.id = 'wrong-word';
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      if (Module.ccall('zumplek_check_quit_word', 'number', ['string'], [input.value]) === 1) {
        showResultsList();
      } else {
        wrong.textContent = 'Nem ez a szó.';
        input.value = '';
      }
    });
    input.focus();
  }

  function showResultsList() {
    const panel = showPanel('results');
    element(panel, 'h1', 'ZUMPLEK – eredmények');
    const passes = parseCsv(results.rows()).filter((r) => r.length === 8);
    const table = element(panel, 'table');
    table.id = 'passes';
    const head = element(table, 'tr');
    for (const h of ['Dátum', 'Név', 'Hibák', 'Idő', 'Jegy']) element(head, 'th', h);
    for (const p of passes) {
      const tr = element(table, 'tr');
      for (const i of [0, 1, 2, 3, 4]) element(tr, 'td', p[i].replace(/^'/, ''));
    }
    element(panel, 'h2', 'Jegyek');
    const chart = element(panel, 'table');
    chart.id = 'marks';
    for (const mark of ['5', '4', '3', '2', '1']) {
      const count = passes.filter((p) => p[4] === mark).length;
      const tr = element(chart, 'tr');
      element(tr, 'th', mark);
      const bar = element(element(tr, 'td'), 'span');
      bar.className = 'bar';
      bar.style.width = (count * 1.2) + 'em';
      element(tr, 'td', String(count));
    }
    const download = element(panel, 'button', 'Letöltés (CSV)');
    download.id = 'download';
    download.addEventListener('click', () => {
      const blob = new Blob([RESULTS_HEADER + results.rows()], { type: 'text/csv' });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'zumplek-eredmenyek.csv';
      document.body.appendChild(link);
      link.click();
      link.remove();
    });
    const clear = element(panel, 'button', 'Törlés');
    clear.id = 'clear';
    clear.addEventListener('click', () => {
      if (window.confirm('Minden eredmény törlődik ebből a böngészőből. Biztos?')) {
        results.clear();
        showResultsList();
      }
    });
  }

  // The address changed only in its fragment (#eredmenyek typed after the open page's name,
  // or taken away): the page starts again as that address asks.
  window.addEventListener('hashchange', () => location.reload());

  function begin() {
    if (location.hash === RESULTS_FRAGMENT) {
      showResultsLogin();
    } else {
      layout();
      Module.callMain([]);
    }
  }

  return {
    state: state, wait: wait, wake: wake, draw: draw, fullScreen: fullScreen,
    fullScreenAtFirstKey: () => { fullScreenWanted = true; },
    altGraph: () => altGraph, attach: attach, audio: audio, results: results, settings: settings,
    showError: showError, showEnded: showEnded, begin: begin,
  };
})();

var Module = { onRuntimeInitialized: () => zumplekPage.begin() };
