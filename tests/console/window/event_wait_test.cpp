// The window's wait for events: never shorter than the game's own sleep,
// never a timer of its own without a deadline.

#include "console/window/event_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vx::window {
namespace {

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

TEST(EventWait, WaitsUntilTheDeadlineAndNoLongerOrForAnEvent) {
  const struct {
    const char* what;
    std::int64_t deadline;
    std::int64_t now;
    int ms;
  } cases[] = {
      {"no deadline: only an event ends it", kNone, 5, -1},
      {"no deadline, late in the run", kNone, kNone - 1, -1},
      {"a deadline past", 1'000, 2'000, 0},
      {"a deadline now", 2'000, 2'000, 0},
      {"a part of a millisecond: a whole one", 2'001, 2'000, 1},
      {"exactly one millisecond", 1'002'000, 2'000, 1},
      {"a hair over one: two", 1'002'001, 2'000, 2},
      {"a fall interval of a second, not cut", 1'000'000'000, 0, 1000},
      {"ten minutes in one wait", 600'000'000'000, 0, 600'000},
      {"weeks away: as long as SDL can wait", kNone - 1, 0, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(event_wait_ms(c.deadline, c.now, kNone), c.ms);
  }
}

}  // namespace
}  // namespace vx::window
