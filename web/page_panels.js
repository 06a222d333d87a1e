// What the page shows in place of the drill: a mistake in the settings, the drill's end, and
// the panels of the results view.
'use strict';

const zumplekPanels = (function () {
  // Hides the drill's picture, the hint and the other panel and empties the panel `id` for new
  // content.
  function showPanel(id) {
    for (const other of ['screen', 'view', 'hint', 'message', 'results']) {
      document.getElementById(other).hidden = other !== id;
    }
    const panel = document.getElementById(id);
    panel.hidden = false;
    panel.textContent = '';
    return panel;
  }

  function element(parent, tag, text) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    parent.appendChild(e);
    return e;
  }

  function showError(text) {
    const panel = showPanel('message');
    element(panel, 'h1', 'Hiba a beállításokban');
    element(panel, 'pre', text);
    element(panel, 'p', 'Javítsa a hibát a zumplek.html beállításai között (a „settings” ' +
            'blokkban), mentse a fájlt, és töltse be újra az oldalt.');
  }

  function showEnded() {
    const panel = showPanel('message');
    element(panel, 'h1', 'A ZUMPLEK véget ért.');
    element(panel, 'p', 'Újraindításhoz töltse be újra az oldalt (F5).');
  }

  return { show: showPanel, element: element, showError: showError, showEnded: showEnded };
})();
