/*
 * Turns moments into frames by holding back up to two pictures: the current one, whose delay is
 * still open, and a candidate to follow it. Each new moment first settles the candidate, which
 * either closes the current frame and replaces it or is dropped. Finishing writes what is held and
 * resets both, so the next picture shown starts a new animation.
 */
#include "machines/export/timeline.h"

#include <utility>

namespace vx::exporter {

std::int64_t centiseconds(std::int64_t ns) {
  constexpr std::int64_t kNanos = 10'000'000;
  // Division truncates toward zero, so negatives need their own form to round a half up:
  // -15,000,000 gives -1, not -2.
  return ns >= 0 ? (ns + kNanos / 2) / kNanos : -((-ns + kNanos / 2 - 1) / kNanos);
}

void Timeline::settle(std::int64_t now_cs) {
  if (!candidate_.set) return;
  candidate_.set = false;
  // A candidate from 10 is dropped at 11 but kept at 12, where the current frame is written as
  // ending at 10.
  if (now_cs - candidate_.start_cs < kShortestFrameCs) return;
  out_.write(current_.picture, candidate_.start_cs - current_.start_cs);
  current_.picture = std::move(candidate_.picture);
  current_.start_cs = candidate_.start_cs;
}

void Timeline::show(const Picture& picture, std::int64_t at_ns) {
  const std::int64_t now = centiseconds(at_ns);
  if (!current_.set) {
    current_ = {picture, 0, true};
    return;
  }
  settle(now);
  if (picture == current_.picture) return;
  if (now - current_.start_cs < kShortestFrameCs) {
    // The first picture, gone again at once: this one takes its place.
    current_.picture = picture;
    return;
  }
  candidate_.picture = picture;
  candidate_.start_cs = now;
  candidate_.set = true;
}

void Timeline::finish(const Picture& picture, std::int64_t at_ns) {
  const std::int64_t end = centiseconds(at_ns);
  if (!current_.set) current_ = {picture, 0, true};
  // A candidate that is itself the last picture is not settled, since that could drop it for being
  // too short.
  if (candidate_.set && candidate_.picture != picture) settle(end);
  if (candidate_.set) {
    // The last picture came shortly before the end: it is kept all the same.
    out_.write(current_.picture, candidate_.start_cs - current_.start_cs);
    out_.write(candidate_.picture, end - candidate_.start_cs);
  } else if (picture == current_.picture) {
    out_.write(current_.picture, end - current_.start_cs);
  } else {
    out_.write(current_.picture, end - current_.start_cs);
    out_.write(picture, 0);
  }
  current_ = {};
  candidate_ = {};
}

}  // namespace vx::exporter
