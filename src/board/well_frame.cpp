#include "board/well_frame.h"

#include <string>

namespace vx {

namespace {
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';
constexpr int kLeftColumn = 29;
constexpr int kInsideWidth = 20;
constexpr int kRed = 4;
}  // namespace

void draw_frame(Game& game) {
  Console& con = game.con;
  // The mode is already selected, so this clears nothing.
  con.set_text_mode();
  con.set_color(kRed, 0);
  con.locate(1, kLeftColumn);
  con.print_text(kTopLeft + std::string(kInsideWidth, kHorizontal) + kTopRight, true);
  // The inside is written as spaces, which also wipes the well on the screen.
  const std::string wall_row = kVertical + std::string(kInsideWidth, ' ') + kVertical;
  for (int row = 2; row <= 20; ++row) {
    con.locate(row, kLeftColumn);
    con.print_text(wall_row, true);
  }
  con.locate(21, kLeftColumn);
  con.print_text(kBottomLeft + std::string(kInsideWidth, kHorizontal) + kBottomRight, true);
}

}  // namespace vx
