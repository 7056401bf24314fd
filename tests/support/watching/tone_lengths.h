#pragma once
// Tones found in recorded samples of a square wave: where each starts, its
// frequency and how long it lasts, from the zero crossings of the wave.
//
// Each tone of the game's synthesizer starts at phase 0 with the high half
// first, so its start lies on an upward crossing (or half a period before its
// first downward one, when the previous tone was high as it began). The
// crossings of one tone are spaced by its half period; a change of spacing
// marks the next tone.

#include <cstdint>
#include <vector>

namespace vx::testing {

struct MeasuredTone {
  double freq_hz;
  double start_s;
  double length_s;  // up to the start of the next tone; 0 when silence follows
};

std::vector<MeasuredTone> measure_tones(const std::vector<std::int16_t>& samples, int sample_rate);

}  // namespace vx::testing
