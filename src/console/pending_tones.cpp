/*
 * Keeps up to kMost tones until they end, and hands over the unfinished ones, leaving the list
 * empty.
 */
#include "console/pending_tones.h"

#include <algorithm>

namespace vx {

// Stops at the first unfinished tone, so tones must come in order.
void PendingTones::forget_over(std::int64_t now) {
  while (!tones_.empty() && tones_.front().end_ns <= now) tones_.pop_front();
}

void PendingTones::add(const Tone& tone, std::int64_t now) {
  forget_over(now);
  if (tones_.size() < kMost && tone.end_ns > now) tones_.push_back(tone);
}

std::vector<Tone> PendingTones::take_unfinished(std::int64_t now) {
  forget_over(now);
  std::vector<Tone> out(tones_.begin(), tones_.end());
  tones_.clear();
  return out;
}

PendingTones::Handover PendingTones::take_from(std::int64_t now) {
  Handover handover;
  handover.tones = take_unfinished(now);
  // A first tone begun at 100 gives 30 at 130, and 0 at 90.
  if (!handover.tones.empty()) handover.first_over_ns = std::max<std::int64_t>(now - handover.tones.front().start_ns, 0);
  return handover;
}

}  // namespace vx
