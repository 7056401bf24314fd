/*
 * Decides when a waiting program shows a frame, by comparing the picture wanted with the one last
 * presented. Call content before at: it also notes whether a blink is on view, which at needs to
 * find the next wake.
 */
#include "console/frame_pacer.h"

#include <algorithm>

#include "console/view.h"

namespace vx {

FrameContent FramePacer::content(const Screen& screen, std::int64_t now, bool draws_blink) {
  FrameContent content;
  content.version = screen.version();
  blinks_on_view_ = false;
  if (!draws_blink) return content;
  if (screen.version() != scanned_version_) {
    scanned_version_ = screen.version();
    text_blinks_ = has_blinking_cell(screen);
    cursor_shown_ = screen.cursor_visible();
  }
  // With no blink on view both lit flags stay false, so passing time alone never makes the content
  // differ.
  if (!text_blinks_ && !cursor_shown_) return content;
  blinks_on_view_ = true;
  const BlinkPhase phase = blink_phase_at(now);
  content.cursor_lit = cursor_shown_ && phase.cursor_on;
  content.text_lit = text_blinks_ && phase.text_on;
  return content;
}

FramePacer::Decision FramePacer::at(std::int64_t now, const FrameContent& content, bool lost) const {
  // While held, next stays kNever, so no frame falls due until wait_ended.
  if (held_) return {};
  Decision d;
  const bool changed = lost || !presented_ || content != shown_;
  if (changed) {
    if (!presented_ || now - last_ >= kFrameNanos) return {true, kNever};
    // Too soon after the last frame: one shown at 100 ms puts a change at 105 off to about 116.7.
    d.next = last_ + kFrameNanos;
  }
  // A blink on view changes the picture at its next flip.
  if (blinks_on_view_) d.next = std::min(d.next, next_blink_flip_ns(now));
  return d;
}

void FramePacer::presented(std::int64_t now, const FrameContent& content) {
  last_ = now;
  shown_ = content;
  presented_ = true;
}

void FramePacer::hold(std::int64_t now, const FrameContent& content) {
  presented(now, content);
  held_ = true;
}

}  // namespace vx
