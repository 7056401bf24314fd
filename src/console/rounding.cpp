/*
 * Rounds doubles to whole numbers and narrows them to integers, giving nothing when the result
 * does not fit.
 */
#include "console/rounding.h"

#include <cfenv>
#include <cmath>

namespace vx {

double round_half_even(double x) {
  if (!std::isfinite(x)) return x;
  const double lower = std::floor(x);
  const double diff = x - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

namespace {
template <typename Int>
std::optional<Int> to_int(double x, double lo, double hi) {
  const double r = round_half_even(x);
  // The range is tested after rounding and before the cast: 32767.4 becomes 32767 and fits,
  // 32767.5 becomes 32768 and does not.
  if (!std::isfinite(r) || r < lo || r > hi) return std::nullopt;
  return static_cast<Int>(r);
}
}  // namespace

std::optional<std::int16_t> to_int16(double x) { return to_int<std::int16_t>(x, -32768.0, 32767.0); }
std::optional<std::int32_t> to_int32(double x) {
  return to_int<std::int32_t>(x, -2147483648.0, 2147483647.0);
}

}  // namespace vx
