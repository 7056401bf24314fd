#pragma once
// Game counters are 16-bit (the score 32-bit). Values are computed in a wide
// type and stored through these, so that a counter stops at its limit instead
// of wrapping round however far the level climbs.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vx {

inline std::int16_t saturate16(std::int64_t x) {
  return static_cast<std::int16_t>(
      std::clamp<std::int64_t>(x, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

inline std::int32_t saturate32(std::int64_t x) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(x, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vx
