// The page around the drill: the picture, the waits, the keys, the settings and the start.
// The core reaches these through `zumplekPage`, and they reach the core through `zumplekCore`
// (both in page_contract.js).
'use strict';

const zumplekDrill = (function () {
  const WIDTH = 320, HEIGHT = 200;
  const RESULTS_FRAGMENT = '#eredmenyek';
  const audio = zumplekAudio;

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
  // what the window shows at 4:3, prescaled by whole numbers (sharp) and then fitted linearly
  // by the browser's own scaling of the view. What the window shows is its visual viewport:
  // less than the window while an on-screen keyboard covers part of it. Until the first key
  // the hint line takes its own height below the picture.
  let prescaleX = 1, prescaleY = 1;

  function layout() {
    const seen = window.visualViewport;
    const w = seen ? seen.width : window.innerWidth;
    const fullHeight = seen ? seen.height : window.innerHeight;
    const left = seen ? seen.offsetLeft : 0, top = seen ? seen.offsetTop : 0;
    let h = fullHeight;
    if (!hint.hidden) {
      hint.style.right = hint.style.bottom = 'auto';
      hint.style.left = left + 'px';
      hint.style.width = w + 'px';
      const below = Math.ceil(hint.getBoundingClientRect().height);
      hint.style.top = (top + fullHeight - below) + 'px';
      h = Math.max(0, fullHeight - below);
    }
    let width = w, height = Math.floor(w * 3 / 4);
    if (height > h) { height = h; width = Math.floor(h * 4 / 3); }
    const ratio = (window.devicePixelRatio || 1) * (seen ? seen.scale : 1);
    prescaleX = Math.max(1, Math.floor(width * ratio / WIDTH));
    prescaleY = Math.max(1, Math.floor(height * ratio / HEIGHT));
    if (view.width !== WIDTH * prescaleX) view.width = WIDTH * prescaleX;
    if (view.height !== HEIGHT * prescaleY) view.height = HEIGHT * prescaleY;
    view.style.width = width + 'px';
    view.style.height = height + 'px';
    view.style.left = Math.floor(left + (w - width) / 2) + 'px';
    view.style.top = Math.floor(top + (h - height) / 2) + 'px';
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
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', layout);
    window.visualViewport.addEventListener('scroll', layout);
  }
  // The hint line shown again or with other words (a learning platform's notice): the picture
  // makes room for it.
  new MutationObserver(layout).observe(hint, { attributes: true, attributeFilter: ['hidden'],
                                               childList: true, characterData: true,
                                               subtree: true });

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
    // A learning platform's notice (page_scorm.js) stays until a later pass reaches it.
    if (!hint.hidden && !hint.dataset.platform) hint.hidden = true;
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

  function attach(handle) {
    zumplekKeys.attach(handle);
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

  // The settings block's text, on the lines the page file holds it, so that a message's line
  // number is the one the teacher's editor shows.
  function settings() {
    const block = document.getElementById('settings');
    const first = Number(block.dataset.line) || 1;
    return '\n'.repeat(first - 1) + block.textContent.replace(/^\r?\n/, '');
  }

  // The address changed only in its fragment (#eredmenyek typed after the open page's name,
  // or taken away): the page starts again as that address asks.
  window.addEventListener('hashchange', () => location.reload());

  // LOCK: while the drill runs, leaving the page (closing the tab, reloading, another address)
  // asks the browser's own question first.
  function askBeforeLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
  }
  function lock(locked) {
    if (locked) window.addEventListener('beforeunload', askBeforeLeaving);
    else window.removeEventListener('beforeunload', askBeforeLeaving);
  }

  // A line against an operator word's hash (libsodium's standard string), by the bundled
  // Argon2id verifier; a string it cannot read matches nothing.
  async function wordMatchesHash(bytes, hash) {
    try {
      return await hashwasm.argon2Verify({ password: bytes, hash: hash });
    } catch (e) {
      return false;
    }
  }

  function showEnded() {
    zumplekPanels.showEnded();
    state.ended = true;
  }

  function begin() {
    if (location.hash === RESULTS_FRAGMENT) {
      zumplekResults.showLogin();
    } else {
      layout();
      zumplekCore.run();
    }
  }

  return {
    state: state, wait: wait, wake: wake, draw: draw, fullScreen: fullScreen,
    fullScreenAtFirstKey: () => { fullScreenWanted = true; },
    altGraph: () => altGraph, attach: attach, lock: lock, settings: settings,
    wordMatchesHash: wordMatchesHash, showEnded: showEnded, begin: begin,
  };
})();
