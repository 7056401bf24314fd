#pragma once
// The tones handed to an audio output before it can play them (an output
// that opens on a thread of its own, a browser that starts sound only after
// a key, an output at rest since the last tone died away), kept with their
// place on a clock; once the output is ready, it plays what is not over yet
// from the point the schedule has reached, and the tones keep the tone
// queue's schedule either way. Pure, and shared by every audio output.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "console/tone_queue.h"

namespace vx {

class PendingTones {
 public:
  // Enough for a slow start; more are not kept.
  static constexpr std::size_t kMost = 1024;

  // A tone that sounds from tone.start_ns to tone.end_ns, on the clock that
  // `now` reads. The tones over by `now` are forgotten first.
  void add(const Tone& tone, std::int64_t now);

  // The output is ready at `now`: the tones not over yet, oldest first. The
  // schedule is empty afterwards.
  std::vector<Tone> take_unfinished(std::int64_t now);

  // What an output that starts sounding at `now` plays: the tones not over
  // yet, and how far the first is into its time (0 when it has not begun),
  // so that it is heard from that point and the tones after it keep their
  // places. The schedule is empty afterwards.
  struct Handover {
    std::vector<Tone> tones;
    std::int64_t first_over_ns = 0;
  };
  Handover take_from(std::int64_t now);

  void clear() { tones_.clear(); }
  std::size_t size() const { return tones_.size(); }

 private:
  void forget_over(std::int64_t now);
  std::deque<Tone> tones_;
};

}  // namespace vx
