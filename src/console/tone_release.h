#pragma once
// When an audio output hands each tone to its synthesiser, so that every
// tone sounds whole however late the output is ready (an opening after a
// rest, a device that takes its time): a tone that follows the tone before
// it straight away goes at once, to sound right after it; any other tone
// goes once its own start has come. A synthesiser still busy with late
// tones then plays it after them, so the lateness comes out of the silence
// between them, never out of a tone, and at the first long enough silence
// the sound is back on the game clock's schedule. Pure, for every audio
// output that feeds a SquareSynth from a clock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "console/tone_queue.h"

namespace vx {

class ToneRelease {
 public:
  // Enough for an opening that takes seconds; more are not kept.
  static constexpr std::size_t kMost = 1024;

  // A tone that sounds from tone.start_ns to tone.end_ns on the clock that
  // due() is asked with. False when kMost tones wait already (it is not
  // kept).
  bool add(const Tone& tone);

  // The tones to hand to the synthesiser at `now`, oldest first.
  std::vector<Tone> due(std::int64_t now);

  // A new synthesiser (the output reopened): the next tone goes when its
  // start has come.
  void restart() { released_until_ = -1; }

  bool empty() const { return waiting_.empty(); }
  std::size_t size() const { return waiting_.size(); }
  // When the last tone handed over or waiting ends on the clock.
  std::int64_t sounding_until() const { return sounding_until_; }

 private:
  std::deque<Tone> waiting_;
  std::int64_t released_until_ = -1;  // the end of the last tone handed over
  std::int64_t sounding_until_ = 0;
};

}  // namespace vx
