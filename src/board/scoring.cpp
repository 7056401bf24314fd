#include "board/scoring.h"

#include "board/saturate.h"

namespace vx {

namespace {
// From level 7 on the pace restarts at 600 polls and junk rows rise every
// 20 - level landings.
void apply_junk_level_speed(GameState& s) {
  s.junk_interval = saturate16(20 - std::int64_t{s.level});
  s.junk_counter = 0;
  s.fall_polls = saturate16(600 - 100 * (std::int64_t{s.level} - 7));
}
}  // namespace

void apply_speed_rule(GameState& s) {
  if (s.level <= 6) {
    s.fall_polls = saturate16(700 - 100 * std::int64_t{s.level});
  } else {
    apply_junk_level_speed(s);
  }
}

void add_landing_award(Game& game) {
  GameState& s = game.state;
  const std::int64_t width = game.shapes.width(s.piece_kind, s.piece_orient);
  const std::int64_t base_points = 10 * (5 - width) * std::int64_t{s.level} * std::int64_t{s.drop_span};
  // Keeping the well from level to level doubles the award.
  const std::int64_t award = base_points / 2 + std::int64_t{game.settings.keep_screen} * base_points / 2;
  s.score = saturate32(std::int64_t{s.score} + award);
}

void advance_level(Game& game) {
  GameState& s = game.state;
  s.level_clears = 0;
  s.level = saturate16(std::int64_t{s.level} + 1);
  s.level_up = 1;
  if (s.level >= 7) {
    apply_junk_level_speed(s);
  } else {
    s.fall_polls = saturate16(std::int64_t{s.fall_polls} - 100);
  }
  // Fanfare: 39 tones up from 400 Hz, then 39 down from 10000 Hz.
  for (int f = 400; f <= 9900; f += 250) game.con.play_tone(f, 0.25);
  for (int f = 10000; f >= 500; f -= 250) game.con.play_tone(f, 0.25);
}

}  // namespace vx
