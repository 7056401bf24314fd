#include "console/window/event_wait.h"

#include <algorithm>
#include <limits>

namespace vx::window {

int event_wait_ms(std::int64_t deadline_ns, std::int64_t now, std::int64_t no_deadline) {
  if (deadline_ns == no_deadline) return -1;
  if (deadline_ns <= now) return 0;
  // A deadline weeks away waits as long as SDL can, and then again.
  constexpr std::int64_t kLongest = std::numeric_limits<int>::max();
  const std::int64_t left = deadline_ns - now;
  return static_cast<int>(std::min(left / 1'000'000 + (left % 1'000'000 != 0 ? 1 : 0), kLongest));
}

}  // namespace vx::window
