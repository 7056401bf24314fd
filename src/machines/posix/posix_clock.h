#pragma once
// Time and seeds from the POSIX clocks, for the machines that run on them.

#include <cstdint>

namespace vx::posix {

// The monotonic clock in nanoseconds.
std::int64_t monotonic_ns();

// A seed that differs from run to run: the wall clock mixed with the
// process id.
std::uint64_t clock_seed();

// Sleeps for `ns` nanoseconds (nothing for 0 or less).
void sleep_ns(std::int64_t ns);

}  // namespace vx::posix
