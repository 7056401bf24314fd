// The page side of the browser machine (web_machine.cpp calls vxPage.*): the
// canvas, the key queue, the sleeping and waking of the game, the audio
// output and the high-score storage. Built into virxanel.js ahead of the
// emscripten runtime, so everything the page needs comes in that one file.

var vxPage = (function () {
  'use strict';
  // firstFrameMs: when the first picture that is not all black was shown,
  // in ms since the page began to load.
  var page = { frames: 0, runs: 0, ended: false, firstFrameMs: -1 };

  var canvas = document.getElementById('screen');
  var caption = document.getElementById('caption');
  var keysCaption = caption.textContent;
  var draw = canvas.getContext('2d');
  var image = draw.createImageData(canvas.width, canvas.height);

  // --- the picture: 720x400 scaled by a whole number of device pixels ---

  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var roomW = window.innerWidth * ratio;
    var roomH = (window.innerHeight - caption.offsetHeight - 8) * ratio;
    var scale = Math.max(1, Math.floor(Math.min(roomW / canvas.width, roomH / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  // The screen on view as 25 lines of text (CP437 codes as characters).
  page.shownText = function () {
    var at = Module['_vx_shown_text']();
    if (!at) return [];
    var lines = [];
    for (var row = 0; row < 25; row++) {
      lines.push(String.fromCharCode.apply(null, HEAPU8.subarray(at + row * 80, at + row * 80 + 80)));
    }
    return lines;
  };

  page.present = function (rgba) {
    image.data.set(rgba);
    draw.putImageData(image, 0, 0);
    page.frames++;
    if (page.firstFrameMs < 0 && !allBlack(rgba)) page.firstFrameMs = performance.now();
  };

  function allBlack(rgba) {
    for (var i = 0; i < rgba.length; i += 4) {
      if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return false;
    }
    return true;
  }

  // --- the clock: it stands still while the tab is hidden, as the game
  // cannot be seen then ---

  var hiddenAt = document.hidden ? performance.now() : -1;
  var hiddenTotal = 0;
  page.now = function () {
    return (hiddenAt >= 0 ? hiddenAt : performance.now()) - hiddenTotal;
  };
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
  page.fixedSeed = function () { return seedParam ? Number(seedParam[0]) : -1; };

  page.seedWord = function () {
    if (window.crypto && crypto.getRandomValues) return crypto.getRandomValues(new Uint32Array(1))[0];
    return (Date.now() * 1000 + performance.now() * 1000) % 4294967296;
  };

  // --- sleeping: the game's stack is unwound until a timer or a key ---

  // A short timer's wake-up comes back through a message, so that the game
  // does not run inside a timer task: timers set from timer tasks are
  // stretched to 4 ms once they nest, and a pass of the control loop is
  // shorter than that. Longer sleeps wake from their timer directly.
  var waker = null;
  var wakeOnKey = false;
  var sleepId = 0;
  var timer = 0;
  var channel = new MessageChannel();
  channel.port1.onmessage = function (event) {
    if (event.data === sleepId) wake();
  };

  function wake() {
    var resume = waker;
    waker = null;
    if (timer) clearTimeout(timer);
    timer = 0;
    sleepId++;
    if (resume) resume();
  }

  page.sleep = function (resume, ms, onKey) {
    waker = resume;
    wakeOnKey = !!onKey;
    var id = ++sleepId;
    if (wakeOnKey && keys.length > 0) {
      wake();
    } else if (ms >= 4) {
      timer = setTimeout(function () {
        timer = 0;
        wake();
      }, Math.ceil(ms));
    } else if (ms >= 0) {
      timer = setTimeout(function () {
        timer = 0;
        channel.port2.postMessage(id);
      }, Math.ceil(ms));
    }
  };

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

  page.takeKeys = function (out, cap) {
    var count = Math.min(cap, keys.length);
    for (var i = 0; i < count; i++) HEAP32[(out >> 2) + i] = keys[i];
    keys.splice(0, count);
    return count;
  };

  document.addEventListener('keydown', function (event) {
    var code = keyCode(event);
    if (code === null) return;
    event.preventDefault();
    startAudio();
    if (page.ended) {
      if (!event.repeat) run();
      return;
    }
    if (keys.length < kMaxKeys) keys.push(code);
    if (waker && wakeOnKey) wake();
  });

  document.addEventListener('pointerdown', function () {
    startAudio();
    if (page.ended) run();
  });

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

  // Browsers start sound only after a key or a click; until then the game's
  // tones keep their time in silence.
  function startAudio() {
    if (audio) return;
    audio = { ctx: null, node: null, rate: 0, sentEnd: 0, rest: 0, resting: false };
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio.ctx = new Context({ latencyHint: 'interactive' });
    } catch (e) {
      return;
    }
    var url = URL.createObjectURL(new Blob([speakerSource], { type: 'application/javascript' }));
    audio.ctx.audioWorklet.addModule(url).then(function () {
      URL.revokeObjectURL(url);
      var node = new AudioWorkletNode(audio.ctx, 'vx-speaker',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
      node.port.onmessage = function () { page.pumpAudio(); };
      node.connect(audio.ctx.destination);
      audio.node = node;
      audio.rate = audio.ctx.sampleRate;
      if (audio.ctx.state !== 'running' && !document.hidden) audio.ctx.resume().catch(function () {});
      if (!page.ended && page.runs > 0) Module['_vx_audio_start'](audio.rate);
      page.pumpAudio();
    }).catch(function () {
      audio.node = null;
    });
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
  page.pumpAudio = function () {
    if (!audio || !audio.node) return;
    var now = Math.round(audio.ctx.currentTime * audio.rate);
    if (audio.sentEnd < now) audio.sentEnd = now;
    var need = kAheadFrames - (audio.sentEnd - now);
    need -= need % 128;
    if (need <= 0) return;
    var at = Module['_vx_audio_render'](need);
    if (!at) {
      if (!audio.rest) audio.rest = setTimeout(rest, kRestAfterMs);
      return;
    }
    if (audio.rest) clearTimeout(audio.rest);
    audio.rest = 0;
    if (audio.resting) {
      audio.resting = false;
      if (!document.hidden) audio.ctx.resume().catch(function () {});
    }
    var pcm = HEAP16.subarray(at >> 1, (at >> 1) + need);
    var block = new Float32Array(need);
    for (var i = 0; i < need; i++) block[i] = pcm[i] / 32768;
    audio.node.port.postMessage(block, [block.buffer]);
    audio.sentEnd += need;
    page.samplesSent += need;
  };

  // --- the high-score file, one character per byte, in localStorage ---

  function cString(at) {
    var s = '';
    while (HEAPU8[at]) s += String.fromCharCode(HEAPU8[at++]);
    return s;
  }

  page.storageRead = function (name, buf, cap) {
    var value;
    try {
      value = window.localStorage.getItem('virxanel.' + cString(name));
    } catch (e) {
      return -2;
    }
    if (value === null) return -1;
    var count = Math.min(value.length, cap);
    for (var i = 0; i < count; i++) {
      var c = value.charCodeAt(i);
      // Not a byte: a damaged file, as a stray character would make it.
      HEAPU8[buf + i] = c < 256 ? c : 63;
    }
    return value.length;
  };

  page.storageWrite = function (name, bytes, count) {
    var value = '';
    for (var i = 0; i < count; i += 4096) {
      value += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(count, i + 4096)));
    }
    try {
      window.localStorage.setItem('virxanel.' + cString(name), value);
      return 1;
    } catch (e) {
      return 0;
    }
  };

  // --- running the program: from the title, again after it has ended ---

  var problem = '';
  page.tellProblem = function (text) { problem = text; };

  function run() {
    page.ended = false;
    page.runs++;
    keys.length = 0;
    problem = '';
    caption.textContent = keysCaption;
    Module['ccall']('vx_run', null, [], [], { async: true }).then(function () {
      page.ended = true;
      caption.textContent = (problem ? 'VIRXANEL ' + problem + '. ' : '') +
        'The game has ended. Press a key or click to play again.';
    });
  }

  Module['onRuntimeInitialized'] = run;
  return page;
})();
window['vxPage'] = vxPage;
