/*
 * Converts between nanoseconds and tick numbers in wide integers; only delay lengths pass through
 * floating point.
 */
#include "console/clock.h"

#include <algorithm>
#include <cmath>

#include "console/rounding.h"

namespace vx {

namespace {
// 128-bit intermediates keep ns x 1193182 exact for any run length.
__extension__ typedef __int128 Wide;
constexpr Wide kNanosPerTickNumerator = static_cast<Wide>(kPeriodsPerTick) * kNanosPerSecond;
}  // namespace

std::int64_t tick_at(std::int64_t ns) {
  if (ns <= 0) return 0;
  return static_cast<std::int64_t>(static_cast<Wide>(ns) * kPitHz / kNanosPerTickNumerator);
}

std::int64_t tick_start_ns(std::int64_t tick) {
  if (tick <= 0) return 0;
  const Wide n = static_cast<Wide>(tick) * kNanosPerTickNumerator;
  // Rounds up so that tick_at gives the same tick back: tick 1 begins at 54925401.15 ns, returned
  // as 54925402.
  return static_cast<std::int64_t>((n + kPitHz - 1) / kPitHz);
}

std::int64_t ticks_to_ns(std::int64_t ticks) {
  const Wide n = static_cast<Wide>(ticks) * kNanosPerTickNumerator;
  // Rounds to nearest instead, so one tick is 54925401.
  return static_cast<std::int64_t>((n + kPitHz / 2) / kPitHz);
}

std::int64_t delay_ticks(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  // The cap keeps even infinity convertible; 0.02 s gives 0.36, hence 0 ticks.
  return static_cast<std::int64_t>(round_half_even(std::min(seconds, 86400.0) * kTicksPerSecond));
}

}  // namespace vx
