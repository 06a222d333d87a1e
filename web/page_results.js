// The results view that zumplek.html#eredmenyek opens: the passes this copy kept in the
// browser (page_store.js), one CSV row each as the native results file holds them, read by the
// core, with their download and their clearing.
'use strict';

const zumplekResults = (function () {
  const RESULTS_HEADER =
    'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n';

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
  async function showResultsList() {
    // Read by the core as the native report reads a results file; downloaded as shown.
    const rows = await zumplekStore.rows();
    const passes = zumplekCore.passesOf(rows);
    const panel = zumplekPanels.show('results');
    const back = zumplekPanels.element(panel, 'button', 'Vissza a gyakorláshoz');
    back.id = 'back';
    // The page starts again as the drill (page.js reloads it when the fragment goes).
    back.addEventListener('click', () => { location.hash = ''; });
    const download = zumplekPanels.element(panel, 'button', 'Letöltés (CSV)');
    download.id = 'download';
    download.addEventListener('click', () => {
      const blob = new Blob([RESULTS_HEADER + rows], { type: 'text/csv' });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = downloadName(passes);
      document.body.appendChild(link);
      link.click();
      link.remove();
    });
    const clear = zumplekPanels.element(panel, 'button', 'Összes eredmény törlése');
    clear.id = 'clear';
    clear.addEventListener('click', async () => {
      if (window.confirm('Biztosan törli az oldal ezen példányának összes eredményét ebből ' +
                         'a böngészőből? Előtte töltse le őket (CSV).')) {
        clear.disabled = true;
        await zumplekStore.clear();
        await showResultsList();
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

  return { showLogin: showResultsLogin, compareNames: compareNames };
})();
