// The page's clock, and how a run's sleep wakes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const runs = require('./load').module('runs');

test('the clock stands still while anything holds it, and goes on from there', () => {
  let wall = 1000;
  const clock = runs.makeClock({ now: () => wall });
  assert.equal(clock.now(), 1000);
  clock.hold('hidden');
  wall = 1500;
  assert.equal(clock.now(), 1000, 'hidden: no time passes');
  clock.hold('scores');
  clock.release('hidden');
  wall = 1800;
  assert.equal(clock.now(), 1000, 'the table still covers the picture');
  assert.equal(clock.held(), true);
  clock.release('scores');
  assert.equal(clock.now(), 1000);
  wall = 1900;
  assert.equal(clock.now(), 1100, 'and then it goes on');
  clock.release('scores');
  assert.equal(clock.now(), 1100, 'a release with no hold changes nothing');
  clock.hold('hidden');
  clock.hold('hidden');
  wall = 2000;
  clock.release('hidden');
  wall = 2100;
  assert.equal(clock.now(), 1200, 'two holds for one reason are one');
});

test('a sleep wakes by a timer only when it is long enough', () => {
  const cases = [[-1, 'never'], [0, 'message'], [1.7, 'message'], [3.99, 'message'], [4, 'timer'], [500, 'timer']];
  for (const [ms, how] of cases) assert.equal(runs.wakeBy(ms), how, String(ms));
});
