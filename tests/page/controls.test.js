// The page's controls: the codes it hands the program, the keys it offers
// for each wait of the game, and the two taps of Give up.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const load = require('./load');
const controls = load.module('controls');
const { Awaited, PageKey } = load.shared();

function key(name, more = {}) {
  return { key: name, getModifierState: (m) => m === 'AltGraph' && !!more.altGraph, ...more };
}

test('a keyboard key is a code of the program, or nothing for keys the game does not read', () => {
  const cases = [
    [key('ArrowLeft'), PageKey.Left], [key('ArrowRight'), PageKey.Right], [key('ArrowUp'), PageKey.Up],
    [key('ArrowDown'), PageKey.Down], [key('Enter'), PageKey.Enter], [key('Escape'), PageKey.Escape],
    [key('Backspace'), PageKey.Backspace], [key(' '), 32], [key('n'), 110], [key('Y'), 89], [key('7'), 55],
    [key('é'), 0xe9], [key('😀'), 0x1f600],
    // Shortcuts keep their browser meaning; AltGr types.
    [key('a', { ctrlKey: true }), null], [key('a', { metaKey: true }), null], [key('a', { altKey: true }), null],
    [key('@', { ctrlKey: true, altKey: true, altGraph: true }), 64],
    // Keys with names of their own that the game does not read, and a
    // keyboard composing a word.
    [key('Shift'), null], [key('F5'), null], [key('Tab'), null], [key('Unidentified'), null],
    [key('a', { isComposing: true }), null],
  ];
  for (const [event, code] of cases) assert.equal(controls.keyCode(event, PageKey), code, JSON.stringify(event));
});

test('a button names its key: a key of the program, or the character it types', () => {
  assert.equal(controls.buttonCode('Left', PageKey), PageKey.Left);
  assert.equal(controls.buttonCode('Space', PageKey), 32);
  assert.equal(controls.buttonCode('Backspace', PageKey), PageKey.Backspace);
  assert.equal(controls.buttonCode('7', PageKey), 55);
  assert.equal(controls.buttonCode('Y', PageKey), 89);
  assert.equal(controls.buttonCode('Nothing', PageKey), null);
});

test('the keys on offer follow what the game waits for, and the end of the run', () => {
  const groups = ['digits', 'yes-no', 'erase', 'keyboard', 'play', 'share', 'speed'];
  const offer = (state) => groups.filter((g) => controls.offered({ touch: true, ...state }, Awaited)[g]);
  const cases = [
    { state: { awaited: Awaited.Nothing }, want: [] },
    { state: { awaited: Awaited.Play }, want: [] },
    { state: { awaited: Awaited.AnyKey }, want: ['digits'] },  // the instructions: a digit is the skill level's first
    { state: { awaited: Awaited.SkillLevel }, want: ['digits', 'erase', 'keyboard'] },
    { state: { awaited: Awaited.JunkRows }, want: ['digits', 'erase', 'keyboard'] },
    { state: { awaited: Awaited.EraseAnswer }, want: ['yes-no', 'erase', 'keyboard'] },
    { state: { awaited: Awaited.Name }, want: ['keyboard'] },
    { state: { awaited: Awaited.YesNo }, want: ['yes-no', 'share'] },
    // Once the program has ended, its own Play rather than the game's Y and N.
    { state: { awaited: Awaited.YesNo, ended: true }, want: ['play', 'share'] },
    { state: { awaited: Awaited.Play, replaying: true }, want: ['play', 'share', 'speed'] },
    // A keyboard has the keys itself: a desktop is offered only the page's own.
    { state: { awaited: Awaited.SkillLevel, touch: false }, want: [] },
    { state: { awaited: Awaited.YesNo, touch: false }, want: ['share'] },
    { state: { awaited: Awaited.Play, ended: true, touch: false }, want: ['play', 'share'] },
  ];
  for (const c of cases) assert.deepEqual(offer(c.state), c.want, JSON.stringify(c.state));
});

test('a tap on the picture is a key only where any key goes on, one that types nothing into a line', () => {
  for (const name of Object.keys(Awaited)) {
    const code = controls.tapKey(Awaited[name], Awaited, PageKey);
    assert.equal(code, name === 'AnyKey' ? PageKey.Down : null, name);
  }
});

// Timers that run when told.
function timers() {
  const due = new Map();
  let next = 1;
  return {
    setTimeout: (f, ms) => { due.set(next, f); return next++; },
    clearTimeout: (id) => { due.delete(id); },
    runAll: () => { for (const [id, f] of [...due]) { due.delete(id); f(); } },
    pending: () => due.size,
  };
}

test('Give up takes a second tap within its time; alone, the first is forgotten', () => {
  const clock = timers();
  const told = [];
  const giveUp = controls.twice(3000, clock, (armed) => told.push(armed));
  assert.equal(giveUp.press(), false, 'the first tap arms it');
  assert.equal(giveUp.armed(), true);
  assert.equal(giveUp.press(), true, 'the second goes through');
  assert.equal(clock.pending(), 0, 'and its timer goes');
  assert.equal(giveUp.press(), false, 'after going through it starts again');
  clock.runAll();
  assert.equal(giveUp.armed(), false, 'its time ran out');
  assert.equal(giveUp.press(), false, 'so the next tap is a first again');
  giveUp.disarm();
  assert.equal(giveUp.press(), false, 'disarmed (play ended), a tap is a first');
  assert.deepEqual(told, [true, false, true, false, true, false, true]);
});

test('a gamepad state is its buttons of the standard mapping, a bit each, and its left stick', () => {
  const pad = (pressed, axes) => ({ buttons: Array.from({ length: 20 }, (_, i) => ({ pressed: pressed.includes(i) })),
                                    axes });
  assert.deepEqual(controls.padState(pad([0, 14], [-0.7, 0.2])), { pressed: 1 | (1 << 14), x: -0.7 });
  assert.deepEqual(controls.padState(pad([16, 17, 19], [])), { pressed: 1 << 16, x: 0 },
    'buttons past the mapping are left out, and a pad without a stick is at rest');
  assert.deepEqual(controls.padState({ buttons: [null, { pressed: true }], axes: [1] }), { pressed: 2, x: 1 });
});
