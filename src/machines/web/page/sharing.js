// Games shared: the recording of the run on view saved as a file, or
// copied as a link whose fragment carries it ("#replay=" and the base64url
// of its gzip); a recording opened from a file, dropped on the page or
// carried by a link, watched at a chosen speed; the picture saved as a PNG.
// A recording the page will not replay is told by its reason's code
// (vxShared.Refusal), never by matching a text.
var vxSharing = (function () {
  'use strict';

  function base64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The bytes of base64url text; null when it is not that.
  function fromBase64url(text) {
    var plain;
    try {
      plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    } catch (e) {
      return null;
    }
    var bytes = new Uint8Array(plain.length);
    for (var i = 0; i < plain.length; i++) bytes[i] = plain.charCodeAt(i);
    return bytes;
  }

  // An Error that tells why a recording is not replayed.
  function refused(code) {
    var error = new Error('refused');
    error.refusal = code;
    return error;
  }

  function gzip(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('gzip'));
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }

  // The file inside a gzip, read no further than `limit` bytes: past it,
  // refused as Refusal.TooLarge; not a gzip, as Refusal.NotALink.
  function gunzip(bytes, limit, Refusal) {
    var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip')).getReader();
    var parts = [];
    var total = 0;
    function next() {
      return reader.read().then(function (step) {
        if (step.done) {
          var out = new Uint8Array(total);
          var at = 0;
          parts.forEach(function (p) { out.set(p, at); at += p.length; });
          return out;
        }
        total += step.value.length;
        if (total > limit) {
          reader.cancel().catch(function () {});
          throw refused(Refusal.TooLarge);
        }
        parts.push(step.value);
        return next();
      });
    }
    return next().catch(function (e) {
      throw e && e.refusal ? e : refused(Refusal.NotALink);
    });
  }

  // The recording a page address carries: its bytes, or a refusal. A
  // fragment that is no "#replay=" link carries nothing (null).
  function fromFragment(hash, limit, Refusal) {
    if (hash.indexOf('#replay=') !== 0) return null;
    var match = /^#replay=([A-Za-z0-9_-]*)$/.exec(hash);
    if (!match) return Promise.reject(refused(Refusal.NotALink));
    // Four characters carry three bytes, and a gzip of a recording is
    // smaller than the recording.
    if (match[1].length > 2 * limit) return Promise.reject(refused(Refusal.TooLarge));
    var packed = fromBase64url(match[1]);
    if (!packed) return Promise.reject(refused(Refusal.NotALink));
    return gunzip(packed, limit, Refusal);
  }

  // Why a recording is not replayed, for the player: `code` a
  // vxShared.Refusal, `detail` the program's reason where it gave one.
  function refusalText(code, detail, limit, Refusal) {
    if (code === Refusal.TooLarge) {
      return 'it is larger than ' + limit / (1024 * 1024) + ' MiB, which no recording is';
    }
    if (code === Refusal.NotALink) return 'it is not a link to a recorded game';
    if (code === Refusal.Unreadable) return 'the browser could not read it';
    return detail || 'it is not a recording VIRXANEL can replay';
  }

  // A date as the name of a saved file: YYYYMMDD-HHMMSS.
  function stamp(date) {
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return '' + date.getFullYear() + two(date.getMonth() + 1) + two(date.getDate()) + '-' +
      two(date.getHours()) + two(date.getMinutes()) + two(date.getSeconds());
  }

  // `env`: doc, win, nav, loc, history; shared; picture(), a canvas of the
  // picture at its shape; tell(text); recording(), the bytes of the run on
  // view; startedAt(), when it began;
  // replay(bytes, name), watch a recording; cannotReplay(name, code,
  // detail); speed changed: setSpeed(speed).
  function start(env) {
    var doc = env.doc, Refusal = env.shared.Refusal, limit = env.shared.RecordingByteLimit;
    function $(id) { return doc.getElementById(id); }

    function download(blob, name) {
      var a = doc.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      doc.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
    }

    function linkTo(bytes) {
      return gzip(bytes).then(function (packed) {
        return env.loc.origin + env.loc.pathname + '#replay=' + base64url(packed);
      });
    }

    $('save-game').addEventListener('click', function () {
      download(new Blob([env.recording()], { type: 'application/octet-stream' }),
        'virxanel-' + stamp(env.startedAt()) + '.vxr');
    });
    $('save-picture').addEventListener('click', function () {
      env.picture().toBlob(function (blob) {
        if (blob) download(blob, 'virxanel-' + stamp(new Date()) + '.png');
      }, 'image/png');
    });
    $('copy-link').addEventListener('click', function () {
      linkTo(env.recording()).then(function (link) {
        var shown = $('link');
        shown.value = link;
        return env.nav.clipboard.writeText(link).then(function () {
          shown.hidden = true;
          env.tell('A link to this game is copied.');
        }, function () {
          // No clipboard for this page: the link is shown, selected, to copy.
          shown.hidden = false;
          shown.select();
        });
      });
    });

    function openFile(file) {
      if (!file) return;
      if (file.size > limit) {
        env.cannotReplay(file.name, Refusal.TooLarge, '');
        return;
      }
      file.arrayBuffer().then(function (buffer) {
        env.replay(new Uint8Array(buffer), file.name);
      }, function () {
        env.cannotReplay(file.name, Refusal.Unreadable, '');
      });
    }
    $('open-game').addEventListener('click', function () { $('open-file').click(); });
    $('open-file').addEventListener('change', function () {
      openFile(this.files[0]);
      this.value = '';
    });
    doc.addEventListener('dragover', function (event) { event.preventDefault(); });
    doc.addEventListener('drop', function (event) {
      event.preventDefault();
      openFile(event.dataTransfer && event.dataTransfer.files[0]);
    });

    function speed() { return Number($('speed').value) || 1; }
    $('speed').addEventListener('change', function () {
      this.blur();
      env.setSpeed(speed());
    });

    // The page's address: a #replay= link shows that game; any other starts
    // a game from the title (told why, when the link carries none).
    function fromAddress() {
      var carried = fromFragment(env.loc.hash, limit, Refusal);
      if (!carried) {
        env.play();
        return;
      }
      carried.then(function (bytes) {
        env.replay(bytes, 'the link');
      }, function (e) {
        env.cannotReplay('the link', e.refusal || Refusal.NotALink, '');
        env.play(true);
      });
    }
    env.win.addEventListener('hashchange', function () {
      if (env.loc.hash.indexOf('#replay=') === 0) fromAddress();
    });

    return {
      fromAddress: fromAddress,
      speed: speed,
      linkTo: linkTo,
      // The link field, shown when no clipboard took the link, goes with
      // what it was shown for.
      hideLink: function () { $('link').hidden = true; }
    };
  }

  return { base64url: base64url, fromBase64url: fromBase64url, gunzip: gunzip, fromFragment: fromFragment,
           refusalText: refusalText, stamp: stamp, start: start };
}());
if (typeof module === 'object' && module.exports) module.exports = vxSharing;
