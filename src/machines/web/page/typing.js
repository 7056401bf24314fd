// Typing on a phone's own keyboard, through a hidden text field: it comes
// up only from within a tap that asks for it (the Keyboard key, or a tap on
// the picture while the game reads a line), as phones require; numbers get
// a numeric keyboard, everything else letters, and nothing is corrected.
// A keyboard that composes words hands over its characters one by one as
// they are composed, each change of the composed text as Backspaces and
// characters, so that the game sees them as typed.
var vxTyping = (function () {
  'use strict';

  // What to hand the game so that what it was handed of the field, `before`,
  // becomes `after`: a Backspace for each character of `before` past what
  // the two share, then the code points of `after` past it.
  function changes(before, after) {
    var was = Array.from(before), now = Array.from(after), same = 0;
    while (same < was.length && same < now.length && was[same] === now[same]) same++;
    return {
      erase: was.length - same,
      add: now.slice(same).map(function (c) { return c.codePointAt(0); })
    };
  }

  // The keyboard a wait of the game wants (vxShared.Awaited): 'numeric' for
  // a number, 'text' for any other line, null where it reads no line.
  function inputMode(awaited, Awaited) {
    if (awaited === Awaited.SkillLevel || awaited === Awaited.JunkRows) return 'numeric';
    if (awaited === Awaited.EraseAnswer || awaited === Awaited.Name) return 'text';
    return null;
  }

  // `field`, the hidden text field; `send(code)`, a key for the game
  // (vxShared.PageKey or a code point); `Awaited`, `PageKey`.
  function start(field, send, Awaited, PageKey) {
    var sent = '';  // what the game was handed of the field's text
    var composing = false;
    var mode = null;

    // The field's text, as far as the game was not handed it; once no word
    // is being composed the field is emptied again.
    function follow() {
      var change = changes(sent, field.value);
      for (var i = 0; i < change.erase; i++) send(PageKey.Backspace);
      change.add.forEach(send);
      sent = field.value;
      if (!composing) {
        field.value = '';
        sent = '';
      }
    }

    field.addEventListener('beforeinput', function (event) {
      // A composed word cannot be held back: the field follows it.
      if (event.isComposing || composing) return;
      var type = event.inputType;
      if (type === 'insertText' || type === 'insertReplacementText') {
        Array.from(event.data || '').forEach(function (c) { send(c.codePointAt(0)); });
      } else if (type === 'deleteContentBackward') {
        send(PageKey.Backspace);
      } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
        send(PageKey.Enter);
      } else {
        return;
      }
      event.preventDefault();
    });
    field.addEventListener('compositionstart', function () { composing = true; });
    field.addEventListener('input', follow);
    field.addEventListener('compositionend', function () {
      composing = false;
      follow();
    });

    return {
      // The game waits for `awaited`: the keyboard it wants, and none where
      // it reads no line.
      awaiting: function (awaited) {
        mode = inputMode(awaited, Awaited);
        if (mode) field.setAttribute('inputmode', mode);
        else if (field.ownerDocument.activeElement === field) field.blur();
      },
      // Raises the phone's keyboard: only from within a tap.
      raise: function () {
        if (mode && field.ownerDocument.activeElement !== field) field.focus({ preventScroll: true });
      },
      reading: function () { return mode !== null; }
    };
  }

  return { changes: changes, inputMode: inputMode, start: start };
}());
if (typeof module === 'object' && module.exports) module.exports = vxTyping;
