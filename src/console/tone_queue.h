#pragma once
// The tone queue: tones sound back to back, at most four unfinished at once.

#include <cstdint>
#include <deque>

namespace vx {

struct Tone {
  double freq_hz = 0;
  std::int64_t ticks = 1;
  std::int64_t start_ns = 0;  // when it starts sounding
  std::int64_t end_ns = 0;    // when it stops
};

// The length in whole ticks of a tone asked for `ticks`: rounded half to
// even, and a result of 0 (or less) plays one tick; at most 65535.
std::int64_t tone_ticks(double ticks);

class ToneQueue {
 public:
  static constexpr int kCapacity = 4;

  // Tones not yet finished at `now`, the sounding one included.
  int unfinished(std::int64_t now) const;

  // When the queue is full at `now`: the moment the oldest unfinished tone
  // ends and frees a place. Otherwise `now`.
  std::int64_t room_at(std::int64_t now) const;

  // When the last queued tone ends (`now` when the queue is idle).
  std::int64_t idle_at(std::int64_t now) const;

  // Queue a tone that starts when the previous one ends, or at `now` when
  // the queue is idle. The caller has made room first.
  Tone push(double freq_hz, std::int64_t ticks, std::int64_t now);

 private:
  void forget_finished(std::int64_t now) const;
  mutable std::deque<Tone> tones_;
  // Tones that follow one another are placed from the start of their run by
  // whole ticks, so their lengths never round away from the tick.
  std::int64_t run_start_ns_ = 0;
  std::int64_t run_ticks_ = 0;
};

}  // namespace vx
