// The picture's room, where the program's size puts it in CSS pixels and
// canvas rows, the rows copied, and the switch between the two shapes.
// (The sizes themselves are the program's: tests/machines/web.)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const layout = require('./load').module('layout');

test('the room is what the bands, the sides and the gaps leave', () => {
  const room = layout.roomFor({ width: 390, height: 763 },
    [{ width: 0, height: 52 }, { width: 0, height: 94 }, { width: 0, height: 112 }, { width: 0, height: 44 }],
    [], { rows: 30, columns: 0 });
  assert.deepEqual(room, { width: 390, height: 431 });
  const beside = layout.roomFor({ width: 750, height: 369 }, [{ width: 0, height: 132 }],
    [{ width: 152, height: 0 }, { width: 152, height: 0 }], { rows: 18, columns: 12 });
  assert.deepEqual(beside, { width: 434, height: 219 });
  assert.deepEqual(layout.roomFor({ width: 100, height: 100 }, [{ width: 0, height: 500 }], [], { rows: 0, columns: 0 }),
    { width: 100, height: 1 }, 'a room is never less than a pixel');
});

test('the program is asked in whole device pixels, and its size shown in CSS pixels', () => {
  // A stand-in for the program's rule that keeps what it was asked.
  const asked = [];
  const place = (width, height, shape, whole) => {
    asked.push([width, height, shape, whole]);
    return shape === '4:3' ? { width: 1076, height: 807 } : { width: 1204, height: 669 };
  };
  const cases = [
    { name: 'a phone at ratio 3 with square pixels: the canvas keeps its 400 rows',
      room: { width: 478.4, height: 223.1 }, ratio: 3, shape: '1:1', whole: false,
      ask: [1435, 669, '1:1', false], at: { width: 1204 / 3, height: 223, rows: 400 } },
    { name: 'at 4:3: a canvas row for each device row',
      room: { width: 478.4, height: 269 }, ratio: 3, shape: '4:3', whole: false,
      ask: [1435, 807, '4:3', false], at: { width: 1076 / 3, height: 269, rows: 807 } },
    { name: 'a room a rounding error short of a whole device pixel has it',
      room: { width: 700.4999999, height: 500 }, ratio: 2, shape: '1:1', whole: true,
      ask: [1401, 1000, '1:1', true], at: { width: 602, height: 334.5, rows: 400 } },
  ];
  for (const c of cases) {
    asked.length = 0;
    const at = layout.placement(c.room, c.ratio, c.shape, c.whole, place, 400);
    assert.deepEqual(asked, [c.ask], c.name);
    assert.deepEqual(at, c.at, c.name);
  }
  assert.equal(layout.placement({ width: 10, height: 10 }, 1, '1:1', true, () => null, 400), null,
    'no program to ask: nowhere yet');
});

test('each canvas row is a copy of the picture row named for it', () => {
  // Three picture rows of two pixels each, shown in seven rows.
  const frame = Uint8Array.from({ length: 3 * 8 }, (_, i) => 10 * Math.floor(i / 8) + (i % 8));
  const rows = Uint16Array.of(0, 0, 1, 1, 1, 2, 2);
  const target = new Uint8Array(rows.length * 8);
  layout.copyRows(target, frame, rows, 8);
  for (let row = 0; row < rows.length; row++) {
    assert.deepEqual([...target.subarray(row * 8, row * 8 + 8)], [...frame.subarray(rows[row] * 8, rows[row] * 8 + 8)],
      'row ' + row);
  }
});

// A switch button, as far as the shape's switch uses one.
function button() {
  const b = { textContent: '', attributes: {}, listeners: {} };
  b.setAttribute = (k, v) => { b.attributes[k] = v; };
  b.addEventListener = (type, f) => { b.listeners[type] = f; };
  b.click = () => b.listeners.click();
  return b;
}

function shapeSwitch(stored) {
  const shown = [];
  const kept = [];
  const b = button();
  const s = layout.makeShapeSwitch({ button: b, remembered: () => stored, remember: (name) => kept.push(name),
                                     setShape: (name) => shown.push(name) });
  return { s, b, shown, kept };
}

test('the shape starts as remembered, square pixels unless 4:3 was chosen', () => {
  const cases = [
    { name: 'nothing remembered', stored: -1, shape: '1:1', text: '4:3 off', checked: 'false' },
    { name: '4:3 remembered', stored: '4:3', shape: '4:3', text: '4:3 on', checked: 'true' },
    { name: 'square remembered', stored: '1:1', shape: '1:1', text: '4:3 off', checked: 'false' },
    { name: 'a value of no shape', stored: '16:9', shape: '1:1', text: '4:3 off', checked: 'false' },
  ];
  for (const c of cases) {
    const { s, b, shown, kept } = shapeSwitch(c.stored);
    assert.equal(s.shape(), c.shape, c.name);
    assert.deepEqual(shown, [c.shape], c.name + ': the picture is not shown in it');
    assert.equal(b.textContent, c.text, c.name);
    assert.equal(b.attributes['aria-checked'], c.checked, c.name);
    assert.deepEqual(kept, [], c.name + ': remembered before any tap');
  }
});

test('each tap turns the shape over, shows it and remembers it', () => {
  const { s, b, shown, kept } = shapeSwitch(-1);
  b.click();
  assert.equal(s.shape(), '4:3');
  assert.equal(b.textContent, '4:3 on');
  assert.equal(b.attributes['aria-checked'], 'true');
  b.click();
  assert.equal(b.textContent, '4:3 off');
  assert.deepEqual(shown, ['1:1', '4:3', '1:1']);
  assert.deepEqual(kept, ['4:3', '1:1']);
});
