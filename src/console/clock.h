#pragma once
// The 18.2 Hz clock tick and its conversions to nanoseconds of real time,
// and the pace of the control loop's passes.

#include <cstdint>

namespace vx {

// The counter itself ticks at 1193182 / 65536 Hz (18.2065124...); delays are
// counted with the customary round figure 18.20648193359375 ticks a second
// (1193180 / 65536), so that 1 s is 18 ticks, 2 s 36 and 3 s 55.
inline constexpr std::int64_t kPitHz = 1193182;
inline constexpr std::int64_t kPeriodsPerTick = 65536;
inline constexpr double kTicksPerSecond = 18.20648193359375;
inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// The control loop's pass schedule: 600 passes a second, counted exactly.
inline constexpr std::int64_t kPassesPerSecond = 600;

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
