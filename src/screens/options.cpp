#include "screens/options.h"

#include <optional>
#include <string>

#include "console/fields.h"
#include "console/rounding.h"

namespace vx {

namespace {

constexpr int kBoxRow = 6;
constexpr int kBoxCol = 19;
constexpr int kBoxInside = 43;  // columns 20..62
constexpr int kBoxSides = 9;    // rows 7..15

// Blanks the space after "?" and the first three typed characters.
const std::string kBlank4 = "    ";

void draw_box(Console& con) {
  con.set_color(4, 1);
  con.locate(kBoxRow, kBoxCol);
  con.print_text("\xC9" + std::string(kBoxInside, '\xCD') + "\xBB", true);
  for (int i = 1; i <= kBoxSides; ++i) {
    con.locate(kBoxRow + i, kBoxCol);
    con.print_text("\xBA" + std::string(kBoxInside, ' ') + "\xBA", true);
  }
  con.locate(kBoxRow + kBoxSides + 1, kBoxCol);
  con.print_text("\xC8" + std::string(kBoxInside, '\xCD') + "\xBC", true);
}

void draw_labels(Console& con) {
  con.set_color(7, 1);
  con.locate(8, 21);
  con.print_text("Skill level (1-7)", true);
  con.locate(10, 21);
  con.print_text("Number of initial junk rows (0-10)", true);
  con.locate(12, 21);
  con.print_text("Erase screen after each level (Y/N)", true);
  con.locate(14, 21);
  con.print_text("Play", true);
}

// Asks at (row, col) until the typed number, rounded half to even, lies in
// lo..hi; a 0 becomes `zero_means`. The answer is shown one column right of
// the question mark; a rejected answer blanks four columns there instead.
// A number outside the 16-bit range is rejected like any other.
std::int16_t ask_number(Console& con, Awaited question, int row, int col, std::int16_t lo, std::int16_t hi,
                        std::int16_t zero_means) {
  con.awaiting(question);
  for (;;) {
    con.locate(row, col);
    std::optional<std::int16_t> value = to_int16(numeric_field(con.read_line("")));
    if (value && *value == 0) value = zero_means;
    con.locate(row, col + 1);
    if (value && *value >= lo && *value <= hi) {
      con.print_number(*value, true);
      return *value;
    }
    con.print_text(kBlank4, true);
  }
}

}  // namespace

void run_options_screen(Game& game) {
  Console& con = game.con;
  con.set_color(0, 0);
  con.clear_screen();
  draw_box(con);
  draw_labels(con);

  game.settings.level = ask_number(con, Awaited::kSkillLevel, 8, 38, 1, 7, 1);
  game.settings.junk_rows = ask_number(con, Awaited::kJunkRows, 10, 55, 0, 10, 0);

  con.awaiting(Awaited::kEraseAnswer);
  con.locate(12, 56);
  const std::string erase_answer = string_field(con.read_line("")).substr(0, 1);
  con.locate(12, 58);
  if (erase_answer == "N" || erase_answer == "n") {
    game.settings.keep_screen = 1;
    con.print_text("No", true);
  } else {
    game.settings.keep_screen = 0;
    con.print_text("Yes", true);
  }

  con.locate(14, 29);
  con.print_text("Ready or Not...Press Enter!", true);

  // Any key goes on, and is consumed; one typed ahead goes on at once.
  con.awaiting(Awaited::kAnyKey);
  do {
    con.wait_key();
  } while (con.poll_key().empty());

  con.awaiting(Awaited::kNothing);
  con.set_color(0, 0);
  con.clear_screen();
}

}  // namespace vx
