// The picture's size: whole device pixels on a desktop, all the room on a
// touch screen, never larger than the room, never another shape.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const layout = require('./load').module('layout');

const square = layout.shapes.square;

test('the picture keeps the 720x400 shape in any room', () => {
  for (const room of [{ width: 390, height: 844 }, { width: 844, height: 390 }, { width: 1, height: 1 },
                      { width: 5000, height: 100 }]) {
    const size = layout.pictureSize(room, square, 720, 0);
    assert.ok(Math.abs(size.width / size.height - 1.8) < 1e-9, JSON.stringify(size));
    assert.ok(size.width <= room.width + 1e-9 && size.height <= room.height + 1e-9,
      'larger than its room: ' + JSON.stringify([room, size]));
  }
});

test('a touch screen gives the picture the whole room, to the fraction of a pixel', () => {
  const cases = [
    { name: 'upright, as wide as the phone', room: { width: 390, height: 431 }, width: 390 },
    { name: 'on its side, as high as the room', room: { width: 500, height: 223 }, width: 401.4 },
    { name: 'a small phone upright', room: { width: 360, height: 250 }, width: 360 },
  ];
  for (const c of cases) {
    assert.ok(Math.abs(layout.pictureSize(c.room, square, 720, 0).width - c.width) < 1e-6, c.name);
  }
});

test('a desktop scales by whole device pixels, and down only where not even one fits', () => {
  const cases = [
    { name: 'room for 1.7 pixels at ratio 1: one', room: { width: 1224, height: 900 }, ratio: 1, width: 720 },
    { name: 'room for 2.4 at ratio 1: two', room: { width: 1728, height: 1000 }, ratio: 1, width: 1440 },
    { name: 'ratio 2: each device pixel counts', room: { width: 1100, height: 700 }, ratio: 2, width: 1080 },
    { name: 'ratio 1.5: three device pixels over two', room: { width: 1000, height: 700 }, ratio: 1.5, width: 960 },
    { name: 'a tab too small for one: scaled down to fit', room: { width: 500, height: 300 }, ratio: 1, width: 500 },
    { name: 'exactly one fits', room: { width: 720, height: 400 }, ratio: 1, width: 720 },
  ];
  for (const c of cases) {
    const size = layout.pictureSize(c.room, square, 720, c.ratio);
    assert.ok(Math.abs(size.width - c.width) < 1e-6, c.name + ': ' + size.width);
  }
});

test('another shape is only another ratio', () => {
  const size = layout.pictureSize({ width: 800, height: 600 }, 4 / 3, 720, 0);
  assert.deepEqual([Math.round(size.width), Math.round(size.height)], [800, 600]);
});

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
