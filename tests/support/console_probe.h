#pragma once
// What the tests look at inside a Console that the game never asks for: the
// screen to draw on directly, the random generator and its counts, the
// waits of the door and the control passes run.

#include <cstdint>

#include "console/console.h"

namespace vx {

class ConsoleProbe {
 public:
  static Screen& screen(Console& con) { return con.screen_; }
  static Random& random(Console& con) { return con.random_; }
  // Random numbers drawn, times seeded, and numbers drawn before the first
  // seeding: the generator is seeded at construction too, so only these tell
  // whether and when the program seeds it.
  static std::int64_t random_draws(const Console& con) { return con.draws_; }
  static int seedings(const Console& con) { return con.seedings_; }
  static std::int64_t draws_before_seeding(const Console& con) { return con.draws_before_seeding_; }
  // The waits of the door so far, and the control passes run so far.
  static std::uint64_t waits(const Console& con) { return con.waits_; }
  static std::int64_t passes_run(const Console& con) { return con.passes_run_; }
  // Keys the door has let in that the game has not read yet.
  static std::size_t pending_keys(const Console& con) { return con.keys_.size(); }
};

}  // namespace vx
