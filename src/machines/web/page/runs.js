// The runs of the program. Each run (a game from the title, or a recorded
// game replayed) is a fresh instance of the program, createVirxanel()
// above, made with a run object that its machine (web_machine.cpp) calls as
// Module['vx']; a run that is left (for a replay, or a replay stopped for a
// game) is simply dropped. The page's clock, which the runs read, stands
// still while the game cannot be seen.
var vxRuns = (function () {
  'use strict';

  // The page's clock, in ms: performance.now() less the time during which
  // something held it (the tab hidden, the picture covered), so that
  // nothing falls or sounds unseen.
  function makeClock(perf) {
    var holds = {};
    var heldAt = -1;
    var heldTotal = 0;
    function held() { return Object.keys(holds).length > 0; }
    return {
      now: function () { return (heldAt >= 0 ? heldAt : perf.now()) - heldTotal; },
      hold: function (why) {
        if (!held()) heldAt = perf.now();
        holds[why] = true;
      },
      release: function (why) {
        if (!holds[why]) return;
        delete holds[why];
        if (!held()) {
          heldTotal += perf.now() - heldAt;
          heldAt = -1;
        }
      },
      held: held
    };
  }

  // How a sleep of `ms` wakes: 'never' (no time, only what the player
  // does), 'timer' for one long enough, else 'message': timers set from
  // timer tasks are stretched to 4 ms once they nest, and a pass of the
  // control loop is shorter than that, so a short one comes back through a
  // message and the game does not run inside a timer task.
  function wakeBy(ms) {
    if (ms < 0) return 'never';
    return ms >= 4 ? 'timer' : 'message';
  }

  // `env`: win; clock; seed ("?seed=N" of the address, or null); and what a
  // run hands the page: present(rgba), awaiting(code), jolt(code),
  // audioRate(), pumpAudio(), storage ({read, write, denied: the code of a
  // write refused}), refusedSave(reason),
  // began(run), ended(run), failed(text), cannotOpen(run, code, detail).
  function start(env) {
    var win = env.win;
    var compiled = null;
    function compiledProgram() {
      if (!compiled) {
        var loading = win.fetch('virxanel.wasm', { credentials: 'same-origin' });
        compiled = (WebAssembly.compileStreaming ? WebAssembly.compileStreaming(loading) : Promise.reject())
          .catch(function () {
            return win.fetch('virxanel.wasm', { credentials: 'same-origin' }).then(function (response) {
              return response.arrayBuffer();
            }).then(function (bytes) { return WebAssembly.compile(bytes); });
          });
      }
      return compiled;
    }

    var channel = new MessageChannel();
    var sleeps = 0;
    var current = null;  // the run on view
    var pending = null;  // the run being made, until it is on view
    channel.port1.onmessage = function (event) {
      if (current && event.data === current.sleepId) current.wake();
    };

    function seedWord() {
      if (win.crypto && win.crypto.getRandomValues) return win.crypto.getRandomValues(new Uint32Array(1))[0];
      return (Date.now() * 1000 + win.performance.now() * 1000) % 4294967296;
    }

    // One run of the program: what its machine calls, and its sleeping.
    function Run(replay) {
      var run = this;
      run.replay = replay;  // { bytes, name } of the recording it replays, or null
      run.module = null;
      run.dropped = false;
      run.problem = '';
      run.startedAt = new Date();
      var waker = null;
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
      // The player did something: a sleep ends, for the machine to look.
      run.nudge = function () { if (waker) run.wake(); };
      run.drop = function () {
        run.dropped = true;
        if (timer) clearTimeout(timer);
        timer = 0;
        waker = null;
      };
      run.mine = function () { return run === current; };

      // What web_machine.cpp calls, as Module['vx'].
      run.now = env.clock.now;
      run.sleep = function (resume, ms) {
        waker = resume;
        var id = run.sleepId = ++sleeps;
        var how = wakeBy(ms);
        if (how === 'timer') {
          timer = setTimeout(function () {
            timer = 0;
            run.wake();
          }, Math.ceil(ms));
        } else if (how === 'message') {
          timer = setTimeout(function () {
            timer = 0;
            channel.port2.postMessage(id);
          }, Math.ceil(ms));
        }
      };
      run.present = function (rgba) { if (run.mine()) env.present(rgba); };
      run.awaiting = function (what) { if (run.mine()) env.awaiting(what); };
      run.jolt = function (what) { if (run.mine() && !replay) env.jolt(what); };
      run.seedWord = seedWord;
      run.fixedSeed = function () { return env.seed !== null ? env.seed : -1; };
      run.audioRate = function () { return run.mine() ? env.audioRate() : 0; };
      run.pumpAudio = function () { if (run.mine()) env.pumpAudio(); };
      run.storageRead = env.storage.read;
      // A replay never writes: its files are the recorded ones.
      run.storageWrite = function (name, value) {
        return replay ? env.storage.denied : env.storage.write(name, value);
      };
      run.refusedSave = function (reason) { if (run.mine()) env.refusedSave(reason); };
      run.tellProblem = function (text) { run.problem = text; };
    }

    // The recording of `run`, opened: 0, or its refusal.
    function open(run) {
      var m = run.module;
      var bytes = run.replay.bytes;
      var at = m['_malloc'](Math.max(1, bytes.length));
      m['HEAPU8'].set(bytes, at);
      var refusal = m['_vx_open'](at, bytes.length);
      m['_free'](at);
      return refusal;
    }

    // Starts a run: a game from the title, or `replay` ({bytes, name})
    // watched at `speed`. The run on view goes on until the new one is
    // ready, and stays when the recording cannot be replayed.
    function begin(replay, speed) {
      var run = new Run(replay);
      pending = run;
      compiledProgram().then(function (program) {
        return createVirxanel({
          'vx': run,
          'instantiateWasm': function (imports, receive) {
            WebAssembly.instantiate(program, imports).then(function (instance) { receive(instance, program); });
            return {};
          }
        });
      }).then(function (m) {
        if (pending !== run) return;
        pending = null;
        run.module = m;
        var refusal = replay ? open(run) : 0;
        if (refusal) {
          env.cannotOpen(run, refusal, run.problem);
          return;
        }
        if (current) current.drop();
        current = run;
        env.began(run);
        m['ccall']('vx_run', null, ['number'], [speed], { async: true }).then(function () {
          if (run.mine()) env.ended(run);
        });
      }).catch(function (e) {
        env.failed('VIRXANEL could not start: ' + e + '.');
      });
    }

    return {
      begin: begin,
      current: function () { return current; },
      // A game is on its way to the view (not a replay).
      startingGame: function () { return pending !== null && !pending.replay; },
      program: function () { return current && current.module; }
    };
  }

  return { makeClock: makeClock, wakeBy: wakeBy, start: start };
}());
if (typeof module === 'object' && module.exports) module.exports = vxRuns;
