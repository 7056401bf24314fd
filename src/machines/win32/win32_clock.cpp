/*
 * Reads Windows' clocks for timestamps and seeds, and turns deadlines into wait timeouts. The
 * performance counter, scaled to nanoseconds, also feeds the seed.
 */
#include "machines/win32/win32_clock.h"

#include <windows.h>

#include <mmsystem.h>

#include "console/window/event_wait.h"

namespace vx::win32 {

std::int64_t monotonic_ns() {
  // Fixed while the system runs, so it is asked for once.
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  // At a frequency of 10,000,000, a count of 25,000,000 gives 2 s plus 500,000,000 ns.
  const std::int64_t c = counter.QuadPart;
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return c / frequency * 1'000'000'000 + c % frequency * 1'000'000'000 / frequency;
}

std::uint64_t clock_seed() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  std::uint64_t seed = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  seed ^= static_cast<std::uint64_t>(monotonic_ns()) * 0x9E3779B97F4A7C15ULL;
  seed ^= static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40;
  return seed;
}

FineTimer::FineTimer() : set_(::timeBeginPeriod(1) == TIMERR_NOERROR) {}

FineTimer::~FineTimer() {
  // Only a successful timeBeginPeriod is matched by an end.
  if (set_) ::timeEndPeriod(1);
}

unsigned long wait_ms(std::int64_t deadline, std::int64_t now, std::int64_t no_deadline) {
  const int ms = window::event_wait_ms(deadline, now, no_deadline);
  // A negative result means no time limit.
  return ms < 0 ? INFINITE : static_cast<unsigned long>(ms);
}

}  // namespace vx::win32
