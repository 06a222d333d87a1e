// Rows that earlier pages kept in localStorage move into the page's IndexedDB store once, at
// the copy's first start, with nothing lost and nothing twice: whether two pages start at once,
// a page dies before or after its move has committed, or an earlier page goes on writing the
// old item. Another copy's old rows wait for that copy; the old outbox moves too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copiesKept, forgetKept, keptIn, launch, openPage, rowsKey } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const COPY = rowsKey('word', 'hoxa');      // the page as built
const OTHER = rowsKey('word', 'tanari');   // a copy with another quit word
const FORMER = '2026-12-20T08:00:00,Régi Anna,3,00:04:10,4,30,no,"Fe,Na",7.b\r\n' +
               '2026-12-20T08:10:00,Régi Béla,0,00:03:00,5,30,no,,7.b\r\n';
const LATER = '2026-12-21T09:00:00,Késői Cili,1,00:05:00,5,30,no,Au,7.b\r\n';
const OUTBOX = [{ pass: 'a'.repeat(32), join: 'K7Q2', row: FORMER.split('\r\n')[0] + '\r\n' },
                { pass: 'b'.repeat(32), join: 'K7Q2', row: FORMER.split('\r\n')[1] + '\r\n' }];

// The page dies after its move has committed, before it drops the old items.
const DIES_AFTER_COMMIT = () => { Storage.prototype.removeItem = () => {}; };
// The page dies before its move commits: every transaction that writes is called off.
const DIES_BEFORE_COMMIT = () => {
  for (const name of ['add', 'put']) {
    const write = IDBObjectStore.prototype[name];
    IDBObjectStore.prototype[name] = function (...args) {
      const request = write.apply(this, args);
      this.transaction.abort();
      return request;
    };
  }
};

// Each case's steps: `start` opens the drill in one page for each fault given (null: none),
// at once, and waits for their moves; `earlier` is an earlier page appending LATER to the old
// item, as it keeps a pass. `rows`: what the store then holds for the copy.
const CASES = [
  { name: 'two pages started at once', steps: [{ start: [null, null] }], rows: FORMER },
  { name: 'the page dies after the move commits, before the old items go',
    steps: [{ start: [DIES_AFTER_COMMIT] }, { start: [null] }], rows: FORMER },
  { name: 'the page dies before the move commits',
    steps: [{ start: [DIES_BEFORE_COMMIT] }, { start: [null] }], rows: FORMER },
  { name: 'an earlier page appends to the old item before it goes',
    steps: [{ start: [DIES_AFTER_COMMIT] }, { earlier: true }, { start: [null, null] }],
    rows: FORMER + LATER },
  { name: 'an earlier page writes the old item again after it went',
    steps: [{ start: [null] }, { earlier: true }, { start: [null] }], rows: FORMER + LATER },
];

// Runs `fn` in a results view before its word: a page that opens no store.
async function inView(fn, arg) {
  const { page, errors } = await openPage(browser.context, { hash: '#eredmenyek', clock: false });
  try {
    return await page.evaluate(fn, arg);
  } finally {
    assert.deepEqual(errors, []);
    await page.close();
  }
}

const localItems = () => Object.fromEntries(
  Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)]));

for (const { name, steps, rows } of CASES) {
  test(`former rows move once: ${name}`, async () => {
    await inView(forgetKept);
    await inView(({ copy, other, former, outbox }) => {
      localStorage.setItem(copy, former);
      localStorage.setItem(other, former);
      localStorage.setItem('zumplek.kimeno', JSON.stringify(outbox));
    }, { copy: COPY, other: OTHER, former: FORMER, outbox: OUTBOX });

    for (const step of steps) {
      if (step.earlier) {
        await inView(({ copy, row }) => {
          localStorage.setItem(copy, (localStorage.getItem(copy) || '') + row);
        }, { copy: COPY, row: LATER });
        continue;
      }
      const pages = await Promise.all(step.start.map((init) => openPage(browser.context,
                                                                        { init, clock: false })));
      // The rows are read once the move is over.
      await Promise.all(pages.map(({ page }) => page.evaluate(() => zumplekStore.rows())));
      for (const { page, errors } of pages) {
        assert.deepEqual(errors, []);
        await page.close();
      }
    }

    const kept = await inView(keptIn, COPY);
    assert.equal(kept.rows, rows);
    assert.deepEqual(kept.outbox.sort((a, b) => a.pass.localeCompare(b.pass)), OUTBOX);
    // The other copy's rows wait in localStorage for that copy; nothing else is left there.
    assert.deepEqual(await inView(copiesKept), [COPY]);
    assert.deepEqual(await inView(localItems), { [OTHER]: FORMER });
  });
}
