// The page: the canvas, the keys (the keyboard, the touch controls, the
// device's own keyboard through a hidden text field, gamepads), the sound,
// the high-score storage, and the runs of the program. Each run (a game from
// the title, or a recorded game replayed) is a fresh instance of the
// program, createVirxanel() above, made with a run object that its machine
// (web_machine.cpp) calls as Module['vx']; a run that is left (for a replay,
// or a replay stopped for a game) is simply dropped. Every game is recorded
// as it is played, in the format of --record, and can be saved, shared as a
// link, or opened again here or by the native program.

var vxPage = (function () {
  'use strict';
  // firstFrameMs: when the first picture that is not all black was shown,
  // in ms since the page began to load.
  var page = { frames: 0, runs: 0, ended: false, replaying: false, firstFrameMs: -1, asking: 0, onPresent: null };

  var kMaxRecordingBytes = 4 * 1024 * 1024;  // as the native reader takes
  var ASKING_LINE = 1, ASKING_NAME = 2, ASKING_YES_NO = 3, ASKING_ANY_KEY = 4;

  function $(id) { return document.getElementById(id); }
  var canvas = $('screen');
  var draw = canvas.getContext('2d');
  var image = draw.createImageData(canvas.width, canvas.height);
  var message = $('message');
  var typing = $('typing');
  var touchQuery = window.matchMedia('(pointer: coarse) and (hover: none)');
  function touchScreen() { return touchQuery.matches; }

  function tell(text) {
    message.textContent = text;
    document.body.classList.toggle('telling', text !== '');
    fit();
  }

  // --- the picture: on a desktop, 720x400 scaled by a whole number of
  // device pixels, or scaled down where not even one fits; on a touch
  // screen, the whole room left for it. Never blurred, never cut. ---

  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var landscape = window.innerWidth > window.innerHeight;
    var move = $('move'), act = $('act');
    // Beside it: the two pads, their outer margins and the gaps between.
    var beside = touchScreen() && landscape ? move.offsetWidth + act.offsetWidth + 32 : 0;
    var beneath = touchScreen() && !landscape ? Math.max(move.offsetHeight, act.offsetHeight) + 8 : 0;
    var others = $('keypad').offsetHeight + $('bar').offsetHeight + 16;
    var roomW = Math.max(1, window.innerWidth - beside);
    var roomH = Math.max(1, window.innerHeight - beneath - others);
    var cssScale = Math.min(roomW / canvas.width, roomH / canvas.height);
    if (!touchScreen()) {
      var whole = Math.floor(cssScale * ratio);
      if (whole >= 1) cssScale = whole / ratio;
    }
    canvas.style.width = (canvas.width * cssScale) + 'px';
    canvas.style.height = (canvas.height * cssScale) + 'px';
  }
  window.addEventListener('resize', fit);
  if (touchQuery.addEventListener) touchQuery.addEventListener('change', fit);

  // The screen on view as 25 lines of text (CP437 codes as characters);
  // `seen`: as a player sees it, a character in its background's colour a
  // space.
  page.shownText = function (seen) {
    var m = current && current.module;
    var at = m ? m['_vx_shown_text'](seen ? 1 : 0) : 0;
    if (!at) return [];
    var lines = [];
    for (var row = 0; row < 25; row++) {
      lines.push(String.fromCharCode.apply(null, m['HEAPU8'].subarray(at + row * 80, at + row * 80 + 80)));
    }
    return lines;
  };

  function present(rgba, asking) {
    image.data.set(rgba);
    draw.putImageData(image, 0, 0);
    page.frames++;
    if (page.firstFrameMs < 0 && !allBlack(rgba)) page.firstFrameMs = performance.now();
    if (asking !== page.asking) ask(asking);
    if (page.onPresent) page.onPresent();
  }

  function allBlack(rgba) {
    for (var i = 0; i < rgba.length; i += 4) {
      if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return false;
    }
    return true;
  }

  // What the game waits for decides the touch keys on offer: digits and Y/N
  // while it reads an option (and on the instructions page, whose key is the
  // first of the skill level), Y/N at the play-again question; and the
  // device's keyboard comes up while it reads a line.
  function ask(asking) {
    page.asking = asking;
    var reading = asking === ASKING_LINE || asking === ASKING_NAME;
    // Between two questions the game shows no cursor for a moment: the keys
    // and the device's keyboard stay a little longer rather than flicker.
    if (asking === 0 && wasReading) {
      if (!letGo) letGo = setTimeout(function () { letGo = 0; offer(page.asking); }, kLetGoMs);
      return;
    }
    offer(asking);
    wasReading = reading;
  }
  var kLetGoMs = 300;
  var letGo = 0;
  var wasReading = false;

  function offer(asking) {
    if (letGo) clearTimeout(letGo);
    letGo = 0;
    wasReading = asking === ASKING_LINE || asking === ASKING_NAME;
    var body = document.body.classList;
    body.toggle('asking-line', asking === ASKING_LINE || asking === ASKING_ANY_KEY);
    body.toggle('asking-yesno', asking === ASKING_YES_NO);
    showTools();
    fit();
    if (!touchScreen()) return;
    if (wasReading) {
      if (document.activeElement !== typing) typing.focus({ preventScroll: true });
    } else if (document.activeElement === typing) {
      typing.blur();
    }
  }

  // --- the clock: it stands still while the tab is hidden, as the game
  // cannot be seen then ---

  var hiddenAt = document.hidden ? performance.now() : -1;
  var hiddenTotal = 0;
  function now() {
    return (hiddenAt >= 0 ? hiddenAt : performance.now()) - hiddenTotal;
  }
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      if (hiddenAt < 0) hiddenAt = performance.now();
      if (audio && audio.ctx) audio.ctx.suspend().catch(function () {});
    } else {
      if (hiddenAt >= 0) hiddenTotal += performance.now() - hiddenAt;
      hiddenAt = -1;
      if (audio && audio.ctx && !audio.resting) audio.ctx.resume().catch(function () {});
    }
  });

  // "?seed=N" in the address replays a run: the same seed, the same pieces.
  var seedParam = /^[0-9]{1,15}$/.exec(new URLSearchParams(window.location.search).get('seed') || '');

  function seedWord() {
    if (window.crypto && crypto.getRandomValues) return crypto.getRandomValues(new Uint32Array(1))[0];
    return (Date.now() * 1000 + performance.now() * 1000) % 4294967296;
  }

  // --- keys: as the game reads them ---

  // Keys typed and not yet taken by the game: at most as many as the game's
  // own queue holds; more are dropped, as a keyboard buffer drops them.
  var keys = [];
  var kMaxKeys = 15;
  var scanCodes = { ArrowUp: 72, ArrowLeft: 75, ArrowRight: 77, ArrowDown: 80 };
  var controlCodes = { Escape: 27, Enter: 13, Backspace: 8 };

  // A key's code for the game: -(scan code) for a cursor key, 8/13/27 for
  // Backspace, Enter and Escape, the code point of a typed character; null
  // for a key the game does not read (those keep their browser meaning).
  function keyCode(event) {
    if (event.isComposing || event.metaKey) return null;
    if ((event.ctrlKey || event.altKey) && !event.getModifierState('AltGraph')) return null;
    var name = event.key;
    if (Object.prototype.hasOwnProperty.call(scanCodes, name)) return -scanCodes[name];
    if (Object.prototype.hasOwnProperty.call(controlCodes, name)) return controlCodes[name];
    var chars = Array.from(name);
    if (chars.length === 1) return chars[0].codePointAt(0);
    return null;
  }

  // Every way of typing ends here: a key for the game in play; after the
  // end, or during a replay, a key starts a game of the player's own.
  function send(code) {
    startAudio();
    if (page.ended || page.replaying) {
      play();
      return;
    }
    if (keys.length < kMaxKeys) keys.push(code);
    if (current) current.keyCame();
  }

  document.addEventListener('keydown', function (event) {
    if (event.target && event.target.tagName === 'SELECT') return;
    var code = keyCode(event);
    if (code === null) return;
    event.preventDefault();
    if (event.repeat && (page.ended || page.replaying)) return;
    send(code);
  });

  // A tap or a click on the picture (not on a button) after the end, or
  // during a replay, plays a game too.
  document.addEventListener('pointerdown', function (event) {
    if (event.target.closest && event.target.closest('button, select, input, label')) return;
    startAudio();
    if (page.ended || page.replaying) play();
    else if (touchScreen() && (page.asking === ASKING_LINE || page.asking === ASKING_NAME)) typing.focus();
  });
  document.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // Held keys repeat as a PC keyboard repeats them: the first repeat after
  // half a second, then about eleven a second; only the last key pressed
  // repeats. A timer runs only while a key is held.
  var kRepeatDelayMs = 500;
  var kRepeatEveryMs = 1000 / 11;
  var held = null;
  function press(id, code, repeats) {
    send(code);
    if (!repeats) return;
    release(held && held.id);
    held = { id: id, code: code, timer: setTimeout(repeat, kRepeatDelayMs) };
  }
  function repeat() {
    if (page.ended || page.replaying) {
      held = null;
      return;
    }
    send(held.code);
    held.timer = setTimeout(repeat, kRepeatEveryMs);
  }
  function release(id) {
    if (held && held.id === id) {
      clearTimeout(held.timer);
      held = null;
    }
  }

  // The touch controls and keys: a press sends the key at once.
  Array.prototype.forEach.call(document.querySelectorAll('[data-key]'), function (button) {
    var code = Number(button.getAttribute('data-key'));
    var repeats = button.hasAttribute('data-repeat');
    var id = 'touch ' + code;
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (button.setPointerCapture) button.setPointerCapture(event.pointerId);
      press(id, code, repeats);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (type) {
      button.addEventListener(type, function () { release(id); });
    });
  });

  // The device's own keyboard, through the hidden text field: its
  // characters, Backspace and Enter as typed keys. The field itself stays
  // empty.
  typing.addEventListener('beforeinput', function (event) {
    var type = event.inputType;
    if (type === 'insertText' || type === 'insertReplacementText') {
      Array.from(event.data || '').forEach(function (c) { send(c.codePointAt(0)); });
    } else if (type === 'deleteContentBackward') {
      send(8);
    } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
      send(13);
    } else {
      return;
    }
    event.preventDefault();
  });
  // A composition (a keyboard that suggests words) cannot be held back: its
  // text is taken when it ends.
  typing.addEventListener('compositionend', function (event) {
    Array.from(event.data || '').forEach(function (c) { send(c.codePointAt(0)); });
    typing.value = '';
  });
  // Text that came in without a beforeinput to hold it back.
  typing.addEventListener('input', function (event) {
    if (event.isComposing) return;
    Array.from(typing.value).forEach(function (c) { send(c.codePointAt(0)); });
    typing.value = '';
  });

  // Gamepads of the standard mapping: d-pad or left stick left and right
  // move, d-pad up or the south button rotates, the east button drops,
  // Start is Enter, Back is Escape. They are read once a frame only while
  // one is connected.
  var padKeys = [
    { name: 'left', code: -75, repeats: true, on: function (p) { return down(p, 14) || axis(p) < -0.5; } },
    { name: 'right', code: -77, repeats: true, on: function (p) { return down(p, 15) || axis(p) > 0.5; } },
    { name: 'up', code: -72, repeats: true, on: function (p) { return down(p, 12); } },
    { name: 'south', code: -72, repeats: true, on: function (p) { return down(p, 0); } },
    { name: 'east', code: 32, repeats: false, on: function (p) { return down(p, 1); } },
    { name: 'start', code: 13, repeats: false, on: function (p) { return down(p, 9); } },
    { name: 'back', code: 27, repeats: false, on: function (p) { return down(p, 8); } }
  ];
  function down(pad, i) { return !!(pad.buttons[i] && pad.buttons[i].pressed); }
  function axis(pad) { return pad.axes.length > 0 ? pad.axes[0] : 0; }
  var padsDown = {};
  var polling = false;
  function connectedPads() {
    var list = navigator.getGamepads ? navigator.getGamepads() : [];
    return Array.prototype.filter.call(list || [], function (p) { return p && p.connected !== false; });
  }
  function pollPads() {
    var pads = connectedPads();
    var seen = {};
    pads.forEach(function (pad) {
      if (pad.mapping !== 'standard') return;
      padKeys.forEach(function (k) {
        var id = 'pad ' + pad.index + ' ' + k.name;
        seen[id] = true;
        var on = k.on(pad);
        if (on && !padsDown[id]) press(id, k.code, k.repeats);
        if (!on && padsDown[id]) release(id);
        padsDown[id] = on;
      });
    });
    Object.keys(padsDown).forEach(function (id) {
      if (!seen[id]) {
        release(id);
        delete padsDown[id];
      }
    });
    polling = pads.length > 0;
    if (polling) requestAnimationFrame(pollPads);
  }
  function watchPads() {
    if (!polling && connectedPads().length > 0) {
      polling = true;
      requestAnimationFrame(pollPads);
    }
  }
  window.addEventListener('gamepadconnected', watchPads);
  page.readingPads = function () { return polling; };
  page.repeating = function () { return held !== null; };

  // --- sound: the game's synthesizer fills an AudioWorklet's queue ---

  // The worklet plays the blocks of samples that it is sent, silence when it
  // has none, and asks for more every few render quanta while it plays.
  var speakerSource = [
    'class VxSpeaker extends AudioWorkletProcessor {',
    '  constructor() {',
    '    super(); this.blocks = []; this.offset = 0; this.quanta = 0;',
    '    this.port.onmessage = (e) => { this.blocks.push(e.data); };',
    '  }',
    '  process(inputs, outputs) {',
    '    const out = outputs[0][0]; let i = 0; const had = this.blocks.length > 0;',
    '    while (i < out.length && this.blocks.length > 0) {',
    '      const b = this.blocks[0]; const n = Math.min(out.length - i, b.length - this.offset);',
    '      out.set(b.subarray(this.offset, this.offset + n), i); i += n; this.offset += n;',
    '      if (this.offset === b.length) { this.blocks.shift(); this.offset = 0; }',
    '    }',
    '    if (had && (++this.quanta % 4 === 0 || this.blocks.length === 0)) this.port.postMessage(0);',
    '    return true;',
    '  }',
    '}',
    "registerProcessor('vx-speaker', VxSpeaker);"
  ].join('\n');

  var kAheadFrames = 2048;  // about 43 ms at 48 kHz
  // A silent output still costs the tab a real-time audio thread: after this
  // long with nothing to play, the output is suspended, and the next tone
  // resumes it (which takes a few milliseconds).
  var kRestAfterMs = 1000;
  var audio = null;

  // The sound switch, remembered by the browser.
  var kSoundItem = 'virxanel.sound';
  var soundOn = readSound();
  function readSound() {
    try {
      return window.localStorage.getItem(kSoundItem) !== 'off';
    } catch (e) {
      return true;
    }
  }
  function showSound() {
    var button = $('sound');
    button.setAttribute('aria-checked', soundOn ? 'true' : 'false');
    button.textContent = soundOn ? 'Sound on' : 'Sound off';
  }
  $('sound').addEventListener('click', function () {
    soundOn = !soundOn;
    try {
      window.localStorage.setItem(kSoundItem, soundOn ? 'on' : 'off');
    } catch (e) {
      // Not remembered; the switch still holds for this page.
    }
    showSound();
    if (soundOn) startAudio();
    else stopAudio();
  });
  showSound();

  // Browsers start sound only after a key or a click; until then the game's
  // tones keep their time in silence. With the sound switched off there is
  // no output at all.
  function startAudio() {
    if (audio || !soundOn) return;
    audio = { ctx: null, node: null, rate: 0, sentEnd: 0, rest: 0, resting: false };
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio.ctx = new Context({ latencyHint: 'interactive' });
    } catch (e) {
      return;
    }
    var opened = audio;
    var url = URL.createObjectURL(new Blob([speakerSource], { type: 'application/javascript' }));
    opened.ctx.audioWorklet.addModule(url).then(function () {
      URL.revokeObjectURL(url);
      if (audio !== opened) return;
      var node = new AudioWorkletNode(opened.ctx, 'vx-speaker',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
      node.port.onmessage = function () { pumpAudio(); };
      node.connect(opened.ctx.destination);
      opened.node = node;
      opened.rate = opened.ctx.sampleRate;
      if (opened.ctx.state !== 'running' && !document.hidden) opened.ctx.resume().catch(function () {});
      if (current && current.module) current.module['_vx_audio_start'](opened.rate);
      pumpAudio();
    }).catch(function () {
      opened.node = null;
    });
  }

  function stopAudio() {
    if (!audio) return;
    if (audio.rest) clearTimeout(audio.rest);
    if (audio.ctx) audio.ctx.close().catch(function () {});
    audio = null;
    if (current && current.module) current.module['_vx_audio_stop']();
  }

  function rest() {
    audio.rest = 0;
    audio.resting = true;
    audio.ctx.suspend().catch(function () {});
  }

  page.audioRate = function () { return audio && audio.node ? audio.rate : 0; };
  page.audioState = function () { return audio && audio.ctx ? audio.ctx.state : 'none'; };
  page.samplesSent = 0;

  // Keeps about kAheadFrames of the synthesizer's output queued in the
  // worklet while it has anything to play.
  function pumpAudio() {
    var m = current && current.module;
    if (!audio || !audio.node || !m) return;
    var at = audio.ctx.currentTime * audio.rate;
    var nowFrame = Math.round(at);
    if (audio.sentEnd < nowFrame) audio.sentEnd = nowFrame;
    var need = kAheadFrames - (audio.sentEnd - nowFrame);
    need -= need % 128;
    if (need <= 0) return;
    var pcmAt = m['_vx_audio_render'](need);
    if (!pcmAt) {
      if (!audio.rest) audio.rest = setTimeout(rest, kRestAfterMs);
      return;
    }
    if (audio.rest) clearTimeout(audio.rest);
    audio.rest = 0;
    if (audio.resting) {
      audio.resting = false;
      if (!document.hidden) audio.ctx.resume().catch(function () {});
    }
    var pcm = m['HEAP16'].subarray(pcmAt >> 1, (pcmAt >> 1) + need);
    var block = new Float32Array(need);
    for (var i = 0; i < need; i++) block[i] = pcm[i] / 32768;
    audio.node.port.postMessage(block, [block.buffer]);
    audio.sentEnd += need;
    page.samplesSent += need;
  }

  // --- the high-score file, one character per byte, in localStorage ---

  function storageRead(name) {
    try {
      var value = window.localStorage.getItem('virxanel.' + name);
      return value === null ? -1 : value;
    } catch (e) {
      return -2;
    }
  }

  function storageWrite(name, value) {
    try {
      window.localStorage.setItem('virxanel.' + name, value);
      return 1;
    } catch (e) {
      return 0;
    }
  }

  // --- the runs of the program ---

  // The program's code, compiled once; each run instantiates it anew.
  var compiled = null;
  function compiledProgram() {
    if (!compiled) {
      var loading = fetch('virxanel.wasm', { credentials: 'same-origin' });
      compiled = (WebAssembly.compileStreaming ? WebAssembly.compileStreaming(loading) : Promise.reject())
        .catch(function () {
          return fetch('virxanel.wasm', { credentials: 'same-origin' }).then(function (response) {
            return response.arrayBuffer();
          }).then(function (bytes) { return WebAssembly.compile(bytes); });
        });
    }
    return compiled;
  }

  // A short timer's wake-up comes back through a message, so that the game
  // does not run inside a timer task: timers set from timer tasks are
  // stretched to 4 ms once they nest, and a pass of the control loop is
  // shorter than that. Longer sleeps wake from their timer directly.
  var channel = new MessageChannel();
  var sleeps = 0;
  var current = null;  // the run on view
  channel.port1.onmessage = function (event) {
    if (current && event.data === current.sleepId) current.wake();
  };

  // One run of the program: what its machine calls, and its sleeping.
  function Run(replay) {
    var run = this;
    run.replay = replay;  // { bytes, name } of the recording it replays, or null
    run.module = null;
    run.dropped = false;
    run.problem = '';
    run.startedAt = new Date();
    var waker = null;
    var wakeOnKey = false;
    var timer = 0;
    run.sleepId = 0;

    run.wake = function () {
      var resume = waker;
      waker = null;
      if (timer) clearTimeout(timer);
      timer = 0;
      run.sleepId = ++sleeps;
      if (resume && !run.dropped) resume();
    };
    run.keyCame = function () {
      if (waker && wakeOnKey) run.wake();
    };
    run.drop = function () {
      run.dropped = true;
      if (timer) clearTimeout(timer);
      timer = 0;
      waker = null;
    };

    // What web_machine.cpp calls, as Module['vx'].
    run.now = now;
    run.sleep = function (resume, ms, onKey) {
      waker = resume;
      wakeOnKey = !!onKey;
      var id = run.sleepId = ++sleeps;
      if (wakeOnKey && keys.length > 0 && !replay) {
        run.wake();
      } else if (ms >= 4) {
        timer = setTimeout(function () {
          timer = 0;
          run.wake();
        }, Math.ceil(ms));
      } else if (ms >= 0) {
        timer = setTimeout(function () {
          timer = 0;
          channel.port2.postMessage(id);
        }, Math.ceil(ms));
      }
    };
    // A replay takes no key of the page: its keys are the recorded ones.
    run.takeKeys = function (cap) {
      if (replay || run !== current) return [];
      return keys.splice(0, Math.min(cap, keys.length));
    };
    run.present = function (rgba, asking) {
      if (run === current) present(rgba, asking);
    };
    run.seedWord = seedWord;
    run.fixedSeed = function () { return seedParam ? Number(seedParam[0]) : -1; };
    run.audioRate = function () { return run === current ? page.audioRate() : 0; };
    run.pumpAudio = function () { if (run === current) pumpAudio(); };
    run.storageRead = storageRead;
    run.storageWrite = function (name, value) { return replay ? 0 : storageWrite(name, value); };
    run.tellProblem = function (text) { run.problem = text; };
  }

  // Starts a run: a game from the title, or `replay` ({bytes, name}) watched
  // at the chosen speed. The run on view goes on until the new one is ready,
  // and stays when the recording cannot be replayed.
  function start(replay, keepMessage) {
    var run = new Run(replay);
    var starting = run;
    pendingRun = run;
    compiledProgram().then(function (program) {
      return createVirxanel({
        'vx': run,
        'instantiateWasm': function (imports, receive) {
          WebAssembly.instantiate(program, imports).then(function (instance) { receive(instance, program); });
          return {};
        }
      });
    }).then(function (m) {
      if (pendingRun !== starting) return;
      pendingRun = null;
      run.module = m;
      if (replay && !open(run)) {
        if (!current) start(null, true);
        return;
      }
      if (current) current.drop();
      current = run;
      page.runs++;
      page.ended = false;
      page.replaying = !!replay;
      page.asking = -1;
      keys.length = 0;
      document.body.classList.toggle('replaying', page.replaying);
      if (replay) tell('A recorded game: ' + replay.name + '. A key or a tap on the picture plays a game of your own.');
      else if (!keepMessage) tell('');
      if (audio && audio.node) m['_vx_audio_start'](audio.rate);
      m['ccall']('vx_run', null, ['number'], [speed()], { async: true }).then(function () { ended(run); });
    }).catch(function (e) {
      tell('VIRXANEL could not start: ' + e + '.');
    });
  }
  var pendingRun = null;

  function open(run) {
    var m = run.module;
    var bytes = run.replay.bytes;
    var at = m['_malloc'](Math.max(1, bytes.length));
    m['HEAPU8'].set(bytes, at);
    var ok = m['_vx_open'](at, bytes.length);
    m['_free'](at);
    if (!ok) cannotReplay(run.replay.name, run.problem);
    return ok;
  }

  function cannotReplay(name, why) {
    tell('VIRXANEL cannot replay ' + name + ': ' + why + '.');
  }

  function ended(run) {
    if (run !== current) return;
    page.ended = true;
    showTools();
    if (run.replay) {
      tell('The recorded game has ended. Press a key or click to play a game of your own.');
    } else {
      tell((run.problem ? 'VIRXANEL ' + run.problem + '. ' : '') +
        'The game has ended. Press a key or click to play again.');
    }
  }

  function play() {
    if (pendingRun && !pendingRun.replay) return;
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    start(null);
  }

  // --- sharing: save, link, open, the speed of a replay, a picture ---

  // The share buttons come with the end of a game: at the play-again
  // question, after the end, and while a recorded game is shown.
  function showTools() {
    var sharing = page.asking === ASKING_YES_NO || page.ended || page.replaying;
    if (document.body.classList.contains('sharing') !== sharing) {
      document.body.classList.toggle('sharing', sharing);
      if (!sharing) $('link').hidden = true;
      fit();
    }
  }

  // The bytes of the recording of the run on view: the game as recorded so
  // far, or the recording it replays.
  function recording() {
    var m = current && current.module;
    if (!m) return new Uint8Array(0);
    var sizeAt = m['_malloc'](4);
    var at = m['_vx_recording'](sizeAt);
    var size = m['HEAP32'][sizeAt >> 2];
    m['_free'](sizeAt);
    return m['HEAPU8'].slice(at, at + size);
  }

  function stamp(date) {
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return '' + date.getFullYear() + two(date.getMonth() + 1) + two(date.getDate()) + '-' +
      two(date.getHours()) + two(date.getMinutes()) + two(date.getSeconds());
  }

  function download(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
  }

  $('save-game').addEventListener('click', function () {
    if (!current) return;
    download(new Blob([recording()], { type: 'application/octet-stream' }),
      'virxanel-' + stamp(current.startedAt) + '.vxr');
  });

  $('save-picture').addEventListener('click', function () {
    canvas.toBlob(function (blob) {
      if (blob) download(blob, 'virxanel-' + stamp(new Date()) + '.png');
    }, 'image/png');
  });

  // A link carries the recording in its fragment: "#replay=" and the
  // base64url of the gzip of the file.
  function base64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    var plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(plain.length);
    for (var i = 0; i < plain.length; i++) bytes[i] = plain.charCodeAt(i);
    return bytes;
  }

  function gzip(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('gzip'));
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }

  // The file inside a gzip, read no further than a recording may go.
  function gunzip(bytes) {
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
        if (total > kMaxRecordingBytes) {
          reader.cancel().catch(function () {});
          throw new Error('it is larger than 4 MiB, which no recording is');
        }
        parts.push(step.value);
        return next();
      });
    }
    return next();
  }

  function linkTo(bytes) {
    return gzip(bytes).then(function (packed) {
      return location.origin + location.pathname + '#replay=' + base64url(packed);
    });
  }
  // The recording of the run on view as text, and a link to it.
  page.recordingText = function () { return new TextDecoder('latin1').decode(recording()); };
  page.linkTo = function () { return linkTo(recording()); };

  $('copy-link').addEventListener('click', function () {
    linkTo(recording()).then(function (link) {
      var shown = $('link');
      shown.value = link;
      return navigator.clipboard.writeText(link).then(function () {
        shown.hidden = true;
        tell('A link to this game is copied.');
      }, function () {
        // No clipboard for this page: the link is shown, selected, to copy.
        shown.hidden = false;
        fit();
        shown.select();
      });
    });
  });

  function openFile(file) {
    if (!file) return;
    if (file.size > kMaxRecordingBytes) {
      cannotReplay(file.name, 'it is larger than 4 MiB, which no recording is');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      start({ bytes: new Uint8Array(buffer), name: file.name });
    }, function () {
      cannotReplay(file.name, 'the browser could not read it');
    });
  }

  $('open-game').addEventListener('click', function () { $('open-file').click(); });
  $('open-file').addEventListener('change', function () {
    openFile(this.files[0]);
    this.value = '';
  });
  document.addEventListener('dragover', function (event) { event.preventDefault(); });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    openFile(event.dataTransfer && event.dataTransfer.files[0]);
  });

  function speed() { return Number($('speed').value) || 1; }
  $('speed').addEventListener('change', function () {
    this.blur();
    if (current && current.module && page.replaying && !page.ended && current.module['_vx_set_speed'](speed())) {
      current.wake();
    }
  });

  // The page's address: a #replay= link shows that game; any other starts a
  // game from the title.
  function fromAddress() {
    var match = /^#replay=([A-Za-z0-9_-]*)$/.exec(location.hash);
    if (!match) {
      var bad = location.hash.indexOf('#replay=') === 0;
      if (bad) cannotReplay('the link', 'it is not a link to a recorded game');
      start(null, bad);
      return;
    }
    if (match[1].length > 2 * kMaxRecordingBytes) {
      cannotReplay('the link', 'it is larger than 4 MiB, which no recording is');
      start(null, true);
      return;
    }
    var packed;
    try {
      packed = fromBase64url(match[1]);
    } catch (e) {
      packed = null;
    }
    (packed ? gunzip(packed) : Promise.reject(new Error('it is not a link to a recorded game'))).then(function (bytes) {
      start({ bytes: bytes, name: 'the link' });
    }, function (e) {
      cannotReplay('the link', e && e.message && e.message.indexOf('4 MiB') >= 0 ? e.message
        : 'it is not a link to a recorded game');
      start(null, true);
    });
  }
  window.addEventListener('hashchange', function () {
    if (location.hash.indexOf('#replay=') === 0) fromAddress();
  });

  // Installed, the page plays offline: its service worker keeps its files.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    });
  }

  // A button clicked with the mouse gives the focus back, so that the keys
  // go on reaching the game.
  Array.prototype.forEach.call(document.querySelectorAll('#tools button'), function (button) {
    button.addEventListener('click', function () { button.blur(); });
  });

  page.play = play;
  fit();
  watchPads();
  fromAddress();
  return page;
})();
window['vxPage'] = vxPage;
