// The page served by a class server (zumplek --serve): each pass's row goes into an outbox in
// the page's store (page_store.js, in the transaction that keeps the row) and from there to the
// server, and leaves the outbox only when the server has answered that it is stored. A failed
// send is tried again later (waiting longer each time, at once when the browser is back online
// or the page is shown again, and after a reload). A line under the drill says whether the
// result has arrived. Without the server's block in the page nothing of this runs.
'use strict';

const zumplekOutbox = (function () {
  const FIRST_WAIT_MS = 1000;
  const LONGEST_WAIT_MS = 30000;
  let server = null;
  const block = document.getElementById('class-server');
  if (block) {
    try {
      const read = JSON.parse(block.textContent);
      if (typeof read.join === 'string' && typeof read.result === 'string') server = read;
    } catch (e) { /* no class server */ }
  }

  function passId() {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  let line = null;
  function say(text) {
    if (!line) {
      line = document.createElement('p');
      line.id = 'delivery';
      line.setAttribute('role', 'status');
      document.body.appendChild(line);
    }
    line.textContent = text;
  }

  // Rows that only this page holds, when the store refused them (it is full or off), and the
  // passes the server has answered for, which a store that would not let them go still holds.
  const unsaved = [];
  const answered = new Set();
  let wait = FIRST_WAIT_MS;
  let timer = null;
  let sending = false;

  async function pending() {
    const kept = (await zumplekStore.waiting()).filter((item) => !answered.has(item.pass));
    for (const item of unsaved) if (!kept.some((k) => k.pass === item.pass)) kept.push(item);
    return kept;
  }
  async function forget(pass) {
    answered.add(pass);
    await zumplekStore.forget(pass);
    const at = unsaved.findIndex((item) => item.pass === pass);
    if (at >= 0) unsaved.splice(at, 1);
  }

  async function send() {
    if (!server || sending) return;
    if (timer) clearTimeout(timer);
    timer = null;
    sending = true;
    try {
      for (let items = await pending(); items.length; items = await pending()) {
        const item = items[0];
        let status = 0;
        try {
          const answer = await fetch(server.result, {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify(item),
            cache: 'no-store',
            credentials: 'omit',
          });
          status = answer.status;
        } catch (e) {
          status = 0;  // no answer: the server or the network is down
        }
        if (status === 200) {
          await forget(item.pass);
          wait = FIRST_WAIT_MS;
          say('Az eredményed megérkezett a tanárhoz.');
        } else if (status >= 400 && status < 500 && status !== 408 && status !== 429) {
          // Refused for good (another lesson's code, a row the server cannot take): sending it
          // again would change nothing. The row stays among this browser's results.
          await forget(item.pass);
          say('A tanár gépe nem fogadta el az eredményt.');
        } else {
          say('Az eredményed még nem érkezett meg a tanárhoz; a gép újra megpróbálja.');
          timer = setTimeout(send, wait);
          wait = Math.min(wait * 2, LONGEST_WAIT_MS);
          return;
        }
      }
    } finally {
      sending = false;
    }
  }

  // Keeps a pass's row (as the results screen keeps it), with its outbox item in the same
  // transaction when a class server served the page, under the id its progress was sent with
  // (when it was), and sends it; true once it is kept.
  async function keep(row, pass) {
    const item = server ? { pass: pass || passId(), join: server.join, row: row } : null;
    const kept = await zumplekStore.keep(row, item);
    if (item) {
      if (!kept) unsaved.push(item);
      say('Az eredményed úton van a tanárhoz…');
      send();
    }
    return kept;
  }

  if (server) {
    window.addEventListener('online', send);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') send();
    });
    // What earlier pages left in the outbox.
    pending().then((items) => {
      if (items.length === 0) return;
      say('Az eredményed még nem érkezett meg a tanárhoz; a gép újra megpróbálja.');
      send();
    });
  }

  return { keep: keep, served: () => server !== null };
})();
