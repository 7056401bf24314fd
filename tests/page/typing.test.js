// The phone's keyboard: its keys reach the game one by one, composed or not.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const load = require('./load');
const typing = load.module('typing');
const { Awaited, PageKey } = load.shared();

const B = PageKey.Backspace;
const codes = (text) => Array.from(text).map((c) => c.codePointAt(0));

test('what changed in the field is Backspaces past what both share, then the new characters', () => {
  const cases = [
    { before: '', after: 'T', erase: 0, add: 'T' },
    { before: 'Th', after: 'The', erase: 0, add: 'e' },
    { before: 'teh', after: 'the', erase: 2, add: 'he' },
    { before: 'The', after: 'Th', erase: 1, add: '' },
    { before: 'word', after: '', erase: 4, add: '' },
    { before: 'same', after: 'same', erase: 0, add: '' },
    { before: 'Zoë', after: 'Zoë!', erase: 0, add: '!' },
    { before: 'a😀', after: 'a😀b', erase: 0, add: 'b' },  // a character outside the first plane is one
  ];
  for (const c of cases) {
    assert.deepEqual(typing.changes(c.before, c.after), { erase: c.erase, add: codes(c.add) }, c.before + '>' + c.after);
  }
});

test('numbers get a numeric keyboard, other lines letters, other waits none', () => {
  const want = new Map([
    [Awaited.SkillLevel, 'numeric'], [Awaited.JunkRows, 'numeric'], [Awaited.EraseAnswer, 'text'],
    [Awaited.Name, 'text'], [Awaited.Nothing, null], [Awaited.Play, null], [Awaited.AnyKey, null],
    [Awaited.YesNo, null],
  ]);
  assert.equal(want.size, Object.keys(Awaited).length, 'every wait of the game is in this table');
  for (const [awaited, mode] of want) assert.equal(typing.inputMode(awaited, Awaited), mode, String(awaited));
});

// The hidden field, as far as the page uses it: its value, its listeners,
// its focus and its inputmode.
function field() {
  const doc = { activeElement: null };
  const f = { value: '', listeners: {}, attributes: {}, ownerDocument: doc };
  f.addEventListener = (type, g) => { f.listeners[type] = g; };
  f.setAttribute = (k, v) => { f.attributes[k] = v; };
  f.focus = () => { doc.activeElement = f; };
  f.blur = () => { doc.activeElement = null; };
  f.fire = (type, event = {}) => {
    let prevented = false;
    f.listeners[type]({ preventDefault: () => { prevented = true; }, ...event });
    return prevented;
  };
  return f;
}

function typed() {
  const f = field();
  const sent = [];
  const t = typing.start(f, (code) => sent.push(code), Awaited, PageKey);
  return { f, sent, t };
}

test('a composed word reaches the game letter by letter, its mending as Backspaces', () => {
  const { f, sent } = typed();
  f.fire('compositionstart');
  for (const value of ['T', 'Th', 'Thu', 'Thum']) {
    f.value = value;
    f.fire('input', { isComposing: true });
  }
  assert.deepEqual(sent, codes('Thum'), 'each letter as it was composed');
  // The keyboard's suggestion takes the place of what was composed.
  f.value = 'Thumbs';
  f.fire('input', { isComposing: true });
  f.value = 'Thimbles';
  f.fire('input', { isComposing: true });
  f.fire('compositionend');
  assert.deepEqual(sent, [...codes('Thumbs'), B, B, B, B, ...codes('imbles')]);
  assert.equal(f.value, '', 'the field is emptied once the word is done');
  // An input event after the end (some browsers send one) hands over nothing more.
  f.fire('input', { isComposing: false });
  assert.equal(sent.length, 6 + 4 + 6);
});

test('keys typed without composing are handed over at once and kept out of the field', () => {
  const cases = [
    { event: { inputType: 'insertText', data: 'ab' }, keys: codes('ab'), prevented: true },
    { event: { inputType: 'insertReplacementText', data: 'é' }, keys: codes('é'), prevented: true },
    { event: { inputType: 'deleteContentBackward' }, keys: [B], prevented: true },
    { event: { inputType: 'insertLineBreak' }, keys: [PageKey.Enter], prevented: true },
    { event: { inputType: 'insertParagraph' }, keys: [PageKey.Enter], prevented: true },
    { event: { inputType: 'insertFromPaste', data: 'zz' }, keys: [], prevented: false },
    { event: { inputType: 'insertText', data: 'x', isComposing: true }, keys: [], prevented: false },
  ];
  for (const c of cases) {
    const { f, sent } = typed();
    assert.equal(f.fire('beforeinput', c.event), c.prevented, c.event.inputType);
    assert.deepEqual(sent, c.keys, c.event.inputType);
  }
  // What came in without a beforeinput to hold it back (a paste) follows the field.
  const { f, sent } = typed();
  f.value = 'zz';
  f.fire('input', { isComposing: false });
  assert.deepEqual(sent, codes('zz'));
  assert.equal(f.value, '');
});

test('the keyboard comes up only when asked, in the mode of the line, and goes with the line', () => {
  const { f, t } = typed();
  t.raise();
  assert.equal(f.ownerDocument.activeElement, null, 'no line: no keyboard');
  t.awaiting(Awaited.SkillLevel);
  assert.equal(f.ownerDocument.activeElement, null, 'a line alone raises nothing: only a tap does');
  assert.equal(f.attributes.inputmode, 'numeric');
  t.raise();
  assert.equal(f.ownerDocument.activeElement, f);
  t.awaiting(Awaited.EraseAnswer);
  assert.equal(f.ownerDocument.activeElement, f, 'from line to line the keyboard stays up');
  assert.equal(f.attributes.inputmode, 'text');
  t.awaiting(Awaited.Play);
  assert.equal(f.ownerDocument.activeElement, null, 'play takes it away');
});
