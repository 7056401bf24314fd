#pragma once
// When the window draws: only when what it would show has changed (a cell
// of the screen model, or the lit half of a blink that is on view), at most
// about 60 times a second, and never while a held frame must stay on view
// (until the next wait has ended). Pure, so it is tested in made-up time.

#include <cstdint>

#include "console/screen.h"

namespace vx::window {

// What a frame shows, as far as deciding to draw it goes: the screen
// model's version and the lit or dark half of each blink, counted only
// while that blink is on view (the cursor while it is shown, the text blink
// while a blinking cell is on screen).
struct Look {
  std::uint64_t version = 0;
  bool cursor_lit = false;
  bool text_lit = false;
  friend bool operator==(const Look&, const Look&) = default;
};

// Whether any cell on the screen blinks (a foreground of 16..31).
bool has_blinking_cell(const Screen& screen);

class PresentPacer {
 public:
  static constexpr std::int64_t kFrameNanos = 1'000'000'000 / 60;

  struct Decision {
    bool present = false;      // draw now
    std::int64_t due_in = -1;  // otherwise: nanoseconds until it may (-1: nothing to draw)
  };

  // At a moment `now` of a wait, the frame to show being `look`; `redraw`
  // when the window lost its picture (exposed, resized).
  Decision at(std::int64_t now, const Look& look, bool redraw) const {
    const bool changed = redraw || !presented_ || look != shown_;
    if (!changed || held_) return {};
    const std::int64_t since = now - last_;
    if (!presented_ || since >= kFrameNanos) return {true, -1};
    return {false, kFrameNanos - since};
  }

  void presented(std::int64_t now, const Look& look) {
    last_ = now;
    shown_ = look;
    presented_ = true;
  }

  // A frame drawn now that must stay on view through the next wait.
  void hold(std::int64_t now, const Look& look) {
    presented(now, look);
    held_ = true;
  }
  bool held() const { return held_; }

  void wait_ended() { held_ = false; }

 private:
  std::int64_t last_ = 0;
  Look shown_;
  bool presented_ = false;
  bool held_ = false;
};

}  // namespace vx::window
