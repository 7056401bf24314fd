// What the player hears and feels. The speaker: the game's synthesizer
// fills an AudioWorklet's queue, which the page keeps topped up while there
// is anything to play, and which rests when there is not; browsers start
// sound only after a key or a tap, and until then the tones keep their time
// in silence. The vibrator: a short shake of the phone on a landing and a
// longer one on rows removed. Each has a switch of its own, remembered.
var vxSound = (function () {
  'use strict';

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

  // How many frames to render now so that about `ahead` of them are queued
  // past the output's frame `at`, all up to `sentEnd` having been sent (an
  // output that has played past it has nothing queued): whole render quanta.
  function framesDue(at, sentEnd, ahead) {
    var need = ahead - (Math.max(sentEnd, at) - at);
    need -= need % 128;
    return need > 0 ? need : 0;
  }

  // `env`: win, doc; program(), the program of the run on view (or null);
  // switchedOn() and setSwitch(on), the remembered switch; button, its switch.
  function makeSpeaker(env) {
    var audio = null;
    var on = env.switchedOn();
    var speaker = { samplesSent: 0 };

    function show() {
      env.button.setAttribute('aria-checked', on ? 'true' : 'false');
      env.button.textContent = on ? 'Sound on' : 'Sound off';
    }

    speaker.start = function () {
      if (audio || !on) return;
      audio = { ctx: null, node: null, rate: 0, sentEnd: 0, rest: 0, resting: false };
      var Context = env.win.AudioContext || env.win.webkitAudioContext;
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
        node.port.onmessage = function () { speaker.pump(); };
        node.connect(opened.ctx.destination);
        opened.node = node;
        opened.rate = opened.ctx.sampleRate;
        if (opened.ctx.state !== 'running' && !env.doc.hidden) opened.ctx.resume().catch(function () {});
        var m = env.program();
        if (m) m['_vx_audio_start'](opened.rate);
        speaker.pump();
      }).catch(function () {
        opened.node = null;
      });
    };

    speaker.stop = function () {
      if (!audio) return;
      if (audio.rest) clearTimeout(audio.rest);
      if (audio.ctx) audio.ctx.close().catch(function () {});
      audio = null;
      var m = env.program();
      if (m) m['_vx_audio_stop']();
    };

    function rest() {
      audio.rest = 0;
      audio.resting = true;
      audio.ctx.suspend().catch(function () {});
    }

    // Keeps about kAheadFrames of the synthesizer's output queued in the
    // worklet while it has anything to play.
    speaker.pump = function () {
      var m = env.program();
      if (!audio || !audio.node || !m) return;
      var nowFrame = Math.round(audio.ctx.currentTime * audio.rate);
      if (audio.sentEnd < nowFrame) audio.sentEnd = nowFrame;
      var need = framesDue(nowFrame, audio.sentEnd, kAheadFrames);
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
        if (!env.doc.hidden) audio.ctx.resume().catch(function () {});
      }
      var pcm = m['HEAP16'].subarray(pcmAt >> 1, (pcmAt >> 1) + need);
      var block = new Float32Array(need);
      for (var i = 0; i < need; i++) block[i] = pcm[i] / 32768;
      audio.node.port.postMessage(block, [block.buffer]);
      audio.sentEnd += need;
      speaker.samplesSent += need;
    };

    // While the game cannot be seen (the tab hidden, the picture covered),
    // nothing sounds; the tones wait with the game's clock.
    speaker.pause = function () {
      if (audio && audio.ctx) audio.ctx.suspend().catch(function () {});
    };
    speaker.resume = function () {
      if (audio && audio.ctx && !audio.resting) audio.ctx.resume().catch(function () {});
    };
    speaker.rate = function () { return audio && audio.node ? audio.rate : 0; };
    speaker.state = function () { return audio && audio.ctx ? audio.ctx.state : 'none'; };

    env.button.addEventListener('click', function () {
      on = !on;
      env.setSwitch(on);
      show();
      if (on) speaker.start();
      else speaker.stop();
    });
    show();
    return speaker;
  }

  // How long the phone shakes, in ms, for a jolt of vxShared.Jolt.
  function joltMs(what, Jolt) {
    if (what === Jolt.RowsRemoved) return 45;
    if (what === Jolt.Landing) return 12;
    return 0;
  }

  // `env`: nav, the browser's navigator; touch(), whether the page is on a
  // touch screen; switchedOn(), setSwitch(on); button; Jolt.
  function makeVibrator(env) {
    var on = env.switchedOn();
    var can = typeof env.nav.vibrate === 'function';
    function show() {
      env.button.hidden = !can;
      env.button.setAttribute('aria-checked', on ? 'true' : 'false');
      env.button.textContent = on ? 'Vibrate on' : 'Vibrate off';
    }
    env.button.addEventListener('click', function () {
      on = !on;
      env.setSwitch(on);
      show();
    });
    show();
    return {
      jolt: function (what) {
        var ms = joltMs(what, env.Jolt);
        if (!on || !can || !env.touch() || ms <= 0) return false;
        try {
          return env.nav.vibrate(ms) !== false;
        } catch (e) {
          return false;
        }
      },
      on: function () { return on; }
    };
  }

  return { framesDue: framesDue, makeSpeaker: makeSpeaker, joltMs: joltMs, makeVibrator: makeVibrator };
}());
if (typeof module === 'object' && module.exports) module.exports = vxSound;
