/*
 * Reads the system clocks and sleeps, with time as one count of nanoseconds.
 */
#include "machines/posix/posix_clock.h"

#include <ctime>

#include <unistd.h>

namespace vx::posix {

std::int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::uint64_t clock_seed() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const auto ns = static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
  // The multiplier is odd, so two processes reading the same instant still get different seeds.
  return ns ^ (static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u);
}

void sleep_ns(std::int64_t ns) {
  if (ns <= 0) return;
  // 1'500'000'000 splits into 1 s and 500'000'000 ns.
  const timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  nanosleep(&ts, nullptr);
}

}  // namespace vx::posix
