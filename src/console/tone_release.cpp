/*
 * Keeps tones in the order added and releases them from the front, stopping at the first not yet
 * due.
 */
#include "console/tone_release.h"

#include <algorithm>

namespace vx {

bool ToneRelease::add(const Tone& tone) {
  if (waiting_.size() >= kMost) return false;
  waiting_.push_back(tone);
  sounding_until_ = std::max(sounding_until_, tone.end_ns);
  return true;
}

std::vector<Tone> ToneRelease::due(std::int64_t now) {
  std::vector<Tone> out;
  while (!waiting_.empty()) {
    const Tone& tone = waiting_.front();
    // A start equal to the last released end goes early, keeping runs unbroken.
    if (tone.start_ns != released_until_ && tone.start_ns > now) break;
    released_until_ = tone.end_ns;
    out.push_back(tone);
    waiting_.pop_front();
  }
  return out;
}

}  // namespace vx
