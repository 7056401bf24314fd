#pragma once
// The speaker's sound: a band-limited square wave at each queued tone's
// frequency, tones back to back, silence when none is queued. Pure: it only
// fills sample buffers, so it is tested without any audio device.

#include <cstddef>
#include <cstdint>

namespace vx {

class SquareSynth {
 public:
  explicit SquareSynth(int sample_rate, float amplitude = 0.2f);

  // Queue a tone lasting `ticks` clock ticks; it starts when the tones
  // already queued have finished, or at the next rendered sample when idle.
  void queue(double freq_hz, std::int64_t ticks);

  // Fill `out` with the next `count` mono samples.
  void render(std::int16_t* out, std::size_t count);

  bool idle() const;
  int sample_rate() const { return sample_rate_; }

 private:
  int sample_rate_;
  float amplitude_;
  // (the implementation adds its own state here)
};

}  // namespace vx
