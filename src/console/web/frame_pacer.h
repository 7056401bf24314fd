#pragma once
// When the browser machine draws the screen into the canvas: while the game
// waits, at most 60 times a second, and only when the picture would differ
// from the one on view (a changed screen, or the blink phase of a picture
// that blinks); never while a held frame must stay on view (until the wait
// that follows it has ended). Pure, so it is tested in made-up time.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "console/render/renderer.h"

namespace vx::web {

class FramePacer {
 public:
  static constexpr std::int64_t kFrameNanos = 1'000'000'000 / 60;
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // Whether to draw now a screen at `version`.
  bool due(std::int64_t now, std::uint64_t version) const {
    if (held_) return false;
    if (!shown_) return true;
    const bool differs =
        version != shown_version_ || (shown_blinks_ && render::blink_phase_at(now) != shown_phase_);
    return differs && now - last_ >= kFrameNanos;
  }

  // The earliest time after `now` at which a drawing can be due while the
  // screen stays at `version` (kNever: only a change of the screen makes one).
  std::int64_t next_due(std::int64_t now, std::uint64_t version) const {
    if (held_) return kNever;
    if (!shown_) return now;
    const std::int64_t allowed = last_ + kFrameNanos;
    if (version != shown_version_) return std::max(now, allowed);
    if (shown_blinks_) return std::max(render::next_blink_flip_ns(now), allowed);
    return kNever;
  }

  // The canvas now shows the screen at `version`, drawn at `now`; `blinks`:
  // the picture depends on the blink phase.
  void drawn(std::int64_t now, std::uint64_t version, bool blinks) {
    shown_ = true;
    last_ = now;
    shown_version_ = version;
    shown_blinks_ = blinks;
    shown_phase_ = render::blink_phase_at(now);
  }

  // As drawn, and that picture stays on view until the next wait has ended.
  void held(std::int64_t now, std::uint64_t version, bool blinks) {
    drawn(now, version, blinks);
    held_ = true;
  }

  void wait_ended() { held_ = false; }

 private:
  bool shown_ = false;
  bool held_ = false;
  std::int64_t last_ = 0;
  std::uint64_t shown_version_ = 0;
  bool shown_blinks_ = false;
  render::BlinkPhase shown_phase_;
};

}  // namespace vx::web
