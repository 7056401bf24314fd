/*
 * Schedules tones end to start on a nanosecond time line, oldest first. Each query and push first
 * drops the tones over by `now`, so an empty deque means silence and the next push starts a new
 * run.
 */
#include "console/tone_queue.h"

#include <algorithm>
#include <cmath>

#include "console/clock.h"
#include "console/rounding.h"

namespace vx {

std::int64_t tone_ticks(double ticks) {
  // Written as a negation so that NaN gives one tick too.
  if (!(ticks > 0)) return 1;
  const double r = round_half_even(std::min(ticks, 65535.0));
  return r < 1 ? 1 : static_cast<std::int64_t>(r);
}

void ToneQueue::forget_finished(std::int64_t now) const {
  while (!tones_.empty() && tones_.front().end_ns <= now) tones_.pop_front();
}

int ToneQueue::unfinished(std::int64_t now) const {
  forget_finished(now);
  return static_cast<int>(tones_.size());
}

std::int64_t ToneQueue::room_at(std::int64_t now) const {
  forget_finished(now);
  if (static_cast<int>(tones_.size()) < kCapacity) return now;
  // With exactly four unfinished tones this is the front one; with five, the second, since two
  // must end first.
  return tones_[tones_.size() - kCapacity].end_ns;
}

std::int64_t ToneQueue::idle_at(std::int64_t now) const {
  forget_finished(now);
  return tones_.empty() ? now : tones_.back().end_ns;
}

Tone ToneQueue::push(double freq_hz, std::int64_t ticks, std::int64_t now) {
  forget_finished(now);
  if (tones_.empty()) {
    run_start_ns_ = now;
    run_ticks_ = 0;
  }
  Tone t;
  t.freq_hz = freq_hz;
  t.ticks = ticks;
  // tick_start_ns rounds up, so a run that starts on a tick boundary keeps
  // every tone's start within its tick.
  t.start_ns = run_start_ns_ + tick_start_ns(run_ticks_);
  run_ticks_ += ticks;
  t.end_ns = run_start_ns_ + tick_start_ns(run_ticks_);
  tones_.push_back(t);
  return t;
}

}  // namespace vx
