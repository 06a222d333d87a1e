// The passes kept in this browser, one CSV row each as the native results file holds them,
// and the results view that zumplek.html#eredmenyek opens (the rows read by the core).
'use strict';

const zumplekResults = (function () {
  const RESULTS_HEADER =
    'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n';

  // Where the rows are kept: one item of localStorage per quit word, whose name is made from
  // the word's verifier (`own`), since every page opened from file:// shares one storage. The
  // rows that earlier pages kept for every copy under one name ('zumplek.eredmenyek') are left
  // alone: no copy can tell whose they are.
  const KEY_PREFIX = 'zumplek.eredmenyek.';
  const results = {
    key: null,  // no owner, no rows: the core has not named this copy's quit word yet
    own(owner) { this.key = KEY_PREFIX + sha256Hex(owner); },
    rows() {
      if (this.key === null) return '';
      try { return localStorage.getItem(this.key) || ''; } catch (e) { return ''; }
    },
    append(row) {
      if (this.key === null) return false;
      try {
        localStorage.setItem(this.key, this.rows() + row);
        return true;
      } catch (e) {
        return false;
      }
    },
    clear() {
      if (this.key === null) return;
      try { localStorage.removeItem(this.key); } catch (e) { /* nothing kept */ }
    },
  };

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

  // The results view: the quit word first, then the passes, the marks chart, the download and
  // the clearing. A broken settings block shows its mistake instead, as in place of the drill.
  async function showResultsLogin() {
    if (!(await zumplekCore.settingsAreRight())) return;
    const panel = zumplekPanels.show('results');
    zumplekPanels.element(panel, 'h1', 'ZUMPLEK – eredmények');
    const form = zumplekPanels.element(panel, 'form');
    const label = zumplekPanels.element(form, 'label', 'Kilépési jelszó: ');
    const input = zumplekPanels.element(label, 'input');
    input.type = 'password';
    input.id = 'quit-word';
    input.autocomplete = 'off';
    const button = zumplekPanels.element(form, 'button', 'Megnyitás');
    button.type = 'submit';
    const wrong = zumplekPanels.element(panel, 'p');
    wrong.id = 'wrong-word';
    // A hashed quit word takes the program a moment to check: one check at a time.
    let checking = false;
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      if (checking) return;
      checking = true;
      button.disabled = true;
      // 'right': the word, and the rows are this copy's; 'wrong': not the word; 'broken': the
      // settings block is broken, and its mistake is shown in place of the view, as in place
      // of the drill.
      const answer = await zumplekCore.checkQuitWord(input.value);
      checking = false;
      button.disabled = false;
      if (answer === 'right') {
        showResultsList();
      } else if (answer === 'wrong') {
        wrong.textContent = 'Hibás jelszó.';
        input.value = '';
      }
    });
    input.focus();
  }

  // The download's name tells the class and the day of the latest pass, as a teacher files it:
  // zumplek-7b-2026-12-25.csv; the class left out when the passes are of several or of none.
  function downloadName(passes) {
    if (passes.length === 0) return 'zumplek-eredmenyek.csv';
    const day = passes.map((p) => p.date_time.slice(0, 10)).sort().pop();
    const classes = new Set(passes.map((p) => p.class.toLowerCase()));
    const label = classes.size === 1 ? [...classes][0].normalize('NFD')
      .replace(/[^a-z0-9]/g, '') : '';
    return 'zumplek-' + (label ? label + '-' : '') + day + '.csv';
  }

  // The view of the kept passes: the report page that `zumplek --report --html` writes of the
  // same rows (the core's, with its style and sorting script among the page's own), a way back
  // to the drill, the download and the clearing.
  function showResultsList() {
    const panel = zumplekPanels.show('results');
    const rows = results.rows();
    // Read by the core as the native report reads a results file.
    const passes = zumplekCore.passesOf(rows);
    const back = zumplekPanels.element(panel, 'button', 'Vissza a gyakorláshoz');
    back.id = 'back';
    // The page starts again as the drill (page.js reloads it when the fragment goes).
    back.addEventListener('click', () => { location.hash = ''; });
    const download = zumplekPanels.element(panel, 'button', 'Letöltés (CSV)');
    download.id = 'download';
    download.addEventListener('click', () => {
      const blob = new Blob([RESULTS_HEADER + results.rows()], { type: 'text/csv' });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = downloadName(passes);
      document.body.appendChild(link);
      link.click();
      link.remove();
    });
    const clear = zumplekPanels.element(panel, 'button', 'Összes eredmény törlése');
    clear.id = 'clear';
    clear.addEventListener('click', () => {
      if (window.confirm('Biztosan törli az oldal ezen példányának összes eredményét ebből ' +
                         'a böngészőből? Előtte töltse le őket (CSV).')) {
        results.clear();
        showResultsList();
      }
    });
    // The report's own markup, made by the core from the rows with every text escaped.
    const report = zumplekPanels.element(panel, 'div');
    report.className = 'report';
    report.innerHTML = zumplekCore.reportPage(rows);
  }

  // Pupils' names in the order a Hungarian teacher reads them ("Ádám" before "Béla"): first by
  // their letters and digits alone, as the native report's locale passes over blanks, signs and
  // punctuation ("=Zoé" among the Z's), then as they are.
  const collator = new Intl.Collator('hu');
  const letters = (name) => name.replace(/[^\p{L}\p{N}]+/gu, '');
  const compareNames = (a, b) => collator.compare(letters(a), letters(b)) || collator.compare(a, b);

  return { own: (owner) => results.own(owner), append: (row) => results.append(row),
           showLogin: showResultsLogin, compareNames: compareNames };
})();
