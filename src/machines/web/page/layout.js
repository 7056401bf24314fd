// The picture and the page around it. The program places the picture by
// the rule of every machine that shows it (web/page_picture.h): this module
// measures the room the page leaves it, in device pixels, and shows it at
// the size the program gives, in one of two shapes, "1:1" (square pixels,
// the default) or "4:3" (the shape of the screen text mode was made for).
// On a desktop that is a whole number of device pixels per picture pixel,
// or scaled down where not even one fits; on a touch screen it takes all
// the room the controls leave it: upright, the whole width at the top, on
// its side, the height between the two side columns. Every band of a touch
// screen's page has a size of its own, so that the picture and the controls
// stay where they are from screen to screen.
//
// Never blurred. The canvas is always the picture's 720 columns wide; the
// browser widens it, pixelated (nearest neighbour, no colour mixed), by
// the whole scale on a desktop and by what the room allows on a touch
// screen, where columns are one or two device pixels wide, evenly spread.
// With square pixels the canvas is the picture's 400 rows, widened down
// the same way. At 4:3 the canvas has a row for each device row the
// picture is shown in, and each of them is a copy of the picture row the
// program names (vx_picture_rows): the browser draws those rows one to one,
// so that every picture row is a band of whole device rows, of two heights
// a row apart spread evenly (two or three at scale 2 on a desktop; on a
// phone, whatever its room, as many as it gives). The Full
// screen button asks the browser for the whole screen, and on a phone to
// turn it on its side.
var vxLayout = (function () {
  'use strict';

  // The shape the page starts in, and the other one (picture_shape_named).
  var kSquare = '1:1', kFourByThree = '4:3';

  // The room for the picture, from the sizes of what shares the page with
  // it (each a {width, height}): `stage`, the whole of it; `bands`, the
  // bands above and beneath it; `sides`, what stands beside it; `gaps`, the
  // room between the bands and beside it.
  function roomFor(stage, bands, sides, gaps) {
    function sum(list, key) { return list.reduce(function (total, box) { return total + box[key]; }, 0); }
    return {
      width: Math.max(1, stage.width - sum(sides, 'width') - gaps.columns),
      height: Math.max(1, stage.height - sum(bands, 'height') - gaps.rows)
    };
  }

  // Where the picture goes in a room of `room` CSS pixels at `ratio`
  // device pixels each, in `shape`: `place(width, height, shape, whole)`
  // gives its size in device pixels (null without a program to ask). Its
  // size in CSS pixels, and the canvas's rows: the picture's own `rows`
  // with square pixels, else one for each device row.
  function placement(room, ratio, shape, whole, place, rows) {
    function device(css) { return Math.max(1, Math.floor(css * ratio + 1e-6)); }
    var size = place(device(room.width), device(room.height), shape, whole);
    if (!size) return null;
    return { width: size.width / ratio, height: size.height / ratio,
             rows: shape === kSquare ? rows : size.height };
  }

  // Row i of `target` (RGBA rows of `rowBytes`) becomes row `rows[i]` of
  // `frame`.
  function copyRows(target, frame, rows, rowBytes) {
    for (var i = 0; i < rows.length; i++) {
      var from = rows[i] * rowBytes;
      target.set(frame.subarray(from, from + rowBytes), i * rowBytes);
    }
  }

  // `rule`: place(width, height, shape, whole), as placement() takes it,
  // and rows(count), the picture row of each of `count` device rows (a
  // Uint16Array, null without a program).
  function start(doc, win, touchQuery, rule) {
    var shape = kSquare;
    function $(id) { return doc.getElementById(id); }
    var canvas = $('screen');
    var draw = canvas.getContext('2d');
    var pictureRows = canvas.height, rowBytes = canvas.width * 4;
    // The picture last shown, which the canvas is drawn from anew when its
    // rows change; with square pixels the canvas's image is that picture.
    var frame = new Uint8ClampedArray(rowBytes * pictureRows);
    var image = new win.ImageData(frame, canvas.width, pictureRows);
    var rows = null;  // the picture row of each canvas row, at 4:3
    var placedAt = 0;  // the device pixels a CSS pixel when it was placed

    function paint() {
      if (rows) copyRows(image.data, frame, rows, rowBytes);
      draw.putImageData(image, 0, 0);
    }

    // The canvas with `count` rows: the picture's own with square pixels,
    // else the rows the program names.
    function layOut(count) {
      if (shape === kSquare) {
        if (!rows && canvas.height === pictureRows) return;
        rows = null;
        canvas.height = pictureRows;
        image = new win.ImageData(frame, canvas.width, pictureRows);
      } else {
        if (rows && rows.length === count && canvas.height === count) return;
        var named = rule.rows(count);
        if (!named) return;
        rows = named;
        canvas.height = count;
        image = draw.createImageData(canvas.width, count);
      }
      paint();
    }

    function size(id) {
      var element = $(id);
      return { width: element.offsetWidth, height: element.offsetHeight };
    }
    function marginsOf(id) {
      var style = win.getComputedStyle($(id));
      return {
        width: parseFloat(style.marginLeft) + parseFloat(style.marginRight),
        height: parseFloat(style.marginTop) + parseFloat(style.marginBottom)
      };
    }
    function withMargins(id) {
      var box = size(id), margins = marginsOf(id);
      return { width: box.width + margins.width, height: box.height + margins.height };
    }
    // Where the picture goes now: its size in CSS pixels and the canvas's
    // rows; null until there is a program to place it.
    function fit() {
      var stage = $('stage').getBoundingClientRect();
      var gap = parseFloat(win.getComputedStyle($('stage')).rowGap) || 0;
      var room;
      if (!touchQuery.matches) {
        room = roomFor(stage, [withMargins('message-box'), withMargins('keypad'), withMargins('tools')], [],
          { rows: 0, columns: 0 });
      } else if (stage.width > stage.height) {
        // On its side: the picture's column is the message's, between the
        // side columns; the message and the keys are beneath it.
        room = roomFor({ width: size('message-box').width, height: stage.height },
          [size('message-box'), size('keypad')], [], { rows: 2 * gap, columns: 0 });
      } else {
        var pads = [withMargins('move'), withMargins('act')];
        var tallest = pads[0].height > pads[1].height ? pads[0] : pads[1];
        room = roomFor(stage, [size('message-box'), size('keypad'), tallest, size('tools')], [],
          { rows: 5 * gap, columns: 0 });
      }
      var ratio = win.devicePixelRatio || 1;
      var at = placement(room, ratio, shape, !touchQuery.matches, rule.place, pictureRows);
      if (!at) return null;
      placedAt = ratio;
      canvas.style.width = at.width + 'px';
      canvas.style.height = at.height + 'px';
      onDevicePixels(ratio);
      layOut(at.rows);
      return at;
    }

    // The picture's corner moved onto a whole device pixel: centred at a
    // ratio such as 1.5 it may fall between two, and the browser then
    // draws some picture rows a device row shorter or taller than the rest.
    function onDevicePixels(ratio) {
      canvas.style.left = canvas.style.top = '0px';
      var box = canvas.getBoundingClientRect();
      function nudge(css) { return (Math.round(css * ratio) - css * ratio) / ratio; }
      canvas.style.left = nudge(box.left) + 'px';
      canvas.style.top = nudge(box.top) + 'px';
    }

    // The whole screen, and on a phone the screen on its side, where the
    // browser allows it.
    var full = $('full-screen');
    var root = doc.documentElement;
    if (doc.fullscreenEnabled && root.requestFullscreen) {
      full.hidden = false;
      full.addEventListener('click', function () {
        full.blur();
        if (doc.fullscreenElement) {
          doc.exitFullscreen().catch(function () {});
          return;
        }
        root.requestFullscreen({ navigationUI: 'hide' }).then(function () {
          var orientation = win.screen && win.screen.orientation;
          if (touchQuery.matches && orientation && orientation.lock) {
            return orientation.lock('landscape').catch(function () {});
          }
        }).catch(function () {});
      });
      doc.addEventListener('fullscreenchange', function () {
        full.setAttribute('aria-pressed', doc.fullscreenElement ? 'true' : 'false');
        fit();
      });
    }

    // The room changes with the window, the phone turned, the safe areas
    // and the whole screen: the stage's size tells each. On a desktop the
    // bands beneath the picture grow and shrink with what they offer, which
    // moves the picture and changes its room.
    win.addEventListener('resize', fit);
    if (win.ResizeObserver) {
      var watch = new win.ResizeObserver(function () { fit(); });
      ['stage', 'message-box', 'keypad', 'tools'].forEach(function (id) { watch.observe($(id)); });
    }
    if (touchQuery.addEventListener) touchQuery.addEventListener('change', fit);
    // So does the number of device pixels a CSS pixel (the window taken to
    // another screen), which may leave every CSS size as it was: the
    // browser tells it as a change of resolution, or the next picture
    // drawn finds it.
    (function watchRatio() {
      var query = win.matchMedia && win.matchMedia('(resolution: ' + (win.devicePixelRatio || 1) + 'dppx)');
      if (!query || !query.addEventListener) return;
      query.addEventListener('change', function () {
        fit();
        watchRatio();
      }, { once: true });
    }());
    return {
      fit: fit,
      // Shows the picture in the shape named `name`, kSquare or
      // kFourByThree.
      setShape: function (name) {
        shape = name === kFourByThree ? kFourByThree : kSquare;
        fit();
      },
      // Shows `rgba`, the 720x400 picture.
      draw: function (rgba) {
        frame.set(rgba);
        if (placedAt && placedAt !== (win.devicePixelRatio || 1)) fit();
        paint();
      },
      // A canvas that holds the picture last shown at its shape, one pixel
      // for each of its columns: the canvas on view with square pixels, a
      // picture 720x540 at 4:3 (as the program exports it).
      picture: function () {
        if (shape === kSquare) return canvas;
        var one = rule.place(canvas.width, 65535, shape, true);
        var named = one && rule.rows(one.height);
        if (!named) return canvas;
        var out = doc.createElement('canvas');
        out.width = canvas.width;
        out.height = one.height;
        var context = out.getContext('2d');
        var picture = context.createImageData(out.width, out.height);
        copyRows(picture.data, frame, named, rowBytes);
        context.putImageData(picture, 0, 0);
        return out;
      }
    };
  }

  // The switch between the two shapes, on at 4:3, as the Sound switch
  // reads ("4:3 on", "4:3 off"); the choice is remembered. `env`: button;
  // remembered(), the name kept (anything else is square pixels);
  // remember(name); setShape(name).
  function makeShapeSwitch(env) {
    var shape = env.remembered() === kFourByThree ? kFourByThree : kSquare;
    function show() {
      var on = shape === kFourByThree;
      env.button.setAttribute('aria-checked', on ? 'true' : 'false');
      env.button.textContent = on ? '4:3 on' : '4:3 off';
      env.setShape(shape);
    }
    env.button.addEventListener('click', function () {
      shape = shape === kFourByThree ? kSquare : kFourByThree;
      env.remember(shape);
      show();
    });
    show();
    return { shape: function () { return shape; } };
  }

  return { roomFor: roomFor, placement: placement, copyRows: copyRows, start: start,
           makeShapeSwitch: makeShapeSwitch };
}());
if (typeof module === 'object' && module.exports) module.exports = vxLayout;
