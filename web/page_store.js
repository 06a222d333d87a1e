// Where this browser keeps the passes: one IndexedDB database per copy of the page, written in
// transactions of strict durability, so that a row counts as kept only once the browser has
// told (the transaction's complete event) that it is on the disk; a browser killed a moment
// later still has it. The database holds the rows ('rows', in the order kept, each one CSV row
// or, moved from the former store, the rows kept there as one text), the class server's outbox
// ('outbox', one item per pass until the server has it, page_outbox.js) and what was moved from
// the former store ('moved').
//
// Each copy's database is named after its quit word's verifier (`own`), as every page opened
// from file:// shares one storage: zumplek.eredmenyek.<SHA-256 in hex>. Rows that earlier pages
// kept in localStorage under that same name, and the outbox they kept there, move over the
// first time the copy names its owner: in one transaction the rows and a note of the text moved
// go in, and only after it has committed does the old item go. A page that dies in between
// finds the note at its next start and drops the old item then; two pages moving the same item
// at once take turns, and the second finds the note. An earlier page still writing the old
// item afterwards has its new rows (what follows the noted text) moved at the next start.
//
// A browser that gives the page no IndexedDB (switched off, or refused for its address) keeps
// the rows in localStorage as earlier pages did: there the browser writes them when it likes,
// which may be seconds after the page counts them as kept.
'use strict';

const zumplekStore = (function () {
  const NAME_PREFIX = 'zumplek.eredmenyek.';
  const FORMER_OUTBOX = 'zumplek.kimeno';
  const VERSION = 1;
  const STRICT = { durability: 'strict' };

  let name = null;    // the copy's database (and former item) name, once the core has named it
  let opened = null;  // the store for `name`, once it is open and the former rows are moved

  // Ties the store to `owner` (the bytes that name this copy's quit word); its database opens
  // and takes over the former rows while the drill starts.
  function own(owner) {
    const wanted = NAME_PREFIX + sha256Hex(owner);
    if (wanted === name) return;
    name = wanted;
    opened = openIndexed(wanted).catch(() => formerStore(wanted));
  }

  // --- IndexedDB

  const done = (transaction) => new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error || new DOMException('aborted', 'AbortError'));
  });
  const result = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

  async function openIndexed(dbName) {
    const request = indexedDB.open(dbName, VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const [store, options] of [['rows', { autoIncrement: true }],
                                      ['outbox', { keyPath: 'pass' }], ['moved', {}]]) {
        if (!db.objectStoreNames.contains(store)) db.createObjectStore(store, options);
      }
    };
    const db = await result(request);
    // A later page that needs another shape of the database gets it: this one lets go.
    db.onversionchange = () => db.close();
    // Rows that cannot be moved now (the disk is full, say) stay where they are until a later
    // start moves them.
    try { await moveFormer(db, dbName); } catch (e) { /* left in localStorage */ }
    return indexedStore(db);
  }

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

  // Moves the rows and the outbox items that earlier pages kept in localStorage, once.
  async function moveFormer(db, dbName) {
    let rowsText = null, outbox = { text: null, items: [] };
    const transaction = db.transaction(['rows', 'outbox', 'moved'], 'readwrite', STRICT);
    const committed = done(transaction);
    const moved = transaction.objectStore('moved');
    // The old items are read inside the transaction: a second page moving them waits for this
    // one's commit, and then reads the note this one wrote.
    moved.get(dbName).onsuccess = (event) => {
      const before = event.target.result;
      rowsText = localItem(dbName);
      if (rowsText !== null && rowsText !== before) {
        const fresh = typeof before === 'string' && rowsText.startsWith(before)
          ? rowsText.slice(before.length) : rowsText;
        if (fresh) transaction.objectStore('rows').add(fresh);
        moved.put(rowsText, dbName);
      }
      // Outbox items are kept by their pass: moving one twice keeps it once.
      outbox = formerOutbox();
      for (const item of outbox.items) transaction.objectStore('outbox').put(item);
    };
    await committed;
    if (rowsText !== null) dropLocalItemIf(dbName, rowsText);
    if (outbox.text !== null) dropLocalItemIf(FORMER_OUTBOX, outbox.text);
  }

  function indexedStore(db) {
    // One transaction: resolves with what `work(stores)` left in `out`, once committed.
    async function write(names, work) {
      const transaction = db.transaction(names, 'readwrite', STRICT);
      const committed = done(transaction);
      const out = {};
      try {
        work(Object.fromEntries(names.map((n) => [n, transaction.objectStore(n)])), out);
      } catch (error) {
        try { transaction.abort(); } catch (e) { /* already ending */ }
        throw error;
      }
      await committed;
      return out;
    }
    async function readAll(storeName) {
      const transaction = db.transaction([storeName], 'readonly');
      return result(transaction.objectStore(storeName).getAll());
    }
    return {
      durable: true,
      keep: (row, item) => write(item ? ['rows', 'outbox'] : ['rows'], (stores) => {
        stores.rows.add(row);
        if (item) stores.outbox.put(item);
      }),
      rows: async () => (await readAll('rows')).join(''),
      clear: () => write(['rows'], (stores) => stores.rows.clear()),
      waiting: () => readAll('outbox'),
      forget: (pass) => write(['outbox'], (stores) => stores.outbox.delete(pass)),
    };
  }

  // --- localStorage, where there is no IndexedDB: the rows as one text, the outbox as JSON.

  function formerStore(key) {
    const setOrThrow = (itemKey, text) => {
      if (text) localStorage.setItem(itemKey, text);
      else localStorage.removeItem(itemKey);
    };
    const waiting = () => formerOutbox().items;
    return {
      durable: false,
      async keep(row, item) {
        setOrThrow(key, (localItem(key) || '') + row);
        if (item) setOrThrow(FORMER_OUTBOX, JSON.stringify([...waiting(), item]));
      },
      rows: async () => localItem(key) || '',
      clear: async () => setOrThrow(key, ''),
      waiting: async () => waiting(),
      async forget(pass) {
        const rest = waiting().filter((item) => item.pass !== pass);
        setOrThrow(FORMER_OUTBOX, rest.length ? JSON.stringify(rest) : '');
      },
    };
  }

  // Runs `task` on the open store; `fallback` when there is no store yet or the task fails.
  async function withStore(task, fallback) {
    if (opened === null) return fallback;
    try {
      return await task(await opened);
    } catch (e) {
      return fallback;
    }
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
    keep: (row, item = null) => withStore(async (store) => { await store.keep(row, item); return true; }, false),
    // This copy's rows, in the order kept ('' before the core has named the copy).
    rows: () => withStore((store) => store.rows(), ''),
    // Clears this copy's rows (not its outbox); true once done.
    clear: () => withStore(async (store) => { await store.clear(); return true; }, false),
    // The outbox's items, and the one the server now has taken out of it.
    waiting: () => withStore((store) => store.waiting(), []),
    forget: (pass) => withStore(async (store) => { await store.forget(pass); return true; }, false),
    // Whether rows are kept durably (IndexedDB), once the store is open; null before.
    durable: () => withStore((store) => store.durable, null),
  };
})();
