// The picture and the page around it. On a desktop the 720x400 picture is
// scaled by a whole number of device pixels, or scaled down where not even
// one fits; on a touch screen it takes all the room the controls leave it:
// upright, the whole width at the top, on its side, the height between the
// two pads. Every band of a touch screen's page has a size of its own, so
// that the picture and the controls stay where they are from screen to
// screen. Never blurred, never cut. The Full screen button asks the browser
// for the whole screen, and on a phone to turn it on its side.
var vxLayout = (function () {
  'use strict';

  // The shapes the picture is shown in, as width over height: the text
  // screen's pixels square, as the program draws them. A second shape (the
  // 4:3 of the screen it was made for) is one more entry here, chosen with
  // setShape().
  var shapes = { square: 720 / 400 };

  // The size in CSS pixels of a picture `pixels` wide, of `aspect` (width
  // over height), shown as large as a room of `room.width` x `room.height`
  // allows. With `ratio` (device pixels per CSS pixel) its width is a whole
  // number of device pixels per picture pixel, when at least one fits.
  function pictureSize(room, aspect, pixels, ratio) {
    var width = Math.max(1, Math.min(room.width, room.height * aspect));
    if (ratio) {
      var whole = Math.floor(width * ratio / pixels + 1e-9);
      if (whole >= 1) width = whole * pixels / ratio;
    }
    return { width: width, height: width / aspect };
  }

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

  function start(doc, win, touchQuery) {
    var shape = 'square';
    function $(id) { return doc.getElementById(id); }
    var canvas = $('screen');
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

    function fit() {
      var aspect = shapes[shape];
      var stage = $('stage').getBoundingClientRect();
      var gap = parseFloat(win.getComputedStyle($('stage')).rowGap) || 0;
      var room;
      if (!touchQuery.matches) {
        room = roomFor(stage, [withMargins('message-box'), withMargins('keypad'), withMargins('tools')], [],
          { rows: 0, columns: 0 });
        return show(pictureSize(room, aspect, canvas.width, win.devicePixelRatio || 1));
      }
      var pads = [withMargins('move'), withMargins('act')];
      if (stage.width > stage.height) {
        room = roomFor(stage, [size('message-box'), size('keypad'), size('tools')], pads,
          { rows: 3 * gap, columns: 2 * gap });
      } else {
        var tallest = pads[0].height > pads[1].height ? pads[0] : pads[1];
        room = roomFor(stage, [size('message-box'), size('keypad'), tallest, size('tools')], [],
          { rows: 5 * gap, columns: 0 });
      }
      return show(pictureSize(room, aspect, canvas.width, 0));
    }

    function show(picture) {
      canvas.style.width = picture.width + 'px';
      canvas.style.height = picture.height + 'px';
      return picture;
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
    // and the whole screen: the stage's size tells each.
    win.addEventListener('resize', fit);
    if (win.ResizeObserver) new win.ResizeObserver(function () { fit(); }).observe($('stage'));
    if (touchQuery.addEventListener) touchQuery.addEventListener('change', fit);
    return {
      fit: fit,
      // Shows the picture in one of `shapes`.
      setShape: function (name) {
        if (Object.prototype.hasOwnProperty.call(shapes, name)) shape = name;
        fit();
      }
    };
  }

  return { shapes: shapes, pictureSize: pictureSize, roomFor: roomFor, start: start };
}());
if (typeof module === 'object' && module.exports) module.exports = vxLayout;
