// The page inside a learning platform that plays SCORM 1.2 packages: it looks for the
// platform's API as the standard's content side does, and hands each pass's score, status,
// time and answers to it. Without an API it does nothing at all. A platform that refuses a
// call never stops or slows the drill: the sending waits until the drill next waits, every
// failure only shows on the hint line, and the drill goes on. The core calls it through
// `zumplekPage.learningPlatform` (page_contract.js).
'use strict';

const zumplekScorm = (function () {
  // How many frames up the API is looked for (as the standard's sample content looks).
  const MOST_LEVELS = 7;
  const QUESTION_COUNT = 30;
  const LOWEST_PASSING_MARK = 2;  // 2 (elégséges) passes, 1 (elégtelen) fails
  const MOST_RESPONSE_CHARACTERS = 255;  // CMIString255
  const NOT_REACHED = 'Az eredmény nem jutott el a tanulási platformra';
  // The hint line speaks to the pupil, as its first words on the page do.
  const TELL_TEACHER = 'Szólj a tanárnak.';

  let api = null;
  let open = false;      // LMSInitialize("") succeeded and LMSFinish has not been called
  let finished = false;  // LMSFinish has been called (or the page has no API)
  let openedAt = 0;      // performance.now() at LMSInitialize
  let learnerName = '';  // cmi.core.student_name, as the platform gave it
  let startFailure = null;
  let pass = null;       // the pass being handed over by the drill

  // The API object of `win` or of the frames above it, at most MOST_LEVELS up; a frame of
  // another origin, which the browser will not let the page read, ends the search.
  function findApi(win) {
    try {
      for (let level = 0; win && level <= MOST_LEVELS; level++) {
        if (win.API) return win.API;
        if (!win.parent || win.parent === win) return null;
        win = win.parent;
      }
    } catch (e) {
      // A frame of another origin.
    }
    return null;
  }

  function lookForApi() {
    const own = findApi(window);
    if (own) return own;
    try {
      return window.opener ? findApi(window.opener) : null;
    } catch (e) {
      return null;
    }
  }

  // The platform's own words for its last error: "code: text".
  function lastError() {
    try {
      const code = String(api.LMSGetLastError());
      const text = String(api.LMSGetErrorString(code) || '');
      return text ? code + ': ' + text : code;
    } catch (e) {
      return String(e && e.message || e);
    }
  }

  // One call that answers "true" or "false"; null when it succeeded, else why it failed.
  function call(name, ...args) {
    try {
      if (String(api[name](...args)) === 'true') return null;
    } catch (e) {
      return name + ': ' + String(e && e.message || e);
    }
    return name + ' ' + lastError();
  }

  function getValue(element) {
    try {
      const value = String(api.LMSGetValue(element));
      return String(api.LMSGetLastError()) === '0' ? value : null;
    } catch (e) {
      return null;
    }
  }

  function hintText(failure) {
    return NOT_REACHED + ' (' + failure + '). ' + TELL_TEACHER;
  }

  // The hint line says that the result did not reach the platform (with the platform's own
  // reason), until a later pass reaches it.
  function showReport(failure) {
    const hint = document.getElementById('hint');
    if (failure) {
      hint.textContent = hintText(failure);
      hint.dataset.platform = 'not-reached';
      hint.hidden = false;
    } else if (hint.dataset.platform) {
      delete hint.dataset.platform;
      hint.hidden = true;
    }
  }

  // HHHH:MM:SS.SS, as CMITimespan has it, to the nearest hundredth of a second.
  function timespan(ms) {
    const hundredths = Math.max(0, Math.round(ms / 10));
    const pad = (n, width) => String(n).padStart(width, '0');
    const seconds = Math.floor(hundredths / 100) % 60;
    const minutes = Math.floor(hundredths / 6000) % 60;
    const hours = Math.min(9999, Math.floor(hundredths / 360000));
    return pad(hours, 4) + ':' + pad(minutes, 2) + ':' + pad(seconds, 2) + '.' +
           pad(hundredths % 100, 2);
  }

  // At the drill's start: initializes the session when the page is inside a platform, and
  // reads the learner's name.
  function start() {
    api = lookForApi();
    if (!api) {
      finished = true;
      return;
    }
    window.addEventListener('pagehide', finish);
    startFailure = call('LMSInitialize', '');
    if (startFailure) return;
    open = true;
    openedAt = performance.now();
    learnerName = getValue('cmi.core.student_name') || '';
  }

  // Sends one pass; returns the first failure, or null. Every value is tried even after one
  // was refused, so that as much as the platform takes reaches it.
  function send(done) {
    if (!open) return startFailure || 'LMSInitialize';
    const failures = [];
    const set = (element, value) => {
      const failure = call('LMSSetValue', element, String(value));
      if (failure) failures.push(element + ' ' + failure.replace(/^LMSSetValue /, ''));
      return !failure;
    };
    const right = done.answers.filter((a) => a.right).length;
    set('cmi.core.score.raw', right);
    set('cmi.core.score.min', 0);
    set('cmi.core.score.max', QUESTION_COUNT);
    set('cmi.core.lesson_status', done.mark >= LOWEST_PASSING_MARK ? 'passed' : 'failed');
    set('cmi.core.session_time', timespan(performance.now() - openedAt));
    // The platform's count says where this pass's interactions begin.
    let n = Number(getValue('cmi.interactions._count'));
    if (!Number.isInteger(n) || n < 0) n = 0;
    for (const answer of done.answers) {
      const at = 'cmi.interactions.' + n + '.';
      if (!set(at + 'id', answer.symbol)) continue;
      n++;
      set(at + 'type', 'fill-in');
      const typed = Array.from(answer.typed).slice(0, MOST_RESPONSE_CHARACTERS).join('');
      set(at + 'student_response', typed);
      set(at + 'correct_responses.0.pattern', answer.symbol);
      set(at + 'result', answer.right ? 'correct' : 'wrong');
      set(at + 'latency', timespan(answer.latencyMs));
    }
    const committed = call('LMSCommit', '');
    if (committed) failures.push(committed);
    return failures.length > 0 ? failures[0] : null;
  }

  // The pass the drill hands over at its results screen, in three steps: its facts, each
  // answer, its end. The sending waits for the drill's next wait (a microtask runs once the
  // drill has given the browser its thread back).
  function passBegins(mark) {
    if (!api) return;
    pass = { mark: mark, answers: [] };
  }

  function answer(symbol, typed, right, latencyMs) {
    if (pass) pass.answers.push({ symbol, typed, right, latencyMs });
  }

  function passEnds() {
    const done = pass;
    pass = null;
    if (!done) return;
    queueMicrotask(() => showReport(send(done)));
  }

  // The session's end: at the drill's end, or when the page is left first.
  function finish() {
    if (finished) return;
    finished = true;
    if (!open) return;
    open = false;
    const failure = call('LMSFinish', '');
    if (!failure) return;
    showReport(failure);
    // At the drill's end the page's message covers the hint line: it says so there too.
    const message = document.getElementById('message');
    if (!message.hidden) zumplekPanels.element(message, 'p', hintText(failure));
  }

  return {
    start: start, finish: finish, learnerName: () => learnerName,
    passBegins: passBegins, answer: answer, passEnds: passEnds,
  };
})();
