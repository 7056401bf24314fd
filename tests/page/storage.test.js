// The page's storage: what it found and why it kept nothing, by code.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const load = require('./load');
const storage = load.module('storage');
const { Storage } = load.shared();

// A localStorage that holds `items` and throws `error` at setItem (or at
// every call with `denied`).
function store(items, error, denied) {
  return () => {
    if (denied) throw Object.assign(new Error('denied'), { name: 'SecurityError', code: 18 });
    return {
      getItem: (k) => (Object.prototype.hasOwnProperty.call(items, k) ? items[k] : null),
      setItem: (k, v) => {
        if (error) throw error;
        items[k] = String(v);
      },
    };
  };
}

test('reads an item, tells one missing, and tells a browser that keeps nothing for the page', () => {
  const items = { 'virxanel.HIGHSCOR': '10,"A"\r\n' };
  const kept = storage.make(store(items), Storage);
  assert.equal(kept.read('HIGHSCOR'), '10,"A"\r\n');
  assert.equal(kept.read('other'), Storage.Missing);
  assert.equal(storage.make(store({}, null, true), Storage).read('HIGHSCOR'), Storage.Denied);
});

test('a write refused is told as the storage full or denied, whatever the browser calls it', () => {
  const cases = [
    { name: 'stored', error: null, want: Storage.Stored },
    { name: 'Chrome and Safari full', error: Object.assign(new Error('q'), { name: 'QuotaExceededError', code: 22 }),
      want: Storage.Full },
    { name: 'Firefox full', error: Object.assign(new Error('q'), { name: 'NS_ERROR_DOM_QUOTA_REACHED', code: 1014 }),
      want: Storage.Full },
    { name: 'an old browser full', error: Object.assign(new Error('q'), { name: 'Error', code: 22 }), want: Storage.Full },
    { name: 'denied', error: Object.assign(new Error('s'), { name: 'SecurityError', code: 18 }), want: Storage.Denied },
  ];
  for (const c of cases) {
    const items = {};
    assert.equal(storage.make(store(items, c.error), Storage).write('HIGHSCOR', 'x'), c.want, c.name);
    assert.equal(items['virxanel.HIGHSCOR'], c.error ? undefined : 'x', c.name);
  }
  assert.equal(storage.make(store({}, null, true), Storage).write('HIGHSCOR', 'x'), Storage.Denied);
});

test('a switch is on until turned off, and stays on where nothing can be remembered', () => {
  const items = {};
  const kept = storage.make(store(items), Storage);
  assert.equal(kept.switchedOn('sound'), true);
  kept.setSwitch('sound', false);
  assert.equal(items['virxanel.sound'], 'off');
  assert.equal(kept.switchedOn('sound'), false);
  assert.equal(kept.switchedOn('vibration'), true, 'each switch is its own');
  kept.setSwitch('sound', true);
  assert.equal(kept.switchedOn('sound'), true);
  const forgetful = storage.make(store({}, null, true), Storage);
  assert.doesNotThrow(() => forgetful.setSwitch('sound', false));
  assert.equal(forgetful.switchedOn('sound'), true);
});
