// The page: the canvas and its layout (layout.js), the player's controls
// (controls.js, typing.js), the sound and the vibration (sound.js), the
// storage (storage.js), the runs of the program (runs.js) and sharing them
// (sharing.js), put together here. Every game is recorded as it is played,
// in the format of --record, and can be saved, shared as a link, or opened
// again here or by the native program. vxPage is what the page's tests and
// benchmark look at.
var vxPage = (function () {
  'use strict';
  var shared = vxShared, Awaited = shared.Awaited;
  // firstFrameMs: when the first picture that is not all black was shown,
  // in ms since the page began to load.
  var page = { frames: 0, runs: 0, ended: false, replaying: false, firstFrameMs: -1, awaited: Awaited.Nothing,
               onPresent: null };

  function $(id) { return document.getElementById(id); }
  var message = $('message');
  var touchQuery = window.matchMedia('(pointer: coarse) and (hover: none)');
  function touchScreen() { return touchQuery.matches; }
  // The program places the picture (vx_picture_size, vx_picture_rows);
  // any run's program can, and none is asked before the first is there.
  // Its functions are called directly, never through ccall, which hands
  // back a promise while the program sleeps.
  var layout = vxLayout.start(document, window, touchQuery, {
    place: function (width, height, shape, whole) {
      var m = runs && runs.program();
      if (!m) return null;
      var name = m['_malloc'](shape.length + 1);
      for (var i = 0; i < shape.length; i++) m['HEAPU8'][name + i] = shape.charCodeAt(i) & 255;
      m['HEAPU8'][name + shape.length] = 0;
      var at = m['_vx_picture_size'](width, height, name, whole ? 1 : 0);
      m['_free'](name);
      return at ? { width: m['HEAP32'][at >> 2], height: m['HEAP32'][(at >> 2) + 1] } : null;
    },
    rows: function (count) {
      var m = runs && runs.program();
      var at = m ? m['_vx_picture_rows'](count) : 0;
      return at ? m['HEAPU16'].slice(at >> 1, (at >> 1) + count) : null;
    }
  });

  // A message for the player beside the picture; its room is the same
  // whatever it says.
  function tell(text) {
    message.textContent = text;
    document.body.classList.toggle('telling', text !== '');
    if (text !== '' && sharing) sharing.hideLink();
  }

  // --- the clock: it stands still while the game cannot be seen ---

  var clock = vxRuns.makeClock(performance);
  function hide(why) {
    clock.hold(why);
    speaker.pause();
  }
  function unhide(why) {
    clock.release(why);
    if (!clock.held()) speaker.resume();
  }
  if (document.hidden) clock.hold('hidden');
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) hide('hidden');
    else unhide('hidden');
  });

  // --- storage, sound, vibration ---

  var storage = vxStorage.make(function () { return window.localStorage; }, shared.Storage);
  var speaker = vxSound.makeSpeaker({
    win: window, doc: document, button: $('sound'),
    program: function () { return runs.program(); },
    switchedOn: function () { return storage.switchedOn('sound'); },
    setSwitch: function (on) { storage.setSwitch('sound', on); }
  });
  // The picture's shape, remembered as the sound is.
  var shapeSwitch = vxLayout.makeShapeSwitch({
    button: $('aspect'), setShape: layout.setShape,
    remembered: function () { return storage.read('aspect'); },
    remember: function (name) { storage.write('aspect', name); }
  });
  var vibrator = vxSound.makeVibrator({
    nav: navigator, touch: touchScreen, button: $('vibration'), Jolt: shared.Jolt,
    switchedOn: function () { return storage.switchedOn('vibration'); },
    setSwitch: function (on) { storage.setSwitch('vibration', on); }
  });

  // --- the runs ---

  // "?seed=N" in the address replays a run: the same seed, the same pieces.
  var seedParam = /^[0-9]{1,15}$/.exec(new URLSearchParams(window.location.search).get('seed') || '');

  function present(rgba) {
    layout.draw(rgba);
    page.frames++;
    if (page.firstFrameMs < 0 && !allBlack(rgba)) page.firstFrameMs = performance.now();
    if (page.onPresent) page.onPresent();
  }

  function allBlack(rgba) {
    for (var i = 0; i < rgba.length; i += 4) {
      if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return false;
    }
    return true;
  }

  // What the game waits for decides the keys on offer and the phone's
  // keyboard; so does the end of the run.
  function offer() {
    controls.show(page.awaited, page.ended, page.replaying);
    typing.awaiting(page.ended || page.replaying ? Awaited.Nothing : page.awaited);
  }

  var runs = vxRuns.start({
    win: window, clock: clock, seed: seedParam ? Number(seedParam[0]) : null,
    present: present,
    awaiting: function (what) {
      page.awaited = what;
      offer();
    },
    jolt: function (what) { vibrator.jolt(what); },
    audioRate: function () { return speaker.rate(); },
    pumpAudio: function () { speaker.pump(); },
    storage: { read: storage.read, write: storage.write, denied: shared.Storage.Denied },
    refusedSave: function (reason) { tell('VIRXANEL could not save the high scores: ' + reason + '.'); },
    began: function (run) {
      layout.fit();
      page.runs++;
      page.ended = false;
      page.replaying = !!run.replay;
      page.awaited = Awaited.Nothing;
      document.body.classList.toggle('replaying', page.replaying);
      if (run.replay) {
        tell('A recorded game: ' + run.replay.name + '. ' +
          (touchScreen() ? 'Tap the picture or Play' : 'A key or a tap on the picture') +
          ' to play a game of your own.');
      } else if (!keepMessage) {
        tell('');
      }
      keepMessage = false;
      offer();
      if (speaker.rate()) run.module['_vx_audio_start'](speaker.rate());
    },
    ended: function (run) {
      page.ended = true;
      offer();
      var again = touchScreen() ? 'Tap Play to play again.' : 'Press a key or click to play again.';
      if (run.replay) {
        tell('The recorded game has ended. ' + (touchScreen() ? 'Tap Play to play a game of your own.'
          : 'Press a key or click to play a game of your own.'));
      } else {
        tell((run.problem ? 'VIRXANEL ' + run.problem + '. ' : '') + 'The game has ended. ' + again);
      }
    },
    failed: tell,
    cannotOpen: function (run, refusal, detail) {
      cannotReplay(run.replay.name, refusal, detail);
      if (!runs.current()) play(true);
    }
  });
  var keepMessage = false;

  function cannotReplay(name, refusal, detail) {
    tell('VIRXANEL cannot replay ' + name + ': ' +
      vxSharing.refusalText(refusal, detail, shared.RecordingByteLimit, shared.Refusal) + '.');
  }

  // A game from the title; `keep`: the message on view stays (why a link
  // was not replayed).
  function play(keep) {
    if (runs.startingGame()) return;
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    keepMessage = keep === true;
    runs.begin(null, 1);
  }

  // The run on view is a game that takes the player's presses.
  function live() {
    var run = runs.current();
    return !!run && !page.ended && !page.replaying && !!run.module;
  }

  // What the player does reaches the game of the run on view, which wakes
  // to look at it.
  function toGame(call) {
    return function () {
      speaker.start();
      var run = runs.current();
      if (!run || !run.module) return 0;
      var given = run.module[call].apply(null, arguments);
      run.nudge();
      return given;
    };
  }
  var input = {
    key: toGame('_vx_key'),
    button: toGame('_vx_button'),
    pad: toGame('_vx_pad'),
    padGone: toGame('_vx_pad_gone')
  };

  var typing = vxTyping.start($('typing'), function (code) { if (live()) input.key(code); },
    Awaited, shared.PageKey);
  var controls = vxControls.start({
    doc: document, win: window, nav: navigator, shared: shared, touch: touchScreen, input: input, live: live,
    typing: typing, covered: function () { return scoresView.open; },
    play: function () {
      speaker.start();
      play();
    }
  });

  var sharing = vxSharing.start({
    doc: document, win: window, nav: navigator, loc: location, shared: shared, picture: layout.picture, tell: tell,
    recording: recording,
    startedAt: function () { return runs.current() ? runs.current().startedAt : new Date(); },
    replay: function (bytes, name) { runs.begin({ bytes: bytes, name: name }, sharing.speed()); },
    cannotReplay: cannotReplay,
    play: play,
    setSpeed: function (speed) {
      var run = runs.current();
      if (run && run.module && page.replaying && !page.ended && run.module['_vx_set_speed'](speed)) run.wake();
    }
  });

  // The bytes of the recording of the run on view: the game as recorded so
  // far, or the recording it replays.
  function recording() {
    var m = runs.program();
    if (!m) return new Uint8Array(0);
    var sizeAt = m['_malloc'](4);
    var at = m['_vx_recording'](sizeAt);
    var size = m['HEAP32'][sizeAt >> 2];
    m['_free'](sizeAt);
    return m['HEAPU8'].slice(at, at + size);
  }

  // --- the high-score table, at any time: while it covers the picture the
  // game's clock stands still ---

  var scoresView = $('scores-view');
  $('show-scores').addEventListener('click', function () {
    var m = runs.program();
    var list = $('scores-list');
    list.textContent = '';
    var stored = storage.read('HIGHSCOR');
    var bytes = typeof stored === 'string' ? stored : '';
    var text = '';
    if (m) {
      var at = m['_malloc'](Math.max(1, bytes.length));
      for (var i = 0; i < bytes.length; i++) m['HEAPU8'][at + i] = bytes.charCodeAt(i) & 255;
      text = m['UTF8ToString'](m['_vx_high_scores'](at, bytes.length));
      m['_free'](at);
    }
    text.split('\n').filter(function (line) { return line !== ''; }).forEach(function (line) {
      var item = document.createElement('li');
      var score = document.createElement('span');
      var tab = line.indexOf('\t');
      score.textContent = line.slice(0, tab);
      item.appendChild(score);
      item.appendChild(document.createTextNode(line.slice(tab + 1)));
      list.appendChild(item);
    });
    hide('scores');
    scoresView.showModal();
  });
  $('close-scores').addEventListener('click', function () { scoresView.close(); });
  scoresView.addEventListener('close', function () { unhide('scores'); });

  // A button clicked with the mouse gives the focus back, so that the keys
  // go on reaching the game.
  Array.prototype.forEach.call(document.querySelectorAll('#tools button, #keypad button'), function (button) {
    button.addEventListener('click', function () { button.blur(); });
  });

  // Installed, the page plays offline: its service worker keeps its files.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    });
  }

  // The screen on view as 25 lines of text (CP437 codes as characters);
  // `seen`: as a player sees it, a character in its background's colour a
  // space.
  page.shownText = function (seen) {
    var m = runs.program();
    var at = m ? m['_vx_shown_text'](seen ? 1 : 0) : 0;
    if (!at) return [];
    var lines = [];
    for (var row = 0; row < 25; row++) {
      lines.push(String.fromCharCode.apply(null, m['HEAPU8'].subarray(at + row * 80, at + row * 80 + 80)));
    }
    return lines;
  };
  page.recordingText = function () { return new TextDecoder('latin1').decode(recording()); };
  page.linkTo = function () { return sharing.linkTo(recording()); };
  page.readingPads = function () { return controls.readingPads(); };
  page.audioRate = function () { return speaker.rate(); };
  page.audioState = function () { return speaker.state(); };
  Object.defineProperty(page, 'samplesSent', { get: function () { return speaker.samplesSent; } });
  page.play = play;
  page.shape = function () { return shapeSwitch.shape(); };

  layout.fit();
  offer();
  sharing.fromAddress();
  return page;
})();
window['vxPage'] = vxPage;
