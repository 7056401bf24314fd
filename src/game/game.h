#pragma once
// The Game: all state of one run of the program, and the Console it plays on.
// The game's operations are free functions over a Game&, named after what
// they do (fall_step, fix_piece, draw_frame, ...), each in a file of its own.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board.h"
#include "console/console.h"
#include "game/shape_table.h"
#include "game/high_score_table.h"

namespace vx {

// The game-wide variables of one game. 16-bit fields hold 16-bit values;
// the score is 32-bit.
struct GameState {
  std::int32_t score = 0;
  std::int16_t level = 1;
  std::int16_t fall_polls = 600;
  std::int16_t junk_interval = 0;
  std::int16_t junk_counter = 0;
  std::int16_t junk_density = 6;
  std::int16_t level_clears = 0;
  std::int16_t level_up = 0;
  std::int16_t game_over = 0;
  std::int16_t piece_landed = 0;
  std::int16_t drop_requested = 0;
  // The falling piece.
  std::int16_t piece_kind = 1;
  std::int16_t piece_orient = 1;
  std::int16_t piece_color = 1;
  std::int16_t piece_col = 36;
  std::int16_t piece_row = 1;
  std::int16_t draw_mode = 1;
  // Results of the last fall step.
  std::int16_t blocked = 0;
  std::int16_t drop_span = 21;
  std::int16_t landing_row = 1;
  // Rows completed by the landing being fixed.
  std::array<std::int16_t, 10> full_rows{};
  std::int16_t full_count = 0;
  // The player pressed Escape during a fall interval: the game ends at once.
  std::int16_t escape_pressed = 0;
};

// The options screen's answers.
struct GameSettings {
  std::int16_t level = 1;        // starting level 1..7
  std::int16_t junk_rows = 0;    // 0..10
  std::int16_t keep_screen = 0;  // 1: the well carries over from level to level
};

// Base kinds of the three previous pieces (slots 1..3, oldest first) and the
// candidate being tested (slot 4). Never reset within a run.
using RecentKinds = std::array<std::int16_t, 4>;

struct Game {
  explicit Game(Console& console) : con(console) {}

  Console& con;
  GameState state;
  GameSettings settings;
  Board board;
  RowFill row_fill;
  ShapeTable shapes;
  HighScoreTable high_scores;
  RecentKinds recent_kinds{};
  std::string cell_glyph = "\xB1\xB1";  // two medium-shade blocks
  std::string key_text;                // the text of the last keyboard poll

  // The high-score file, by the name the game reads and saves it under
  // wherever it lives; where that is, as the player is told of it (the same
  // name in the current folder, or its place among the player's data); and
  // what went wrong reading or saving it: each problem once, in the order
  // met, for the program to tell the player a line each after giving the
  // terminal back.
  static constexpr const char* kHighScoreFile = "HIGHSCOR";
  std::string high_score_place = kHighScoreFile;
  std::vector<std::string> high_score_problems;
  // The file is a symbolic link: it is neither read nor written.
  bool high_score_file_left_alone = false;
};

}  // namespace vx
