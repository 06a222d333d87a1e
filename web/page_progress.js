// Where the pupil's pass stands (the name, the question being asked, the errors so far), sent
// to the class server that served the page, for the teacher's live view. It is never kept and
// never waited for: a note is only remembered when the core tells it, and sent once the drill
// next waits; one send at a time, a newer note taking the place of one not yet sent, and a
// lost one is not sent again. Without the server's block in the page nothing of this runs.
'use strict';

const zumplekProgress = (function () {
  let server = null;
  const block = document.getElementById('class-server');
  if (block) {
    try {
      const read = JSON.parse(block.textContent);
      if (typeof read.join === 'string' && typeof read.progress === 'string') server = read;
    } catch (e) { /* no class server */ }
  }

  let pass = null;     // the id of the pass under way, which its result is sent under too
  let latest = null;   // the note not yet sent
  let sending = false;

  function newPassId() {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  async function flush() {
    if (sending) return;
    sending = true;
    try {
      while (latest) {
        const body = JSON.stringify(latest);
        latest = null;
        try {
          await fetch(server.progress, {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: body,
            cache: 'no-store',
            credentials: 'omit',
            keepalive: true,
          });
        } catch (e) { /* the next note tells the same, and more */ }
      }
    } finally {
      sending = false;
    }
  }

  // Called by the core: the name typed starts a pass (question 0), each question asked moves it.
  function note(name, question, errors) {
    if (!server) return;
    if (question === 0 || pass === null) pass = newPassId();
    latest = { join: server.join, pass: pass, name: name, question: question, errors: errors };
    // After the core's current step, never inside it.
    queueMicrotask(flush);
  }

  // The id for the pass's result, once: a row after it (a void mark) is no pass of its own.
  function takePass() {
    const taken = pass;
    pass = null;
    return taken;
  }

  return { note: note, takePass: takePass };
})();
