// The page's side of its contract with the drill's core (src/platform/web/page_contract.hpp):
// `zumplekPage`, all that the core calls in the page (page_contract.cpp), gathered from the
// page's parts; `zumplekCore`, every call of the page into the core; and the start. It comes
// after the parts' scripts and just before the core's.
'use strict';

const zumplekCore = {
  // Runs the drill (the core's main).
  run() {
    Module.callMain([]);
  },

  // Hands the text that the page's input took to the platform that the core attached.
  takeText(platform, text) {
    Module.ccall('zumplek_web_text', null, ['number', 'string'], [platform, text]);
  },

  // Hands a key that the page's input took without a keydown ("Enter", "Backspace") to it.
  takeKey(platform, key) {
    Module.ccall('zumplek_web_key', null, ['number', 'string'], [platform, key]);
  },

  // Whether the settings block reads; when not, the core has shown its mistake. A plain word
  // beside a hashed one is checked against its hash, which takes a moment.
  async settingsAreRight() {
    return await Module.ccall('zumplek_check_settings', 'number', [], [], { async: true }) === 1;
  },

  // Whether `word` is the quit word of the settings block (a hashed word takes a moment):
  // 'right', and the kept rows are then this copy's; 'wrong'; or 'broken', the settings block
  // has a mistake, which the core has shown in place of the view.
  async checkQuitWord(word) {
    const answer = await Module.ccall('zumplek_check_quit_word', 'number', ['string'], [word],
                                      { async: true });
    return answer === 1 ? 'right' : answer === 0 ? 'wrong' : 'broken';
  },

  // The report page's content (HTML) of the kept rows, as `zumplek --report --html` writes it
  // of a results file that holds them; '' without memory. The rows go through the heap.
  reportPage(rows) {
    const size = Module.lengthBytesUTF8(rows) + 1;
    const text = Module._malloc(size);
    if (!text) return '';
    Module.stringToUTF8(rows, text, size);
    const html = Module.ccall('zumplek_report_page', 'number', ['number'], [text]);
    Module._free(text);
    if (!html) return '';
    try {
      return Module.UTF8ToString(html);
    } finally {
      Module._free(html);
    }
  },

  // The passes of the kept rows, read, checked and unguarded as the native report reads a
  // results file: [{ date_time, name, errors, time, mark, class }], rows that are no pass left
  // out. The rows go through the heap, as they may be more than the stack holds.
  passesOf(rows) {
    const size = Module.lengthBytesUTF8(rows) + 1;
    const text = Module._malloc(size);
    if (!text) return [];
    Module.stringToUTF8(rows, text, size);
    const json = Module.ccall('zumplek_read_results', 'number', ['number'], [text]);
    Module._free(text);
    if (!json) return [];
    try {
      return JSON.parse(Module.UTF8ToString(json));
    } finally {
      Module._free(json);
    }
  },
};

var zumplekPage = {
  // The picture, the waits, the keys, the settings block and leaving the page (page.js).
  state: zumplekDrill.state,
  draw: zumplekDrill.draw,
  wait: zumplekDrill.wait,
  wake: zumplekDrill.wake,
  altGraph: zumplekDrill.altGraph,
  attach: zumplekDrill.attach,
  fullScreen: zumplekDrill.fullScreen,
  fullScreenAtFirstKey: zumplekDrill.fullScreenAtFirstKey,
  lock: zumplekDrill.lock,
  settings: zumplekDrill.settings,
  // The operator words' hashes, by the bundled verifier (page.js).
  wordMatchesHash: zumplekDrill.wordMatchesHash,
  // The speaker (page_audio.js).
  audio: zumplekAudio,
  // The passes kept in this browser, under the name of this copy's quit word (page_store.js),
  // and sent to the class server that served the page (page_outbox.js), under the id the
  // pass's progress went with (page_progress.js): a row is kept once the promise says so, with
  // the browser's write on the disk.
  keepRowsOf: zumplekStore.own,
  storeRow: (row) => zumplekOutbox.keep(row, zumplekProgress.takePass()),
  passProgress: zumplekProgress.note,
  // The report's pupils in Hungarian order (page_results.js).
  compareNames: zumplekResults.compareNames,
  // What the page shows in place of the drill (page_panels.js, page.js).
  showError: zumplekPanels.showError,
  showEnded: zumplekDrill.showEnded,
  // The learning platform that launched the page, if one did (page_scorm.js).
  learningPlatform: zumplekScorm,
};

// The code's WebAssembly, handed to it as bytes from its block in the page, so that it fetches
// nothing (the page's policy allows no fetch, not even of a data: address).
function zumplekWasm() {
  const text = atob(document.getElementById('code-wasm').textContent);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

var Module = { wasmBinary: zumplekWasm(), onRuntimeInitialized: () => zumplekDrill.begin() };
