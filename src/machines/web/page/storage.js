// The page's storage: the high-score file, one character per byte, in
// localStorage under "virxanel." and its name, and the switches the player
// set (Sound, Vibration), remembered by the browser. A browser that keeps
// nothing for the page, or has no room left, is told apart by the codes of
// vxShared.Storage, so that the program can say which.
var vxStorage = (function () {
  'use strict';

  var kPrefix = 'virxanel.';

  // Whether `error`, thrown by setItem, is the browser out of room for the
  // page (its name and code differ from browser to browser).
  function isFull(error) {
    return !!error && (error.name === 'QuotaExceededError' || error.name === 'NS_ERROR_DOM_QUOTA_REACHED' ||
      error.code === 22 || error.code === 1014);
  }

  // `store` gives the browser's localStorage (it may throw where the page
  // may keep nothing); `Storage` is vxShared.Storage.
  function make(store, Storage) {
    return {
      // The item's text, or Storage.Missing, or Storage.Denied.
      read: function (name) {
        try {
          var value = store().getItem(kPrefix + name);
          return value === null ? Storage.Missing : value;
        } catch (e) {
          return Storage.Denied;
        }
      },
      // Storage.Stored, or why not: Storage.Full, Storage.Denied.
      write: function (name, value) {
        try {
          store().setItem(kPrefix + name, value);
          return Storage.Stored;
        } catch (e) {
          return isFull(e) ? Storage.Full : Storage.Denied;
        }
      },
      // A switch the player set, on unless it was turned off.
      switchedOn: function (name) {
        try {
          return store().getItem(kPrefix + name) !== 'off';
        } catch (e) {
          return true;
        }
      },
      // Remembered where the browser allows; the switch holds for this page
      // either way.
      setSwitch: function (name, on) {
        try {
          store().setItem(kPrefix + name, on ? 'on' : 'off');
        } catch (e) {
          // not remembered
        }
      }
    };
  }

  return { make: make, isFull: isFull };
}());
if (typeof module === 'object' && module.exports) module.exports = vxStorage;
