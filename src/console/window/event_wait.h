#pragma once
// How long the window waits for its events: until the deadline of the game's
// own sleep and no longer, and without one for as long as no event comes, so
// that nothing but the game's own deadlines and what happens on the display
// wakes the program. Pure, tested without a display.

#include <cstdint>

namespace vx::window {

// Milliseconds for SDL_WaitEventTimeout from `now` to `deadline_ns` (both in
// nanoseconds): rounded up, so that a wait never ends before its deadline;
// 0 for a deadline already past; -1 (until an event comes) for `no_deadline`.
int event_wait_ms(std::int64_t deadline_ns, std::int64_t now, std::int64_t no_deadline);

}  // namespace vx::window
