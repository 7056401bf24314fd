#include "screens/instructions.h"

#include <cmath>
#include <string>

namespace vx {

namespace {

constexpr int kFrameLeft = 10;
constexpr int kFrameInside = 60;  // columns 11..70
constexpr int kTextColumn = 14;

struct TextLine {
  int row;
  const char* text;
};

// The rules and the controls legend, each written from column 14.
constexpr TextLine kRules[] = {
    {5, "    Virxanel is a very addicting game of strategy  "},
    {6, "and quick thinking.  Objects of different shape will"},
    {7, "fall down your screen.  Your mission, should you    "},
    {8, "decide to take it, is to place the tesk in such a"},
    {9, "manner as to fill in an entire row horizontally. "},
    {10, "    Upon completing a row, it will disappear and pull"},
    {11, "down all rows above.  Once ten rows have been "},
    {12, "completed, you advance to the next level.  Points are"},
    {13, "based upon the level, height at which you drop the tesk,"},
    {14, "and the orientation of the tesk (more points when the "},
    {15, "tesk are positioned vertically)."},
    {16, "                      Controls                      "},
    {17, "  Space Bar Drops                   Rotate        "},
};

// "Tesk" under "Space Bar Drops", then the three arrows (27 left, 24 up,
// 26 right) with their names.
const std::string kControlsLine =
    std::string("       Tesk                  Left ") + "\x1B" + "    " + "\x18" + "   " + "\x1A" + " Right";

constexpr const char* kPressAnyKey = "               Press any Key to Continue";

void draw_frame(Console& con) {
  con.set_color(4, 1);
  con.locate(1, kFrameLeft);
  con.print_text("\xC9" + std::string(kFrameInside, '\xCD') + "\xBB", true);
  for (int row = 2; row <= 21; ++row) {
    con.locate(row, kFrameLeft);
    con.print_text("\xBA" + std::string(kFrameInside, ' ') + "\xBA", true);
  }
  con.locate(22, kFrameLeft);
  con.print_text("\xC8" + std::string(kFrameInside, '\xCD') + "\xBC", true);
}

// The name, each letter in its own random colour on blue.
void draw_name(Console& con) {
  const std::string name = "VIRXANEL";
  for (int k = 1; k <= 8; ++k) {
    con.locate(3, 32 + 2 * k);
    con.set_color(1 + static_cast<int>(std::floor(13.0 * con.random_unit())), 1);
    con.print_text(name.substr(static_cast<std::size_t>(k - 1), 1), true);
  }
}

void draw_text(Console& con) {
  con.set_color(7, 1);
  for (const TextLine& line : kRules) {
    con.locate(line.row, kTextColumn);
    con.print_text(line.text, true);
  }
  con.locate(18, kTextColumn);
  con.print_text(kControlsLine, true);
  con.locate(20, kTextColumn);
  con.print_text(kPressAnyKey, true);
}

}  // namespace

void show_instructions(Game& game) {
  Console& con = game.con;
  draw_frame(con);
  draw_name(con);
  draw_text(con);

  // Keys typed before the page was up do not count.
  while (!con.poll_key().empty()) {
  }
  // The key that ends the wait stays pending: it is the first keystroke of
  // the next question.
  con.awaiting(Awaited::kAnyKey);
  con.wait_key();
}

}  // namespace vx
