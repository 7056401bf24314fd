// What the program and the page share is written from the one header, and
// the build stops at a line of it that the page could not take.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const load = require('./load');

const script = path.join(load.sources, '..', 'page_script.cmake');

// Runs the build's script on `header`: its status, and what it wrote.
function write(header) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vx-shared-'));
  try {
    fs.writeFileSync(path.join(folder, 'values.h'), header);
    const out = path.join(folder, 'shared.js');
    const run = spawnSync('cmake', ['-DHEADER=' + path.join(folder, 'values.h'), '-DSHARED=' + out, '-P', script],
      { encoding: 'utf8' });
    return { status: run.status, stderr: run.stderr, values: fs.existsSync(out) ? require(out) : null };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

test('constants and enums are written by name, their values worked out', () => {
  const got = write([
    '#pragma once', '// a comment', 'namespace vx {', '',
    'inline constexpr int kLimit = 4 * 1024 * 1024;',
    'enum class Things : int {', '  kNone = 0,  // nothing', '  kMinus = -75,', '  // between', '  kLast = 7,', '};',
    '}  // namespace vx', '',
  ].join('\n'));
  assert.equal(got.status, 0, got.stderr);
  assert.deepEqual(got.values, { Limit: 4194304, Things: { None: 0, Minus: -75, Last: 7 } });
});

test('a line in any other form stops the build, naming it', () => {
  const cases = [
    'inline constexpr std::size_t kLimit = 4;',
    'enum class Things : int {\n  kA = 1,\n  kB,\n};',
    'enum class Things : int {\n  kA = 1,\n',
    'constexpr int kHidden = 2;',
    'enum class Things : int {\n  kA = kB,\n};',
  ];
  for (const header of cases) {
    const got = write('namespace vx {\n' + header + '\n}  // namespace vx\n');
    assert.notEqual(got.status, 0, header);
    assert.match(got.stderr, /shared_values|not a form|not a value|not closed|values\.h/, header);
  }
});

test('the page is handed every value the program shares', () => {
  const shared = load.shared();
  const header = fs.readFileSync(path.join(load.sources, '..', '..', '..', 'console', 'shared_values.h'), 'utf8');
  const names = [...header.matchAll(/^\s*(?:inline constexpr int |enum class )?k?([A-Za-z0-9]+)(?: : int {| = )/gm)]
    .map((m) => m[1]);
  const written = [];
  for (const [name, value] of Object.entries(shared)) {
    written.push(name);
    if (typeof value === 'object') written.push(...Object.keys(value));
  }
  assert.deepEqual(written.sort(), names.sort());
});
