// Loads the page's modules as the browser runs them, one at a time: each
// from src/machines/web/page/ (or VX_PAGE_SOURCES), and what the program
// and the page share from the file the build writes (VX_PAGE_SHARED).
'use strict';
const path = require('node:path');

const sources = process.env.VX_PAGE_SOURCES || path.join(__dirname, '..', '..', 'src', 'machines', 'web', 'page');

module.exports = {
  module: (name) => require(path.join(sources, name + '.js')),
  shared: () => {
    if (!process.env.VX_PAGE_SHARED) throw new Error('VX_PAGE_SHARED names no shared.js (the build writes it)');
    return require(process.env.VX_PAGE_SHARED);
  },
  sources,
};
