/*
 * Keeps waiting tones in a queue, oldest at the front, and drops stale ones before adding or
 * handing out more.
 */
#include "console/pending_tones.h"

namespace vx {

void PendingTones::forget_given_up(std::int64_t now) {
  while (!tones_.empty() && tones_.front().end_ns < now - kMostLateNs) {
    tones_.pop_front();
    ++given_up_;
  }
}

void PendingTones::add(const Tone& tone, std::int64_t now) {
  forget_given_up(now);
  if (tones_.size() >= kMost) {
    ++given_up_;
    return;
  }
  tones_.push_back(tone);
}

std::vector<Tone> PendingTones::due(std::int64_t now) {
  forget_given_up(now);
  std::vector<Tone> out;
  while (!tones_.empty()) {
    const Tone& next = tones_.front();
    // Measured from the end of the tone before, not from now: after one ending at 100 ms, a tone
    // starting at 101 ms goes out even when now is 50 ms.
    const bool follows = next.start_ns <= last_end_ + kJoinNs;
    if (!follows && next.start_ns > now) break;
    last_end_ = next.end_ns;
    out.push_back(next);
    tones_.pop_front();
  }
  return out;
}

std::vector<Tone> PendingTones::take_unfinished(std::int64_t now) {
  std::vector<Tone> out;
  for (const Tone& tone : tones_)
    if (tone.end_ns > now) out.push_back(tone);
  tones_.clear();
  return out;
}

}  // namespace vx
