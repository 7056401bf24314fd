// The speaker's queue kept topped up, and the phone's shakes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const load = require('./load');
const sound = load.module('sound');
const { Jolt } = load.shared();

test('the speaker renders whole quanta up to what it keeps ahead', () => {
  const cases = [
    { name: 'nothing queued: the whole lead', at: 1000, sent: 1000, want: 2048 },
    { name: 'played past all that was sent: nothing is queued', at: 5000, sent: 1000, want: 2048 },
    { name: 'half queued: the rest, in whole quanta', at: 1000, sent: 2000, want: 1024 },
    { name: 'less than a quantum missing: nothing yet', at: 1000, sent: 2968, want: 0 },
    { name: 'more than the lead queued', at: 0, sent: 4000, want: 0 },
  ];
  for (const c of cases) assert.equal(sound.framesDue(c.at, c.sent, 2048), c.want, c.name);
});

// A switch button, as far as the vibrator uses one.
function button() {
  const b = { hidden: false, textContent: '', attributes: {}, listeners: {} };
  b.setAttribute = (k, v) => { b.attributes[k] = v; };
  b.addEventListener = (type, f) => { b.listeners[type] = f; };
  b.click = () => b.listeners.click();
  return b;
}

function vibrator({ can = true, touch = true, on = true } = {}) {
  const shakes = [];
  const remembered = [];
  const nav = can ? { vibrate: (ms) => { shakes.push(ms); return true; } } : {};
  const b = button();
  const v = sound.makeVibrator({ nav, touch: () => touch, button: b, Jolt, switchedOn: () => on,
                                 setSwitch: (value) => remembered.push(value) });
  return { v, b, shakes, remembered };
}

test('a landing shakes the phone briefly, rows removed longer', () => {
  const { v, shakes } = vibrator();
  assert.equal(v.jolt(Jolt.Landing), true);
  assert.equal(v.jolt(Jolt.RowsRemoved), true);
  assert.equal(v.jolt(99), false, 'a jolt the page does not know');
  assert.equal(shakes.length, 2);
  assert.ok(shakes[0] > 0 && shakes[0] < shakes[1] && shakes[1] <= 100, JSON.stringify(shakes));
});

test('nothing shakes with the switch off, without a vibrator, or off a touch screen', () => {
  const off = vibrator({ on: false });
  assert.equal(off.v.jolt(Jolt.Landing), false);
  assert.equal(off.b.attributes['aria-checked'], 'false');
  const none = vibrator({ can: false });
  assert.equal(none.v.jolt(Jolt.Landing), false);
  assert.equal(none.b.hidden, true, 'no switch for what the browser cannot do');
  const desktop = vibrator({ touch: false });
  assert.equal(desktop.v.jolt(Jolt.Landing), false);
  for (const c of [off, none, desktop]) assert.deepEqual(c.shakes, []);
});

test('the switch turns it off and on, and is remembered each time', () => {
  const { v, b, shakes, remembered } = vibrator();
  b.click();
  assert.equal(v.jolt(Jolt.Landing), false);
  assert.equal(b.attributes['aria-checked'], 'false');
  b.click();
  assert.equal(v.jolt(Jolt.Landing), true);
  assert.deepEqual(remembered, [false, true]);
  assert.equal(shakes.length, 1);
});
