// The passes kept in this browser, one CSV row each as the native results file holds them,
// and the results view that zumplek.html#eredmenyek opens (the rows read by the core).
'use strict';

const zumplekResults = (function () {
  const RESULTS_KEY = 'zumplek.eredmenyek';
  const RESULTS_HEADER =
    'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n';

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

  // The results view: the quit word first, then the passes, the marks chart, the download and
  // the clearing.
  function showResultsLogin() {
    const panel = zumplekPanels.show('results');
    zumplekPanels.element(panel, 'h1', 'ZUMPLEK – eredmények');
    const form = zumplekPanels.element(panel, 'form');
    const label = zumplekPanels.element(form, 'label', 'A kilépő szó: ');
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
      const right = await zumplekCore.isQuitWord(input.value);
      checking = false;
      button.disabled = false;
      if (right) {
        showResultsList();
      } else {
        wrong.textContent = 'Nem ez a szó.';
        input.value = '';
      }
    });
    input.focus();
  }

  function showResultsList() {
    const panel = zumplekPanels.show('results');
    zumplekPanels.element(panel, 'h1', 'ZUMPLEK – eredmények');
    // Read by the core as the native report reads a results file.
    const passes = zumplekCore.passesOf(results.rows());
    const table = zumplekPanels.element(panel, 'table');
    table.id = 'passes';
    const head = zumplekPanels.element(table, 'tr');
    for (const h of ['Dátum', 'Név', 'Hibák', 'Idő', 'Jegy', 'Osztály']) zumplekPanels.element(head, 'th', h);
    for (const p of passes) {
      const tr = zumplekPanels.element(table, 'tr');
      for (const cell of [p.date_time, p.name, String(p.errors), p.time, String(p.mark), p.class]) {
        zumplekPanels.element(tr, 'td', cell);
      }
    }
    zumplekPanels.element(panel, 'h2', 'Jegyek');
    const chart = zumplekPanels.element(panel, 'table');
    chart.id = 'marks';
    for (const mark of ['5', '4', '3', '2', '1']) {
      const count = passes.filter((p) => String(p.mark) === mark).length;
      const tr = zumplekPanels.element(chart, 'tr');
      zumplekPanels.element(tr, 'th', mark);
      const bar = zumplekPanels.element(zumplekPanels.element(tr, 'td'), 'span');
      bar.className = 'bar';
      bar.style.width = (count * 1.2) + 'em';
      zumplekPanels.element(tr, 'td', String(count));
    }
    const download = zumplekPanels.element(panel, 'button', 'Letöltés (CSV)');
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
    const clear = zumplekPanels.element(panel, 'button', 'Törlés');
    clear.id = 'clear';
    clear.addEventListener('click', () => {
      if (window.confirm('Minden eredmény törlődik ebből a böngészőből. Biztos?')) {
        results.clear();
        showResultsList();
      }
    });
  }

  return { append: (row) => results.append(row), showLogin: showResultsLogin };
})();
