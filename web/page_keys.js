// The page's text field: where an input method, an on-screen keyboard or a character that no
// keydown names types. The compiled drill takes keydown itself; what comes here instead is
// handed to it as text (`insertText`, a composition's end) or as the key it stands for (a
// deletion is Backspace, a line break Enter).
//
// The field holds one selected blank that what is typed replaces: with a selection and no
// caret nothing blinks, so the page stays asleep while the drill waits. A tap on the picture
// puts the focus here (so an on-screen keyboard comes up and stays), and the picture's own
// mouse events do not take it away again.
'use strict';

const zumplekKeys = (function () {
  const field = document.getElementById('keys');
  let platform = 0;  // the drill's platform while it runs; 0: none

  // The composition under way: what it holds, and how much of that an Enter has already
  // given the drill.
  let composing = false;
  let current = '';
  let given = '';

  function ready() {
    field.value = ' ';
    field.select();
  }

  function giveText(text) {
    if (text && platform !== 0) zumplekCore.takeText(platform, text);
  }

  function giveKey(key) {
    if (platform !== 0) zumplekCore.takeKey(platform, key);
  }

  field.addEventListener('compositionstart', () => {
    composing = true;
    current = given = '';
  });
  field.addEventListener('compositionupdate', (event) => { current = event.data || ''; });
  field.addEventListener('compositionend', (event) => {
    composing = false;
    const text = event.data || '';
    // An Enter during the composition gave the drill its first part already.
    giveText(text.startsWith(given) ? text.slice(given.length) : text);
    current = given = '';
    ready();
  });

  field.addEventListener('input', (event) => {
    if (event.isComposing || composing) return;
    switch (event.inputType) {
      case 'insertText': giveText(event.data); break;
      case 'deleteContentBackward': giveKey('Backspace'); break;
      case 'deleteContentForward': giveKey('Delete'); break;
      case 'insertLineBreak': case 'insertParagraph': giveKey('Enter'); break;
      default: break;  // a paste, a drop, an undo: the drill takes typed keys only
    }
    ready();
  });

  // Before the drill's own keydown handler (registered later, on the same target): during a
  // composition the keys belong to the input method, except Enter, which gives the drill what
  // is composed so far and then reaches it as Enter.
  window.addEventListener('keydown', (event) => {
    if (!composing && !event.isComposing) return;
    if (event.key === 'Enter' && platform !== 0) {
      if (current.startsWith(given)) giveText(current.slice(given.length));
      given = current;
      return;
    }
    event.stopImmediatePropagation();
  }, true);

  // Only while the drill runs: the results view has inputs of its own.
  function focus() {
    if (platform === 0) return;
    if (document.activeElement !== field) field.focus({ preventScroll: true });
    if (!composing) ready();
  }
  // The focus is moved in the gesture's own handlers, where an on-screen keyboard may open.
  for (const type of ['pointerup', 'touchend', 'click']) window.addEventListener(type, focus);
  window.addEventListener('focus', focus);
  // A press on the picture (or anywhere but a control) would move the focus to the page.
  window.addEventListener('mousedown', (event) => {
    if (platform !== 0 && event.target !== field) event.preventDefault();
  }, true);

  function attach(handle) {
    platform = handle;
    if (handle !== 0) focus();
  }

  return { attach: attach };
})();
