// The Windows console's view of the game, without a console: the cells, the
// keys, the palette, and the writes that keep grey text on its background
// under wine's console, checked against a model of what wine sends to the
// terminal.

#include "machines/windows_console/console_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace vx::wincon {
namespace {

TEST(ConsoleCell, IsTheGlyphInItsColoursAndEveryBlankASpaceOfItsBackground) {
  const struct {
    Cell cell;
    ConsoleCell shown;
  } cases[] = {
      {{0xC9, 4, 1}, {u'\u2554', 0x14}},  // a box corner, red on blue
      {{'A', 15, 6}, {u'A', 0x6F}},       // white on brown
      {{'A', 30, 1}, {u'A', 0x1E}},       // blinking yellow shows steady
      {{0, 4, 2}, {u' ', 0x27}},          // a NUL is a blank
      {{'x', 3, 3}, {u' ', 0x37}},        // a glyph in its own background
      {{0xB1, 12, 0}, {u'\u2592', 0x0C}},
  };
  for (const auto& c : cases) EXPECT_EQ(console_cell(c.cell), c.shown) << int(c.cell.ch);
}

TEST(ConsoleRow, ASpaceTakesTheForegroundOfTheCellBeforeIt) {
  Screen screen;
  screen.set_color(14, 1);
  screen.locate(3, 1);
  screen.print_text("a b", false);
  const auto row = console_row(screen, 3);
  EXPECT_EQ(row[0], (ConsoleCell{u'a', 0x1E}));
  EXPECT_EQ(row[1], (ConsoleCell{u' ', 0x1E}));
  EXPECT_EQ(row[2], (ConsoleCell{u'b', 0x1E}));
  EXPECT_EQ(row[3], (ConsoleCell{u' ', 0x0E}));  // the cleared screen's black, after the yellow
  EXPECT_EQ(console_row(screen, 1)[0], (ConsoleCell{u' ', 0x07}));
}

TEST(ConsolePalette, IsTheTextModeColoursAsTheConsoleCountsThem) {
  const auto palette = console_palette();
  EXPECT_EQ(palette[0], 0x000000u);
  EXPECT_EQ(palette[1], 0xAA0000u);  // blue, as 0x00BBGGRR
  EXPECT_EQ(palette[6], 0x0055AAu);  // brown, not the console's dark yellow
  EXPECT_EQ(palette[14], 0x55FFFFu);
}

TEST(ConsoleKey, IsTheGamesKeyForEachKeyEvent) {
  const struct {
    bool down;
    std::uint16_t vk;
    char16_t ch;
    std::string key;
  } cases[] = {
      {true, vk::kUp, 0, keys::kUp},
      {true, vk::kLeft, 0, keys::kLeft},
      {true, vk::kRight, 0, keys::kRight},
      {true, vk::kDown, 0, keys::kDown},
      {true, vk::kHome, 0, keys::extended(keys::kHomeScan)},
      {true, vk::kDelete, 0, keys::extended(keys::kDeleteScan)},
      {true, vk::kF1, 0, keys::extended(keys::kF1Scan)},
      {true, vk::kF10, 0, keys::extended(keys::kF1Scan + 9)},
      {true, vk::kEscape, 0, keys::kEscape},  // as wine's console gives it
      {true, vk::kEscape, 0x1B, keys::kEscape},
      {true, vk::kReturn, u'\r', keys::kEnter},
      {true, vk::kBack, 8, keys::kBackspace},
      {true, 0x20, u' ', keys::kSpace},
      {true, 0x4B, u'k', "k"},
      {true, 0x4D, u'M', "M"},
      {true, 0xDE, u'\u00e9', "\x82"},  // é is 130 in code page 437
      {true, 0x41, u'\u0100', ""},       // Ā is not
      {true, 0x10, 0, ""},               // Shift alone
      {true, 0x43, 3, ""},               // Ctrl+C as a character
      {true, 0x41, 0xD83D, ""},          // half of a surrogate pair
      {false, vk::kUp, 0, ""},
      {false, 0x41, u'a', ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(console_key(c.down, c.vk, c.ch), c.key) << "vk " << c.vk << " ch " << int(c.ch);
}

// What wine's console sends, as seen from a terminal: each cell's colours
// where they differ from the cell sent before, a change of the foreground to
// grey as a reset of both colours (the terminal's own, which count as grey
// on black here).
class WineTerminal {
 public:
  void write(const std::array<ConsoleCell, Screen::kCols>& row, int first, int last) {
    for (int col = first; col <= last; ++col) {
      const std::uint16_t a = row[static_cast<std::size_t>(col)].attributes;
      const int fg = a & 15, bg = a >> 4 & 15;
      if (fg != sent_fg_) {
        if (fg == 7) {
          shown_fg_ = 7;
          shown_bg_ = 0;
        } else {
          shown_fg_ = fg;
        }
        sent_fg_ = fg;
      }
      if (bg != sent_bg_) {
        shown_bg_ = bg;
        sent_bg_ = bg;
      }
      cells_[static_cast<std::size_t>(col)] = static_cast<std::uint16_t>(shown_fg_ | shown_bg_ << 4);
    }
  }
  std::uint16_t shown(int col) const { return cells_[static_cast<std::size_t>(col)]; }
  std::uint16_t sent() const { return static_cast<std::uint16_t>(sent_fg_ | sent_bg_ << 4); }

 private:
  int sent_fg_ = 7, sent_bg_ = 0;
  int shown_fg_ = 7, shown_bg_ = 0;
  std::array<std::uint16_t, Screen::kCols> cells_{};
};

std::array<ConsoleCell, Screen::kCols> row_of(const std::vector<std::uint16_t>& attributes) {
  std::array<ConsoleCell, Screen::kCols> row{};
  for (std::size_t i = 0; i < attributes.size(); ++i) row[i] = ConsoleCell{u'x', attributes[i]};
  return row;
}

TEST(WineRowWrites, KeepEveryCellsColoursWhereOneWriteWouldLoseThem) {
  const struct {
    const char* what;
    std::vector<std::uint16_t> cells;
    std::uint16_t sent_before;
  } cases[] = {
      {"grey on blue after yellow on blue", {0x1E, 0x17, 0x17}, 0x07},
      {"grey on blue at the start, after a red cell on blue", {0x17, 0x1E}, 0x14},
      {"grey on dark grey after black on dark grey", {0x80, 0x87, 0x80, 0x87}, 0x07},
      {"grey after grey keeps its run", {0x1E, 0x17, 0x27, 0x17}, 0x07},
      {"grey on black after a colour on black", {0x0C, 0x07}, 0x07},
      {"no grey at all", {0x1E, 0x4F, 0x12}, 0x07},
  };
  for (const auto& c : cases) {
    const auto row = row_of(c.cells);
    const int last = static_cast<int>(c.cells.size()) - 1;
    WineTerminal terminal;
    terminal.write(row_of({c.sent_before}), 0, 0);
    std::uint16_t sent = terminal.sent();
    for (const RowWrite& w : wine_row_writes(row, 0, last, sent)) {
      if (w.primed) {
        auto primer = row;
        primer[static_cast<std::size_t>(w.first)].attributes = kPrimeAttributes;
        terminal.write(primer, w.first, w.first);
      }
      terminal.write(row, w.first, w.last);
    }
    for (int col = 0; col <= last; ++col) EXPECT_EQ(terminal.shown(col), c.cells[col]) << c.what << ", cell " << col;
    EXPECT_EQ(sent, terminal.sent()) << c.what;
  }
}

TEST(WineRowWrites, AreOneWriteWhereNothingIsLostAndTheModelShowsTheLoss) {
  const auto row = row_of({0x1E, 0x17});
  std::uint16_t sent = 0x07;
  const std::vector<RowWrite> writes = wine_row_writes(row, 0, 1, sent);
  EXPECT_EQ(writes, (std::vector<RowWrite>{{0, 0, false}, {1, 1, true}}));
  // Written at once, the grey cell shows on the terminal's background.
  WineTerminal terminal;
  terminal.write(row, 0, 1);
  EXPECT_EQ(terminal.shown(1), 0x07);
  sent = 0x07;
  EXPECT_EQ(wine_row_writes(row_of({0x1E, 0x4F, 0x17}), 0, 2, sent), (std::vector<RowWrite>{{0, 2, false}}));
}

}  // namespace
}  // namespace vx::wincon
