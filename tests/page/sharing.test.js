// A recording carried by a link, and why the page will not replay one.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const load = require('./load');
const sharing = load.module('sharing');
const { Refusal, RecordingByteLimit } = load.shared();

test('base64url carries every byte value, without padding or characters a URL changes', () => {
  const bytes = new Uint8Array(3 * 256 + 1).map((_, i) => (i * 7) % 256);
  const text = sharing.base64url(bytes);
  assert.match(text, /^[A-Za-z0-9_-]*$/);
  assert.deepEqual(sharing.fromBase64url(text), bytes);
  assert.equal(sharing.fromBase64url('abcde'), null, 'five characters are no whole bytes');
  assert.equal(sharing.fromBase64url('ab$d'), null);
  assert.equal(sharing.base64url(new Uint8Array(0)), '');
});

const recording = new TextEncoder().encode('VIRXANEL recording 1\nseed 1\nend\n');
const link = (bytes) => '#replay=' + sharing.base64url(new Uint8Array(bytes));

test('a link carries its recording, or tells why not by code', async () => {
  const cases = [
    { name: 'a recording', hash: link(zlib.gzipSync(recording)), bytes: recording },
    { name: 'characters no link has', hash: '#replay=abc$', refusal: Refusal.NotALink },
    { name: 'no gzip', hash: link(recording), refusal: Refusal.NotALink },
    { name: 'a gzip cut short', hash: link(zlib.gzipSync(recording).subarray(0, 12)), refusal: Refusal.NotALink },
    { name: 'longer than any link to a recording', hash: '#replay=' + 'A'.repeat(2 * 64 + 1), limit: 64,
      refusal: Refusal.TooLarge },
    // A small gzip of a large file: read no further than the limit.
    { name: 'a gzip of more than a recording holds', hash: link(zlib.gzipSync(new Uint8Array(4096))), limit: 1000,
      refusal: Refusal.TooLarge },
  ];
  for (const c of cases) {
    const carried = sharing.fromFragment(c.hash, c.limit || RecordingByteLimit, Refusal);
    if (c.bytes) {
      assert.deepEqual(await carried, c.bytes, c.name);
    } else {
      await assert.rejects(carried, (e) => e.refusal === c.refusal, c.name);
    }
  }
  assert.equal(sharing.fromFragment('', RecordingByteLimit, Refusal), null, 'no fragment carries nothing');
  assert.equal(sharing.fromFragment('#other', RecordingByteLimit, Refusal), null);
});

test('each refusal is told in words, the limit from what the program shares', () => {
  const limit = RecordingByteLimit;
  assert.equal(sharing.refusalText(Refusal.TooLarge, '', limit, Refusal), 'it is larger than 4 MiB, which no recording is');
  assert.equal(sharing.refusalText(Refusal.TooLarge, '', 2 * 1024 * 1024, Refusal), 'it is larger than 2 MiB, which no recording is');
  assert.equal(sharing.refusalText(Refusal.NotALink, '', limit, Refusal), 'it is not a link to a recorded game');
  assert.equal(sharing.refusalText(Refusal.Unreadable, '', limit, Refusal), 'the browser could not read it');
  assert.equal(sharing.refusalText(Refusal.NotARecording, 'line 2: no seed', limit, Refusal), 'line 2: no seed',
    "the program's own reason");
});

test('a saved file is named by the moment, to the second', () => {
  assert.equal(sharing.stamp(new Date(2024, 0, 5, 7, 8, 9)), '20240105-070809');
  assert.equal(sharing.stamp(new Date(1999, 11, 31, 23, 59, 59)), '19991231-235959');
});
