#pragma once
// Time and seeds on Windows, for the machines that run there.

#include <cstdint>

namespace vx::win32 {

// The performance counter in nanoseconds: monotonic, never goes back.
std::int64_t monotonic_ns();

// A seed that differs from run to run: the system time mixed with the
// performance counter and the process id.
std::uint64_t clock_seed();

// The scheduler's timer at a millisecond while a machine is open, so that
// a sleep ends within a millisecond of its deadline rather than the 15.6 ms
// that Windows otherwise rounds every wait up to.
class FineTimer {
 public:
  FineTimer();
  ~FineTimer();
  FineTimer(const FineTimer&) = delete;
  FineTimer& operator=(const FineTimer&) = delete;

 private:
  bool set_ = false;
};

// Milliseconds to wait from `now` to `deadline` (nanoseconds): rounded up,
// so that a wait never ends before its deadline; 0 for a deadline past, and
// no time limit (INFINITE) for `no_deadline`.
unsigned long wait_ms(std::int64_t deadline, std::int64_t now, std::int64_t no_deadline);

}  // namespace vx::win32
