#include "pieces/load_shapes.h"
#include "screens/title.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "game/shape_data.h"
#include "game/shape_table.h"
#include "test_console.h"

namespace vx {
namespace {

// The finished title on screen rows 10..14, columns 1..80: each letter's
// cells marked with the letter, the cross with X, blanks with '.'.
const char* const kPicture[5] = {
    ".....VV......VV.IIIIII.RRRRRR..XX......XX..AAAAAA.NN......NN.EEEEEE.LL..........",
    ".....VV......VV...IIII.RR..RR....XX..XX....AA..AA.NNNNNN..NN.EEEE...LL..........",
    ".....VVVV..VVVV...IIII.RRRR........XX......AAAAAA.NNNN..NNNN.EEEEEE.LL..........",
    ".......VVVVVV.....IIII.RRRRRR....XX..XX....AA..AA.NN..NNNNNN.EE.....LL..........",
    ".........VV.....IIIIII.RR..RR..XX......XX..AA..AA.NN......NN.EEEEEE.LLLLLLLL....",
};
constexpr int kFirstRow = 10;
char picture_at(int row, int col) { return kPicture[row - kFirstRow][col - 1]; }

struct Placement {
  int kind, orient;
  double x;
  int y;
};

std::vector<Placement> title_table() {
  std::vector<Placement> out;
  ShapeDataReader reader;
  reader.restore(kTitleDataPosition);
  while (!reader.at_end()) {
    Placement p{};
    p.kind = static_cast<int>(reader.read());
    p.orient = static_cast<int>(reader.read());
    p.x = reader.read();
    p.y = static_cast<int>(reader.read());
    out.push_back(p);
  }
  return out;
}

ShapeTable loaded_shapes() {
  ShapeTable t;
  load_shapes(t);
  return t;
}

// Screen (row, first column) of cell j of a piece resting at its place.
std::pair<int, int> resting_cell(const ShapeTable& shapes, const Placement& p, int j) {
  const int row = 8 + p.y + shapes.dy(p.kind, p.orient, j);
  const int col = static_cast<int>(2 * (p.x + shapes.dx(p.kind, p.orient, j)) + 2);
  return {row, col};
}

// A fresh game with the shapes loaded, as start-up leaves it.
struct TitleRun {
  TestConsole con;
  Game game{con};
  TitleRun() { load_shapes(game.shapes); }
};

TEST(TitleTable, EntriesAreWholePlacementsOfTheShapes) {
  const std::size_t numbers = shape_data().size() - (kTitleDataPosition - 1);
  ASSERT_EQ(numbers % 4, 0u);
  ShapeDataReader reader;
  reader.restore(kTitleDataPosition);
  while (!reader.at_end()) {
    const double kind = reader.read(), orient = reader.read(), x = reader.read(), y = reader.read();
    EXPECT_TRUE(kind >= 1 && kind <= 7 && kind == std::floor(kind)) << kind;
    EXPECT_TRUE(orient >= 1 && orient <= 4 && orient == std::floor(orient)) << orient;
    EXPECT_EQ(2 * x, std::floor(2 * x)) << "x must be whole or a half: " << x;
    EXPECT_TRUE(y >= 0 && y <= 4 && y == std::floor(y)) << y;
  }
}

TEST(TitleTable, PiecesCoverEachLetterExactlyAndStayInside) {
  const ShapeTable shapes = loaded_shapes();
  std::set<std::pair<int, int>> covered;  // (row, column) of every character
  int index = 0;
  for (const Placement& p : title_table()) {
    SCOPED_TRACE("piece " + std::to_string(++index));
    char letter = 0;
    for (int j = 1; j <= 4; ++j) {
      const auto [row, col] = resting_cell(shapes, p, j);
      ASSERT_TRUE(row >= 10 && row <= 14 && col >= 1 && col + 1 <= 80) << row << "," << col;
      for (int c = col; c <= col + 1; ++c) {
        const char here = picture_at(row, c);
        EXPECT_TRUE(here != '.' && here != 'X') << "outside the letters at " << row << "," << c;
        if (letter == 0) letter = here;
        EXPECT_EQ(here, letter) << "a piece spans two letters at " << row << "," << c;
        EXPECT_TRUE(covered.insert({row, c}).second) << "two pieces share " << row << "," << c;
      }
    }
  }
  // Every character of every letter is covered.
  for (int row = 10; row <= 14; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (picture_at(row, col) != '.' && picture_at(row, col) != 'X') {
        EXPECT_TRUE(covered.count({row, col})) << "uncovered " << row << "," << col;
      }
    }
  }
  // The first three letters stand in columns 6..29, the last four in 44..77.
  for (const auto& [row, col] : covered) {
    const char letter = picture_at(row, col);
    const bool first_three = letter == 'V' || letter == 'I' || letter == 'R';
    EXPECT_TRUE(first_three ? (col >= 6 && col <= 29) : (col >= 44 && col <= 77)) << col;
  }
}

TEST(TitleTable, EveryPieceFallsThroughEmptyCells) {
  // A piece's fall writes, then blanks, every row from dy down to its rest in
  // each of its columns: nothing placed before may stand there.
  const ShapeTable shapes = loaded_shapes();
  std::set<std::pair<int, int>> placed;
  int index = 0;
  for (const Placement& p : title_table()) {
    SCOPED_TRACE("piece " + std::to_string(++index));
    for (int j = 1; j <= 4; ++j) {
      const auto [rest, col] = resting_cell(shapes, p, j);
      for (int row = shapes.dy(p.kind, p.orient, j); row <= rest; ++row)
        for (int c = col; c <= col + 1; ++c)
          EXPECT_FALSE(placed.count({row, c})) << "falls through " << row << "," << c;
    }
    for (int j = 1; j <= 4; ++j) {
      const auto [rest, col] = resting_cell(shapes, p, j);
      placed.insert({rest, col});
      placed.insert({rest, col + 1});
    }
  }
}

TEST(TitleSequence, FinalPictureShowsTheLettersTheCrossAndTheCredit) {
  TitleRun run;
  show_title(run.game);
  for (int row = 10; row <= 14; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const bool filled = picture_at(row, col) != '.';
      EXPECT_EQ(run.con.cell(row, col).ch, filled ? 0xB1 : ' ') << row << "," << col << "\n" << run.con.dump();
    }
  }
  // Nothing of the falls is left above the letters.
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(run.con.row_text(row), std::string(80, ' ')) << row;
  EXPECT_EQ(run.con.text_at(20, 35, 10), "Adapted by");
  const std::string credit = run.con.text_at(21, 34, 13);
  EXPECT_NE(credit.substr(0, 12).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(credit[12], ' ');  // exactly twelve characters
  EXPECT_NE(credit[0], ' ');
  EXPECT_NE(credit[11], ' ');
  for (int col = 34; col < 46; ++col) {
    EXPECT_EQ(run.con.cell(21, col).fg, 7);
    EXPECT_EQ(run.con.cell(21, col).bg, 0);
  }
}

// Colour u gives 1 + floor(13 u): these give 1, 2, ..., 13, 1, 2, ...
std::vector<double> scripted_colors(std::size_t n) {
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back((static_cast<double>(i % 13) + 0.5) / 13.0);
  return out;
}
int scripted_color(std::size_t i) { return static_cast<int>(i % 13) + 1; }

TEST(TitleSequence, PiecesKeepTheirColoursAndFallToRisingTones) {
  TitleRun run;
  const std::vector<Placement> table = title_table();
  run.con.script_random(scripted_colors(table.size() + 5));
  show_title(run.game);

  const auto& tones = run.con.tones();
  std::size_t t = 0;
  std::int64_t steps = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i + 1));
    const int color = scripted_color(i);
    for (int s = 0; s <= 8 + table[i].y; ++s, ++t, ++steps) {
      ASSERT_LT(t, tones.size());
      EXPECT_DOUBLE_EQ(tones[t].freq_hz, 50.0 * color * (s + 1));
      EXPECT_EQ(tones[t].ticks, 1);
    }
    for (int j = 1; j <= 4; ++j) {
      const auto [row, col] = resting_cell(run.game.shapes, table[i], j);
      EXPECT_EQ(run.con.cell(row, col).fg, color);
      EXPECT_EQ(run.con.cell(row, col + 1).fg, color);
      EXPECT_EQ(run.con.cell(row, col).bg, 0);
    }
  }
  // The cross: one tone of 200 x colour per step, both cells in that colour;
  // the centre keeps the colour of step 3.
  for (int n = 1; n <= 5; ++n, ++t) {
    const int color = scripted_color(table.size() + static_cast<std::size_t>(n - 1));
    ASSERT_LT(t, tones.size());
    EXPECT_DOUBLE_EQ(tones[t].freq_hz, 200.0 * color);
    EXPECT_EQ(run.con.cell(9 + n, 2 * n + 30).fg, color) << n;
    EXPECT_EQ(run.con.cell(15 - n, 2 * n + 31).fg, color) << n;
    EXPECT_EQ(run.con.cell(9 + n, 2 * n + 30).ch, 0xB1);
  }
  EXPECT_EQ(t, tones.size());
  // Each step's drawing is held for the terminal before it is erased.
  EXPECT_EQ(run.con.held_frames(), steps);
}

TEST(TitleSequence, EachHeldFrameShowsThePieceOnItsWayDown) {
  TitleRun run;
  const std::vector<Placement> table = title_table();
  std::vector<std::vector<std::pair<int, int>>> expected;  // drawn cells of each step
  for (const Placement& p : table) {
    for (int s = 0; s <= 8 + p.y; ++s) {
      std::vector<std::pair<int, int>> cells;
      for (int j = 1; j <= 4; ++j) {
        const auto [rest, col] = resting_cell(run.game.shapes, p, j);
        cells.push_back({rest - (8 + p.y) + s, col});
      }
      expected.push_back(cells);
    }
  }
  std::size_t frame = 0;
  run.con.on_hold_frame = [&](const Screen& screen) {
    ASSERT_LT(frame, expected.size());
    for (const auto& [row, col] : expected[frame]) {
      EXPECT_EQ(screen.cell(row, col).ch, 0xB1) << "frame " << frame << " at " << row << "," << col;
      EXPECT_EQ(screen.cell(row, col + 1).ch, 0xB1);
    }
    ++frame;
  };
  show_title(run.game);
  EXPECT_EQ(frame, expected.size());
}

TEST(TitleSequence, PausesBeforeTheCrossAndAfterIt) {
  TitleRun run;
  const std::size_t pieces = title_table().size();
  const std::int64_t start = run.con.tick();
  show_title(run.game);
  const auto& tones = run.con.tones();
  ASSERT_GE(tones.size(), 6u);
  const auto& last_piece_tone = tones[tones.size() - 6];
  const auto& first_cross_tone = tones[tones.size() - 5];
  const auto& last_cross_tone = tones.back();
  // One second (18 ticks) between the last fall step and the cross.
  EXPECT_EQ(first_cross_tone.queued_tick - last_piece_tone.queued_tick, 18);
  // Three seconds (55 ticks) after the cross's last step.
  EXPECT_EQ(run.con.tick() - last_cross_tone.queued_tick, 55);
  // The falls are paced by the tone queue: about one row per tick.
  EXPECT_GT(last_piece_tone.queued_tick - start, static_cast<std::int64_t>(pieces) * 8);
}

}  // namespace
}  // namespace vx
