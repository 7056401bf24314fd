#pragma once
// The tones handed to an audio output that it has not started yet, in order,
// with their places on a clock: those queued while the output opens (on a
// thread of its own, or after a rest since the last tone died away), while a
// browser waits for a key before it starts sound, or while the output plays
// the tones before them. Pure, and shared by every audio output.
//
// An output that is ready late starts the first tone waiting whole, from the
// moment it is ready, and the tones queued behind it back to back after it,
// whole: none is cut or dropped for being late. The lateness comes out of
// the next silence: a tone that follows a gap starts at its own place on the
// schedule, or as soon as the tones before it have played if that place is
// past, so the sound is back on the schedule at the first gap long enough.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "console/tone_queue.h"

namespace vx {

class PendingTones {
 public:
  // A bound on memory: more are not kept (the game queues at most some 18
  // tones a second, so this is minutes of them).
  static constexpr std::size_t kMost = 4096;
  // A tone over by this long is given up: an output that takes longer than
  // that to be ready has failed as far as a player can tell, and what it
  // would play then belongs to a moment long gone. Longer than any opening
  // or closing of a sound server that works, and than the longest run of
  // back-to-back tones that a late opening delays (the level fanfare).
  static constexpr std::int64_t kMostLateNs = 5'000'000'000;
  // Tones closer than this (a clock read twice) follow one another.
  static constexpr std::int64_t kJoinNs = 1'000'000;

  // A tone that sounds from tone.start_ns to tone.end_ns, on the clock that
  // `now` reads; it goes behind those already waiting. Those given up by
  // `now` are forgotten first.
  void add(const Tone& tone, std::int64_t now);

  // What an output that renders from `now` on starts now, oldest first: the
  // first tone waiting once its place has come (at once when it is past),
  // and each after it that follows the one started before it back to back,
  // so that the output plays them one after another, whole. The rest wait
  // for their own places.
  std::vector<Tone> due(std::int64_t now);

  // For an output that could not sound until `now` and keeps the tones'
  // time in silence until then: the tones not over yet, oldest first, and
  // none waiting afterwards.
  std::vector<Tone> take_unfinished(std::int64_t now);

  void clear() { tones_.clear(); }
  std::size_t size() const { return tones_.size(); }
  bool empty() const { return tones_.empty(); }
  // Tones given up so far: over for longer than kMostLateNs, or beyond kMost.
  std::int64_t given_up() const { return given_up_; }

 private:
  void forget_given_up(std::int64_t now);
  std::deque<Tone> tones_;
  std::int64_t last_end_ = INT64_MIN / 2;  // where the last tone started by due() ends
  std::int64_t given_up_ = 0;
};

}  // namespace vx
