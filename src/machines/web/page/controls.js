// The player's controls on the page: the keyboard, the page's own buttons,
// gamepads, and taps on the picture. The page decides none of the game's
// rules of the controls: it hands the program each raw press and release
// (a key by its code, a button down or up, a gamepad's whole state), and
// the program's rules (console/controls.h) make the keys, their repeat and
// its end. What the page decides is what it offers: the keys on view follow
// what the game waits for, "Give up" asks for a second tap, a tap on the
// picture is a key where any key goes on, and after the end a press plays
// again.
var vxControls = (function () {
  'use strict';

  var scanKeys = { ArrowUp: 'Up', ArrowLeft: 'Left', ArrowRight: 'Right', ArrowDown: 'Down' };
  var ownKeys = { Escape: 'Escape', Enter: 'Enter', Backspace: 'Backspace' };

  function has(object, name) { return Object.prototype.hasOwnProperty.call(object, name); }

  // A keyboard event's code for the program (a vxShared.PageKey, or the
  // code point of a typed character); null for a key the game does not
  // read, which keeps its browser meaning.
  function keyCode(event, PageKey) {
    if (event.isComposing || event.metaKey) return null;
    if ((event.ctrlKey || event.altKey) && !(event.getModifierState && event.getModifierState('AltGraph'))) {
      return null;
    }
    var name = event.key;
    if (has(scanKeys, name)) return PageKey[scanKeys[name]];
    if (has(ownKeys, name)) return PageKey[ownKeys[name]];
    var chars = Array.from(name || '');
    return chars.length === 1 ? chars[0].codePointAt(0) : null;
  }

  // The code of a button's data-key: a name of vxShared.PageKey, or the
  // one character it types.
  function buttonCode(name, PageKey) {
    if (has(PageKey, name)) return PageKey[name];
    var chars = Array.from(name || '');
    return chars.length === 1 ? chars[0].codePointAt(0) : null;
  }

  // Which groups of the keypad's keys are offered (data-offer), for
  // `state`: awaited (vxShared.Awaited), ended, replaying, touch (a touch
  // screen, whose player has no keyboard). The digits start the skill level
  // from the instructions page, whose key is its first.
  function offered(state, Awaited) {
    var on = { digits: false, 'yes-no': false, erase: false, keyboard: false, play: false, share: false,
               speed: false };
    if (state.replaying) {
      on.play = on.share = on.speed = true;
    } else if (state.ended) {
      on.play = on.share = true;
    } else {
      var a = state.awaited;
      on.digits = a === Awaited.AnyKey || a === Awaited.SkillLevel || a === Awaited.JunkRows;
      on['yes-no'] = a === Awaited.EraseAnswer || a === Awaited.YesNo;
      on.erase = a === Awaited.SkillLevel || a === Awaited.JunkRows || a === Awaited.EraseAnswer;
      on.keyboard = on.erase || a === Awaited.Name;
      on.share = a === Awaited.YesNo;
    }
    if (!state.touch) on.digits = on['yes-no'] = on.erase = on.keyboard = false;
    return on;
  }

  // The key a tap on the picture gives where the game waits for any key:
  // one that goes on and is nothing when it starts a line (the key that
  // leaves the instructions is the skill level's first).
  function tapKey(awaited, Awaited, PageKey) { return awaited === Awaited.AnyKey ? PageKey.Down : null; }

  // A press that must be made twice: the first arms it for `ms`, the second
  // within that time goes through. `timers`: setTimeout and clearTimeout.
  // `changed(armed)` is told each change.
  function twice(ms, timers, changed) {
    var timer = 0;
    function disarm() {
      if (timer) timers.clearTimeout(timer);
      timer = 0;
      changed(false);
    }
    return {
      press: function () {
        if (timer) {
          disarm();
          return true;
        }
        timer = timers.setTimeout(disarm, ms);
        changed(true);
        return false;
      },
      disarm: function () { if (timer) disarm(); },
      armed: function () { return timer !== 0; }
    };
  }

  // A gamepad's state as the program takes it: bit i for button i of the
  // standard mapping held, and its left stick's horizontal axis.
  function padState(pad) {
    var pressed = 0;
    for (var i = 0; i < 17 && i < pad.buttons.length; i++) {
      if (pad.buttons[i] && pad.buttons[i].pressed) pressed |= 1 << i;
    }
    return { pressed: pressed, x: pad.axes.length > 0 ? pad.axes[0] : 0 };
  }

  // `env`: doc, win, nav; shared (vxShared); touch(); input, the program's
  // ends of the controls (key(code), button(code, down), pad(i, pressed,
  // x), padGone(i)); live(), whether a press goes to a game (else it plays
  // one: play()); covered(), whether something covers the game (then no
  // press counts); typing (vxTyping).
  function start(env) {
    var doc = env.doc, PageKey = env.shared.PageKey, Awaited = env.shared.Awaited;
    var awaited = Awaited.Nothing;
    function $(id) { return doc.getElementById(id); }

    // Every way of pressing ends here: in a game, the program takes it;
    // after the end, or during a replay, it plays a game of the player's own.
    function pressed(give) {
      if (env.covered()) return;
      if (!env.live()) {
        env.play();
        return;
      }
      give();
    }

    doc.addEventListener('keydown', function (event) {
      if (event.target && event.target.tagName === 'SELECT') return;
      if (env.covered()) return;
      var code = keyCode(event, PageKey);
      if (code === null) return;
      event.preventDefault();
      if (event.repeat && !env.live()) return;
      pressed(function () { env.input.key(code); });
    });

    // The page's own buttons: down at the touch, up when it is lifted.
    Array.prototype.forEach.call(doc.querySelectorAll('[data-key]'), function (button) {
      var code = buttonCode(button.getAttribute('data-key'), PageKey);
      var down = false;
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
        if (button.setPointerCapture && event.pointerId !== undefined) button.setPointerCapture(event.pointerId);
        down = true;
        pressed(function () { env.input.button(code, true); });
      });
      ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (type) {
        button.addEventListener(type, function () {
          if (!down) return;
          down = false;
          if (env.live()) env.input.button(code, false);
        });
      });
    });

    // Give up, away from the keys of play, in two taps; Escape on a
    // keyboard stays one key.
    var giveUp = $('give-up');
    var confirm = twice(3000, env.win, function (armed) {
      giveUp.classList.toggle('armed', armed);
      giveUp.textContent = armed ? 'Tap again to give up' : 'Give up';
    });
    giveUp.addEventListener('click', function () {
      if (awaited === Awaited.Play && env.live() && confirm.press()) env.input.key(PageKey.Escape);
    });

    // A tap on the picture: where the game waits for any key it is one; where
    // it reads a line it raises the phone's keyboard; after the end, or in
    // a replay, it plays a game.
    $('screen').addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (!env.live()) {
        env.play();
        return;
      }
      var code = tapKey(awaited, Awaited, PageKey);
      if (code !== null) env.input.key(code);
      else env.typing.raise();
    });
    // The keys of the keypad's band change with what the game waits for, so
    // that one may come into view under a finger lifted from another (the
    // end of the run puts Play where N was): a click counts only when its
    // press began on that button (or came from a keyboard).
    Array.prototype.forEach.call(doc.querySelectorAll('#keypad button'), function (button) {
      var down = false;
      button.addEventListener('pointerdown', function () { down = true; }, true);
      button.addEventListener('click', function (event) {
        if (!down && event.detail !== 0) {
          event.stopImmediatePropagation();
          event.preventDefault();
        }
        down = false;
      }, true);
    });
    $('keyboard').addEventListener('click', function () { env.typing.raise(); });
    $('play').addEventListener('click', function () { env.play(); });
    doc.addEventListener('contextmenu', function (event) { event.preventDefault(); });

    // Gamepads of the standard mapping, read once a frame only while one is
    // connected; the program is told each change of one's state.
    var known = {};
    var polling = false;
    function connectedPads() {
      var list = env.nav.getGamepads ? env.nav.getGamepads() : [];
      return Array.prototype.filter.call(list || [], function (p) { return p && p.connected !== false; });
    }
    function pollPads() {
      var pads = connectedPads();
      var seen = {};
      pads.forEach(function (pad) {
        if (pad.mapping !== 'standard') return;
        seen[pad.index] = true;
        var state = padState(pad);
        var was = known[pad.index] || { pressed: 0, x: 0 };
        known[pad.index] = state;
        if (env.covered() || (state.pressed === was.pressed && state.x === was.x)) return;
        var newly = state.pressed & ~was.pressed;
        if (!env.live()) {
          if (newly) env.play();
          return;
        }
        env.input.pad(pad.index, state.pressed, state.x);
      });
      Object.keys(known).forEach(function (index) {
        if (seen[index]) return;
        delete known[index];
        if (env.live()) env.input.padGone(Number(index));
      });
      polling = pads.length > 0;
      if (polling) env.win.requestAnimationFrame(pollPads);
    }
    function watchPads() {
      if (!polling && connectedPads().length > 0) {
        polling = true;
        env.win.requestAnimationFrame(pollPads);
      }
    }
    env.win.addEventListener('gamepadconnected', watchPads);
    watchPads();

    return {
      // The game waits for `what`, or the run has ended or replays: the
      // keys on view follow.
      show: function (what, ended, replaying) {
        awaited = what;
        var on = offered({ awaited: what, ended: ended, replaying: replaying, touch: env.touch() }, Awaited);
        Array.prototype.forEach.call(doc.querySelectorAll('[data-offer]'), function (element) {
          element.hidden = !on[element.getAttribute('data-offer')];
        });
        var playing = what === Awaited.Play && !ended && !replaying;
        if (!playing) confirm.disarm();
        giveUp.disabled = !playing;
      },
      readingPads: function () { return polling; }
    };
  }

  return { keyCode: keyCode, buttonCode: buttonCode, offered: offered, tapKey: tapKey, twice: twice,
           padState: padState, start: start };
}());
if (typeof module === 'object' && module.exports) module.exports = vxControls;
