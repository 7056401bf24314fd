#pragma once
// The 18.2 Hz clock tick and its conversions to nanoseconds of real time.

#include <cstdint>

namespace vx {

// The tick rate: 1193182 / 65536 Hz, exactly this binary fraction.
inline constexpr double kTicksPerSecond = 18.20648193359375;
inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// The tick counter at time `ns` (ns >= 0): floor(ns x 1193182 / 65536e9).
std::int64_t tick_at(std::int64_t ns);

// The first nanosecond of tick `tick`.
std::int64_t tick_start_ns(std::int64_t tick);

// The length of `ticks` whole ticks in nanoseconds, rounded.
std::int64_t ticks_to_ns(std::int64_t ticks);

// The number of tick changes that delay_seconds(s) waits for:
// round(s x 18.20648193359375), halves to even, for 0 <= s <= 86400.
std::int64_t delay_ticks(double seconds);

}  // namespace vx
