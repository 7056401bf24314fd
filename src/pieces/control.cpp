#include "pieces/control.h"

#include "console/keys.h"
#include "pieces/falling.h"
#include "pieces/piece_drawing.h"

namespace vx {

namespace {
// A key is told by its last byte: the scan code of an extended key, or the
// code of an ordinary one.
constexpr int kLeftCode = keys::kLeftScan;
constexpr int kRightCode = keys::kRightScan;
constexpr int kRotateCode = keys::kUpScan;
constexpr int kDropCode = keys::kSpaceCode;
constexpr int kEscapeCode = keys::kEscapeCode;
// Passes charged for each move on top of the pass itself.
constexpr int kLeftCharge = 15;
constexpr int kRightCharge = 25;
constexpr int kRotateCharge = 15;
constexpr int kRightmostColumn = 44;
// Every cell lies right of the reference column: at 34 the piece touches the
// left wall.
constexpr int kLeftmostReference = 34;

enum class MoveResult { kLanded, kRefused, kMoved };

// Probes the piece at (col, orient); draws the move when it is free. A piece
// that the entry check has already landed ends the interval instead.
MoveResult try_move(Game& game, int col, int orient) {
  GameState& s = game.state;
  const std::int16_t old_col = s.piece_col;
  const std::int16_t old_orient = s.piece_orient;
  s.piece_col = static_cast<std::int16_t>(col);
  s.piece_orient = static_cast<std::int16_t>(orient);
  fall_step(game, 1);
  s.piece_col = old_col;
  s.piece_orient = old_orient;
  if (s.piece_landed == 1) return MoveResult::kLanded;
  if (s.blocked == 1) return MoveResult::kRefused;
  s.draw_mode = 0;
  draw_piece(game);
  s.piece_col = static_cast<std::int16_t>(col);
  s.piece_orient = static_cast<std::int16_t>(orient);
  s.draw_mode = 1;
  draw_piece(game);
  return MoveResult::kMoved;
}

int key_code_of(const std::string& key_text) { return static_cast<unsigned char>(key_text.back()); }
}  // namespace

void control_loop(Game& game) {
  GameState& s = game.state;
  Console& con = game.con;
  // Counted wide: the charges may carry the count past the 16-bit limit.
  const int limit = s.fall_polls;
  int pass_count = 1;
  while (pass_count <= limit) {
    // A pass that finds no key only counts itself, so one wait covers every
    // pass up to the end of the interval and ends early in the pass during
    // which a key arrives; that pass then reads the key.
    pass_count += con.wait_passes(limit - pass_count + 1) - 1;
    game.key_text = con.poll_key();
    if (game.key_text.empty()) game.key_text.assign(1, 'A');  // no key reads as "A"
    const int key_code = key_code_of(game.key_text);
    s.drop_requested = 0;
    bool interval_over = false;
    switch (key_code) {
      case kLeftCode:
        pass_count += kLeftCharge;
        if (s.piece_col > kLeftmostReference)
          interval_over = try_move(game, s.piece_col - 1, s.piece_orient) == MoveResult::kLanded;
        break;
      case kRightCode:
        pass_count += kRightCharge;
        if (s.piece_col + game.shapes.width(s.piece_kind, s.piece_orient) < kRightmostColumn) {
          interval_over = try_move(game, s.piece_col + 1, s.piece_orient) == MoveResult::kLanded;
        }
        break;
      case kRotateCode: {
        pass_count += kRotateCharge;
        const int orient = s.piece_orient == 4 ? 1 : s.piece_orient + 1;
        const int width = game.shapes.width(s.piece_kind, orient);
        // Pushed left when the turned piece would reach past the right wall.
        const int col = width + s.piece_col > kRightmostColumn ? kRightmostColumn - width : s.piece_col;
        interval_over = try_move(game, col, orient) == MoveResult::kLanded;
        break;
      }
      case kDropCode:
        s.drop_requested = 1;
        interval_over = true;
        break;
      case kEscapeCode:
        s.escape_pressed = 1;
        return;
      default:
        break;
    }
    ++pass_count;
    if (interval_over) break;
  }
}

}  // namespace vx
