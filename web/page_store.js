// Where this browser keeps the passes: the IndexedDB database 'zumplek', written in
// transactions of strict durability, so that a row counts as kept only once the browser has
// told (the transaction's complete event) that it is on the disk; a browser killed a moment
// later still has it. It holds the rows ('rows', in the order kept: { copy, row }, a row being
// one CSV row or, moved from the former store, the rows kept there as one text), the class
// server's outbox ('outbox', one item per pass until the server has it, page_outbox.js; kept
// in the transaction that keeps its row) and what was moved from the former store ('moved').
//
// Each copy's rows are its own, under a name made from its quit word's verifier (`own`), as
// every page opened from file:// shares one storage: zumplek.eredmenyek.<SHA-256 in hex>, the
// 'copy' of each of its rows. The outbox is the page's address's, whatever copy: a class
// server hashes its words afresh at every start, so the page it serves after a restart is
// another copy, and what the one before left waiting must still go.
//
// Rows that earlier pages kept in localStorage under the copy's name move over the first time
// the copy names its owner, and the outbox they kept there when the store opens: in one
// transaction the rows and a note of the text moved go in, and only after it has committed
// does the old item go. A page that dies in between finds the note at its next start and drops
// the old item then; two pages moving the same item at once take turns, and the second finds
// the note; outbox items are kept by their pass, so one moved twice is there once. An earlier
// page still writing the old item afterwards has its new rows (what follows the noted text)
// moved at the next start.
//
// A browser that gives the page no IndexedDB (switched off, or refused for its address) keeps
// the rows in localStorage as earlier pages did: there the browser writes them when it likes,
// which may be seconds after the page counts them as kept.
'use strict';

const zumplekStore = (function () {
  const DATABASE = 'zumplek';
  const NAME_PREFIX = 'zumplek.eredmenyek.';
  const FORMER_OUTBOX = 'zumplek.kimeno';
  const VERSION = 1;
  const STRICT = { durability: 'strict' };

  // Settles with the transaction; a transaction given up on before its end rejects unheard.
  function done(transaction) {
    const settled = new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error ||
                                         new DOMException('aborted', 'AbortError'));
    });
    settled.catch(() => {});
    return settled;
  }
  function abort(transaction) {
    try { transaction.abort(); } catch (e) { /* already ending */ }
  }
  const result = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

  function localItem(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }
  function dropLocalItemIf(key, text) {
    try {
      if (localStorage.getItem(key) === text) localStorage.removeItem(key);
    } catch (e) { /* left for the next start */ }
  }
  function formerOutbox() {
    const text = localItem(FORMER_OUTBOX);
    try {
      const items = JSON.parse(text || '[]');
      return { text, items: Array.isArray(items) ? items.filter(
        (item) => item && typeof item.pass === 'string' && typeof item.row === 'string') : [] };
    } catch (e) {
      return { text, items: [] };
    }
  }

  // --- IndexedDB

  async function openIndexed() {
    const request = indexedDB.open(DATABASE, VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      const rows = db.createObjectStore('rows', { autoIncrement: true });
      rows.createIndex('copy', 'copy');
      db.createObjectStore('outbox', { keyPath: 'pass' });
      db.createObjectStore('moved');
    };
    const db = await result(request);
    // A later page that needs another shape of the database gets it: this one lets go.
    db.onversionchange = () => db.close();
    // What cannot be moved now (the disk is full, say) stays where it is for a later start.
    try { await moveFormer(db, null); } catch (e) { /* left in localStorage */ }
    return indexedStore(db);
  }

  // Moves what earlier pages kept in localStorage: the outbox (`copy` null) or a copy's rows.
  async function moveFormer(db, copy) {
    let text = null;
    const transaction = db.transaction(['rows', 'outbox', 'moved'], 'readwrite', STRICT);
    const committed = done(transaction);
    if (copy === null) {
      const outbox = formerOutbox();
      text = outbox.text;
      try {
        for (const item of outbox.items) transaction.objectStore('outbox').put(item);
      } catch (error) {
        abort(transaction);
      }
      await committed;
      if (text !== null) dropLocalItemIf(FORMER_OUTBOX, text);
      return;
    }
    const moved = transaction.objectStore('moved');
    // The old item is read inside the transaction: a second page moving it waits for this
    // one's commit, and then reads the note this one wrote.
    moved.get(copy).onsuccess = (event) => {
      const before = event.target.result;
      text = localItem(copy);
      if (text === null || text === before) return;
      const fresh = typeof before === 'string' && text.startsWith(before)
        ? text.slice(before.length) : text;
      try {
        if (fresh) transaction.objectStore('rows').add({ copy, row: fresh });
        moved.put(text, copy);
      } catch (error) {
        abort(transaction);
      }
    };
    await committed;
    if (text !== null) dropLocalItemIf(copy, text);
  }

  function indexedStore(db) {
    // One transaction over `names`; resolves once it has committed.
    async function write(names, work) {
      const transaction = db.transaction(names, 'readwrite', STRICT);
      const committed = done(transaction);
      try {
        work(Object.fromEntries(names.map((n) => [n, transaction.objectStore(n)])));
      } catch (error) {
        abort(transaction);
        throw error;
      }
      await committed;
    }
    const read = (name) => db.transaction([name], 'readonly').objectStore(name);
    return {
      durable: true,
      moveRowsOf: (copy) => moveFormer(db, copy),
      keep: (copy, row, item) => write(item ? ['rows', 'outbox'] : ['rows'], (stores) => {
        stores.rows.add({ copy, row });
        if (item) stores.outbox.put(item);
      }),
      rows: async (copy) => (await result(read('rows').index('copy').getAll(copy)))
        .map((record) => record.row).join(''),
      clear: (copy) => write(['rows'], (stores) => {
        stores.rows.index('copy').openKeyCursor(copy).onsuccess = (event) => {
          const cursor = event.target.result;
          if (!cursor) return;
          stores.rows.delete(cursor.primaryKey);
          cursor.continue();
        };
      }),
      waiting: () => result(read('outbox').getAll()),
      forget: (pass) => write(['outbox'], (stores) => stores.outbox.delete(pass)),
    };
  }

  // --- localStorage, where there is no IndexedDB: a copy's rows as one text under its name,
  // the outbox as JSON.

  function localStore() {
    const setOrRemove = (key, text) => {
      if (text) localStorage.setItem(key, text);
      else localStorage.removeItem(key);
    };
    const waiting = () => formerOutbox().items;
    return {
      durable: false,
      moveRowsOf: async () => {},
      async keep(copy, row, item) {
        setOrRemove(copy, (localItem(copy) || '') + row);
        if (item) setOrRemove(FORMER_OUTBOX, JSON.stringify([...waiting(), item]));
      },
      rows: async (copy) => localItem(copy) || '',
      clear: async (copy) => setOrRemove(copy, ''),
      waiting: async () => waiting(),
      async forget(pass) {
        const rest = waiting().filter((item) => item.pass !== pass);
        setOrRemove(FORMER_OUTBOX, rest.length ? JSON.stringify(rest) : '');
      },
    };
  }

  let opening = null;  // the store, once open (and the former outbox moved)
  function store() {
    if (opening === null) {
      opening = (async () => {
        try {
          return await openIndexed();
        } catch (e) {
          return localStore();
        }
      })();
    }
    return opening;
  }

  let copy = null;    // this copy's name, once the core has named its owner
  let moving = null;  // its former rows moving over
  // Ties the rows to `owner` (the bytes that name this copy's quit word); its former rows
  // move over while the drill starts.
  function own(owner) {
    const wanted = NAME_PREFIX + sha256Hex(owner);
    if (wanted === copy) return;
    copy = wanted;
    moving = store().then((open) => open.moveRowsOf(wanted)).catch(() => {});
  }

  // Runs `task` on the open store (and this copy's name, when `ofCopy`); `fallback` when the
  // copy is not named yet, the task fails, or the browser has not answered within the limit
  // (the drill waits for a row to be kept, and must not wait for ever: a row that the browser
  // keeps after it is told as not kept, never the other way round).
  const LONGEST_WAIT_MS = 10000;
  function withStore(task, fallback, ofCopy = true) {
    const work = (async () => {
      if (!ofCopy) return task(await store());
      if (copy === null) return fallback;
      const name = copy;
      await moving;
      return task(await store(), name);
    })().catch(() => fallback);
    let timer = null;
    const limit = new Promise((resolve) => {
      timer = setTimeout(() => resolve(fallback), LONGEST_WAIT_MS);
    });
    return Promise.race([work, limit]).finally(() => clearTimeout(timer));
  }

  // SHA-256 of `bytes` (a Uint8Array) in hex. The browser's own digest is missing from pages
  // served over plain http, which the page must work from.
  function sha256Hex(bytes) {
    const rotate = (x, n) => (x >>> n) | (x << (32 - n));
    // The constants: the fractional parts of the square and cube roots of the first primes.
    const primes = [];
    for (let n = 2; primes.length < 64; n++) if (primes.every((p) => n % p !== 0)) primes.push(n);
    const fraction = (x) => ((x - Math.floor(x)) * 0x100000000) >>> 0;
    const k = primes.map((p) => fraction(Math.cbrt(p)));
    const h = primes.slice(0, 8).map((p) => fraction(Math.sqrt(p)));
    // The message, a 1 bit, zeros and its length in bits, in blocks of 64 bytes.
    const padded = new Uint8Array(Math.ceil((bytes.length + 9) / 64) * 64);
    padded.set(bytes);
    padded[bytes.length] = 0x80;
    const data = new DataView(padded.buffer);
    data.setUint32(padded.length - 8, Math.floor(bytes.length / 0x20000000));
    data.setUint32(padded.length - 4, (bytes.length * 8) >>> 0);
    const w = new Uint32Array(64);
    for (let block = 0; block < padded.length; block += 64) {
      for (let i = 0; i < 16; i++) w[i] = data.getUint32(block + 4 * i);
      for (let i = 16; i < 64; i++) {
        const a = w[i - 15], b = w[i - 2];
        w[i] = w[i - 16] + (rotate(a, 7) ^ rotate(a, 18) ^ (a >>> 3)) + w[i - 7] +
               (rotate(b, 17) ^ rotate(b, 19) ^ (b >>> 10));
      }
      let [a, b, c, d, e, f, g, hh] = h;
      for (let i = 0; i < 64; i++) {
        const t1 = (hh + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                    k[i] + w[i]) >>> 0;
        const t2 = ((rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) +
                    ((a & b) ^ (a & c) ^ (b & c))) >>> 0;
        hh = g; g = f; f = e; e = (d + t1) >>> 0; d = c; c = b; b = a; a = (t1 + t2) >>> 0;
      }
      [a, b, c, d, e, f, g, hh].forEach((x, i) => { h[i] = (h[i] + x) >>> 0; });
    }
    return h.map((x) => x.toString(16).padStart(8, '0')).join('');
  }

  return {
    own,
    // Keeps `row` (and `item` in the outbox, in the same transaction, when given): true once it
    // is kept, false when the browser would not keep it.
    keep: (row, item = null) => withStore(async (open, name) => {
      await open.keep(name, row, item);
      return true;
    }, false),
    // This copy's rows, in the order kept ('' before the core has named the copy).
    rows: () => withStore((open, name) => open.rows(name), ''),
    // Clears this copy's rows (not the outbox); true once done.
    clear: () => withStore(async (open, name) => { await open.clear(name); return true; }, false),
    // The outbox's items, and the one the server now has taken out of it.
    waiting: () => withStore((open) => open.waiting(), [], false),
    forget: (pass) => withStore(async (open) => { await open.forget(pass); return true; }, false,
                                false),
    // Whether the rows are kept durably (in IndexedDB).
    durable: () => withStore((open) => open.durable, false, false),
  };
})();
