/*
 * Holds the teacher's page, its script, its style and the page shown without the key as fixed
 * texts, and builds the page for one DashboardHead. The page is joined from four pieces with the
 * QR code, the address and the body tag between them; its tables are sent empty. The script then
 * fills them from the server's answers, taking the CSRF token and the quiet limit from the body
 * tag's data attributes. The element ids, data attributes and column order are thus shared by the
 * markup, the script and the style, and a change to one needs the others.
 */
#include "app/server/dashboard_page.hpp"

#include "app/report/report_page.hpp"

namespace zumplek {
namespace {

// Stops before the body tag, which dashboard_page writes because it carries values. The script is
// deferred, so it runs when the whole body has been parsed; it looks up document.body and the
// elements by id at once and would find nothing earlier.
constexpr std::string_view PAGE_HEAD = R"(<!doctype html>
<html lang="hu">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ZUMPLEK – tanári oldal</title>
<link rel="stylesheet" href="/tanar/stilus.css">
<script src="/tanar/tanar.js" defer></script>
</head>
)";

// Ends inside the open `qr` element, which PAGE_ADDRESS closes after the SVG; likewise
// PAGE_ADDRESS leaves `address` open for PAGE_REST to close. The pieces make sound markup in this
// order alone.
constexpr std::string_view PAGE_TOP = R"(<h1>ZUMPLEK – tanári oldal</h1>
<section id="lesson">
<div id="qr">)";

// After the QR code: the address, then the rest of the page.
constexpr std::string_view PAGE_ADDRESS = R"(</div>
<div>
<p>A tanulók ezt a címet nyitják meg a böngészőjükben:<br><strong id="address">)";

// Both table bodies and the summary start empty for the script to fill. Its cell() calls add six
// cells to a row in the order of these headings, so a column added or moved here must be added or
// moved there too.
constexpr std::string_view PAGE_REST = R"(</strong></p>
<p>Az óra belépőkódja: <strong id="join"></strong></p>
</div>
</section>
<h2>Tanulók</h2>
<table id="pupils">
<thead><tr><th>Név</th><th>Állapot</th><th>Kérdés</th><th>Hibák</th><th>Kitöltési idő</th><th>Jegy</th></tr></thead>
<tbody></tbody>
</table>
<p class="note" id="quiet-rule"></p>
<h2>Beérkezett eredmények: <span id="count">0</span></h2>
<table id="passes">
<thead><tr><th>Idő</th><th>Név</th><th>Hibák</th><th>Kitöltési idő</th><th>Jegy</th><th>Osztály</th></tr></thead>
<tbody></tbody>
</table>
<h2>Az óra összesítése</h2>
<div id="summary" class="lists"></div>
<p><a id="download" href="/tanar/eredmenyek.csv">Az óra eredményei CSV-fájlként</a>
· <a id="report" href="/tanar/jelentes" target="_blank" rel="noopener">Nyomtatható jelentés</a></p>
<p><button id="end-lesson" type="button">Az óra lezárása (új belépőkód)</button></p>
<p id="state" role="status"></p>
</body>
</html>
)";

// `after` and `progress` go back with each request to tell the server what the page has already. A
// finished pupil stays finished whatever progress note comes later, and a changed join code
// empties the tables for the new lesson. Quiet time runs on the page's clock: a note 8,000 ms old
// on arrival and drawn 5,000 ms later counts as 13,000. Names are set as textContent, so markup in
// one shows as plain text. A 403 ends the loop; other failures try again after two seconds. No
// closing parenthesis may stand right before a double quote here: that ends the raw string.
constexpr std::string_view SCRIPT =
    R"(// The teacher's dashboard: every pupil of the lesson with where they are (from their pages'
// progress notes) or their result (from the stored rows), and the lesson's summary. The server
// answers a request for news as soon as there is any; whether a pupil has gone quiet is told
// here, from when the dashboard last heard of them, so the server needs no clock of its own.
'use strict';
(function () {
  const csrf = document.body.dataset.csrf;
  const quietMs = Number(document.body.dataset.quietSeconds) * 1000;
  let after = 0;
  let progress = -1;
  let join = '';
  const pupils = new Map();  // pass id -> what the pupils' table shows of it
  const shown = new Set();   // the pass ids among the results shown
  const passes = document.querySelector('#passes tbody');
  const say = (text) => { document.getElementById('state').textContent = text; };
  document.getElementById('quiet-rule').textContent =
    '„Elhallgatott”: ' + (quietMs / 1000) + ' másodperce nem jött hír a tanuló gépéről, ' +
    'és eredménye sem érkezett.';

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
  }
  function drawPupils() {
    const now = performance.now();
    const body = document.querySelector('#pupils tbody');
    body.replaceChildren();
    for (const [pass, p] of pupils) {
      const tr = document.createElement('tr');
      tr.dataset.pass = pass;
      let state;
      if (p.finished) {
        state = 'finished';
        cell(tr, p.name);
        cell(tr, 'végzett');
        cell(tr, '');
        cell(tr, String(p.errors));
        cell(tr, p.time);
        cell(tr, String(p.mark));
      } else {
        state = now - p.heardAt >= quietMs ? 'quiet' : 'working';
        cell(tr, p.name);
        cell(tr, state === 'quiet' ? 'elhallgatott' : 'dolgozik');
        cell(tr, p.question === 0 ? 'még nem kezdte' : p.question + '.');
        cell(tr, String(p.errors));
        cell(tr, '');
        cell(tr, '');
      }
      tr.dataset.state = state;
      body.appendChild(tr);
    }
  }
  function showResults(results) {
    for (const r of results) {
      if (shown.has(r.pass)) continue;  // each result once, whatever comes twice
      shown.add(r.pass);
      const tr = document.createElement('tr');
      tr.dataset.pass = r.pass;
      for (const text of [r.date_time, r.name, String(r.errors), r.time, String(r.mark), r.class]) {
        cell(tr, text);
      }
      passes.appendChild(tr);
      pupils.set(r.pass, { name: r.name, finished: true, errors: r.errors, time: r.time,
                           mark: r.mark });
    }
    document.getElementById('count').textContent = String(passes.rows.length);
  }
  function showProgress(list) {
    const now = performance.now();
    // The board is sent whole: a pass it no longer holds (pushed off by a flood) goes.
    const onBoard = new Set(list.map((p) => p.pass));
    for (const [pass, known] of pupils) {
      if (!known.finished && !onBoard.has(pass)) pupils.delete(pass);
    }
    for (const p of list) {
      const known = pupils.get(p.pass);
      if (known && known.finished) continue;
      pupils.set(p.pass, { name: p.name, finished: false, question: p.question,
                           errors: p.errors, heardAt: now - p.quiet_ms });
    }
  }
  function restart() {
    after = 0;
    passes.replaceChildren();
    pupils.clear();
    shown.clear();
    document.getElementById('summary').replaceChildren();
  }

  async function follow() {
    for (;;) {
      try {
        const answer = await fetch('/tanar/api/eredmenyek?after=' + after + '&progress=' + progress,
                                   { cache: 'no-store', credentials: 'same-origin' });
        if (answer.status === 403) { say('A munkamenet lejárt: nyissa meg újra a kiírt címet.'); return; }
        if (!answer.ok) throw new Error(String(answer.status));
        const state = await answer.json();
        if (state.join !== join) {
          if (join !== '') restart();
          join = state.join;
          document.getElementById('join').textContent = join;
          if (state.after < after) continue;
        }
        showResults(state.results);
        showProgress(state.pupils);
        if (typeof state.summary === 'string') {
          // The server's own markup, the report page's parts: no name is in it.
          document.getElementById('summary').innerHTML = state.summary;
        }
        after = state.after;
        progress = state.progress;
        drawPupils();
        say('');
      } catch (e) {
        say('A kiszolgáló nem válaszol; újra próbálom…');
        await new Promise((resolve) => setTimeout(resolve, 2000));
      }
    }
  }

  document.getElementById('end-lesson').addEventListener('click', async () => {
    if (!window.confirm('Lezárja az órát? A tanulók oldala új belépőkódot kap.')) return;
    const answer = await fetch('/tanar/api/ora-vege', {
      method: 'POST', headers: { 'X-CSRF-Token': csrf }, credentials: 'same-origin' });
    say(answer.ok ? 'Az óra lezárult; az új óra elkezdődött.' : 'Az órát nem sikerült lezárni.');
  });
  // Who has gone quiet is looked at again now and then, by this page alone.
  setInterval(drawPupils, 5000);
  follow();
})();
)";

// The `data-state` values are those drawPupils sets (working, quiet, finished), and the second
// cell is the pupil's state, so moving that column moves the colour to another. On paper the
// buttons and the status line are left out.
constexpr std::string_view STYLE = R"(
table { margin: 0.5em 0 1em; }
#lesson { display: flex; flex-wrap: wrap; gap: 1em 2em; align-items: center; }
#qr svg { width: 12em; height: 12em; }
#join, #address { font-size: 1.6em; letter-spacing: 0.05em; }
#pupils tr[data-state=working] td:nth-child(2) { color: #204a87; }
#pupils tr[data-state=quiet] td:nth-child(2) { color: #a40000; font-weight: bold; }
#pupils tr[data-state=finished] td:nth-child(2) { color: #4e9a06; }
.note { color: #444; font-size: 0.9em; }
@media print { button, #state { display: none; } }
)";

// Complete in itself: it loads no script or style sheet. The form posts the key as `kulcs`, so a
// typed key travels in the request's body and does not stay in the address bar or the browser's
// history.
constexpr std::string_view LOCKED = R"(<!doctype html>
<html lang="hu">
<head><meta charset="utf-8"><title>ZUMPLEK – tanári oldal</title></head>
<body>
<h1>ZUMPLEK – tanári oldal</h1>
<p>Ezt az oldalt csak a tanár nyithatja meg: nyissa meg azt a címet (a kulccsal együtt),
amelyet a kiszolgáló indításkor kiírt, vagy írja be a tanári oldal kulcsát.</p>
<form method="post" action="/tanar">
<p><label>Kulcs: <input type="password" name="kulcs" autocomplete="current-password" required></label>
<button type="submit">Belépés</button></p>
</form>
</body>
</html>
)";

}  // namespace

// Only the address is passed through html_text. The SVG goes in as markup, and the token goes as
// it stands into a quoted attribute, so it must hold no double quote.
std::string dashboard_page(const DashboardHead& head) {
    std::string page(PAGE_HEAD);
    page += "<body class=\"report\" data-csrf=\"";
    page += head.csrf_token;
    // The script reads this as dataset.quietSeconds and multiplies it by 1000. Sent with the page,
    // the limit has one source, and the script's rule and the note explaining it to the teacher
    // cannot differ from it.
    page += "\" data-quiet-seconds=\"" + std::to_string(QUIET_AFTER_SECONDS) + "\">\n";
    page += PAGE_TOP;
    page += head.qr_svg;
    page += PAGE_ADDRESS;
    page += html_text(head.address);
    page += PAGE_REST;
    return page;
}

// The same text for every lesson and teacher, since what varies comes through the page's body tag.
// The view points at a constant and stays valid as long as the program runs.
std::string_view dashboard_script() {
    return SCRIPT;
}

std::string dashboard_style() {
    // The dashboard's rules come after the report's, so that where two are equally specific the
    // dashboard's wins. The join makes a new string, hence a return by value, unlike the script.
    return std::string(report_page_style()) + std::string(STYLE);
}

// Adds two directives to the report's own policy. The first lets no page show the report in a
// frame. The second runs it in a sandbox where scripts work, but in an origin of their own,
// because allow-same-origin is not given: they cannot read the dashboard's cookies or storage.
// When a directive is given twice in one policy the first counts, so report_page_policy must not
// hold either of these itself.
std::string report_policy() {
    return report_page_policy() + "; frame-ancestors 'none'; sandbox allow-scripts";
}

// Takes no DashboardHead, so neither the token nor the pupils' address can get into what a visitor
// without the key sees.
std::string_view dashboard_locked_page() {
    return LOCKED;
}

}  // namespace zumplek
