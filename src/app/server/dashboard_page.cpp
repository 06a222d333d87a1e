#include "app/server/dashboard_page.hpp"

namespace zumplek {
namespace {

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

constexpr std::string_view PAGE_BODY = R"(<h1>ZUMPLEK – tanári oldal</h1>
<p>Az óra belépőkódja: <strong id="join"></strong></p>
<p>Eddig beérkezett eredmények: <strong id="count">0</strong></p>
<table id="passes">
<thead><tr><th>Idő</th><th>Név</th><th>Hibák</th><th>Kitöltési idő</th><th>Jegy</th><th>Osztály</th></tr></thead>
<tbody></tbody>
</table>
<h2>Jegyek</h2>
<table id="marks"><tbody></tbody></table>
<p><a id="download" href="/tanar/eredmenyek.csv">Az óra eredményei CSV-fájlként</a></p>
<p><button id="end-lesson" type="button">Az óra lezárása (új belépőkód)</button></p>
<p id="state" role="status"></p>
</body>
</html>
)";

constexpr std::string_view SCRIPT =
    R"(// The teacher's dashboard: the lesson's results as they arrive (the server answers a request
// for newer results as soon as there are any), and ending the lesson.
'use strict';
(function () {
  const csrf = document.body.dataset.csrf;
  let after = 0;
  let join = '';
  const marks = { 5: 0, 4: 0, 3: 0, 2: 0, 1: 0 };
  const body = document.querySelector('#passes tbody');
  const say = (text) => { document.getElementById('state').textContent = text; };

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
  }
  function drawMarks() {
    const table = document.querySelector('#marks tbody');
    table.replaceChildren();
    for (const mark of [5, 4, 3, 2, 1]) {
      const tr = document.createElement('tr');
      cell(tr, String(mark));
      cell(tr, String(marks[mark]));
      table.appendChild(tr);
    }
  }
  function show(results) {
    for (const r of results) {
      const tr = document.createElement('tr');
      tr.dataset.pass = r.pass;
      for (const text of [r.date_time, r.name, String(r.errors), r.time, String(r.mark), r.class]) {
        cell(tr, text);
      }
      body.appendChild(tr);
      marks[r.mark] = (marks[r.mark] || 0) + 1;
    }
    document.getElementById('count').textContent = String(body.rows.length);
    drawMarks();
  }
  function restart() {
    after = 0;
    body.replaceChildren();
    for (const mark of [5, 4, 3, 2, 1]) marks[mark] = 0;
    show([]);
  }

  async function follow() {
    for (;;) {
      try {
        const answer = await fetch('/tanar/api/eredmenyek?after=' + after,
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
        show(state.results);
        after = state.after;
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
  drawMarks();
  follow();
})();
)";

constexpr std::string_view STYLE = R"(body { font: 16px/1.4 sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; margin: 1em 0; }
td, th { border: 1px solid #999; padding: 0.2em 0.6em; text-align: left; }
#join { font-size: 1.6em; letter-spacing: 0.1em; }
@media print { button, #state { display: none; } }
)";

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

std::string dashboard_page(std::string_view csrf_token) {
    std::string page(PAGE_HEAD);
    page += "<body data-csrf=\"";
    page += csrf_token;
    page += "\">\n";
    page += PAGE_BODY;
    return page;
}

std::string_view dashboard_script() {
    return SCRIPT;
}

std::string_view dashboard_style() {
    return STYLE;
}

std::string_view dashboard_locked_page() {
    return LOCKED;
}

}  // namespace zumplek
