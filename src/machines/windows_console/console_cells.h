#pragma once
// The Windows console's view of the game: a cell of the text screen as the
// character and attribute of a console cell, and a key event of the
// console's input as the game's key. Pure, without Windows' headers, so it
// is tested on any system; the machine copies the fields over.
//
// The console's attribute holds the foreground in its low four bits and the
// background in the next four, in the order of the text-mode colours
// themselves (1 blue, 2 green, 4 red, 8 bright), so a text-mode colour n is
// the console's colour n.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace vx::wincon {

struct ConsoleCell {
  char16_t ch = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The console cell of a screen cell. A glyph in its own background colour
// and every kind of blank are a space in that background; a blinking
// colour (16..31) shows steady, as a console does not blink.
ConsoleCell console_cell(Cell cell);

// A row of the screen (1..25) as console cells. A space takes the
// foreground of the cell before it (light grey at the start of a row): it
// shows only its background, and so a run of text with its spaces changes
// no colour but where the text does.
std::array<ConsoleCell, Screen::kCols> console_row(const Screen& screen, int row);

// Wine's console, showing a console program in a Unix terminal, sends the
// cells that a write changed, left to right, and each colour only where it
// differs from the cell it sent before. A change of the foreground to light
// grey (7) it sends as a reset of every attribute, and then the background
// only if that differs too: a grey cell after a cell of another colour on
// the same background loses its background (grey text on blue shows on the
// terminal's own background). Such a cell is written twice: first grey on
// black (a reset, and black is the terminal's own background), then in its
// own colours, which wine then sends as a change of background alone.
//
// One write to the console: the cells `first`..`last` of a row, after
// writing the cell `first` alone grey on black (`primed`).
struct RowWrite {
  int first = 0;
  int last = 0;
  bool primed = false;
  friend bool operator==(const RowWrite&, const RowWrite&) = default;
};

// The attribute that wine sends first for a primed cell.
inline constexpr std::uint16_t kPrimeAttributes = 0x07;

// The writes that show the cells `first`..`last` (0-based columns) of
// `row` under wine, `sent` being the attribute of the last cell wine sent
// before (updated to that of the last cell these writes send).
std::vector<RowWrite> wine_row_writes(const std::array<ConsoleCell, Screen::kCols>& row, int first, int last,
                                      std::uint16_t& sent);

// The text-mode colours as the console's palette (COLORREF: 0x00BBGGRR).
std::array<std::uint32_t, 16> console_palette();

// A key event of the console's input (KEY_EVENT_RECORD's fields): the
// game's key string, "" for none (a release, a shift key alone, a character
// code page 437 lacks). The cursor and editing keys and F1..F10 are the
// extended keys of their PC scan codes; Escape, Enter, Backspace and Tab are
// their codes whether or not the event carries the character (wine's
// console gives Escape none); every other key is the character it types.
std::string console_key(bool down, std::uint16_t virtual_key, char16_t ch);

// The virtual-key codes console_key reads (those of winuser.h).
namespace vk {
inline constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B;
inline constexpr std::uint16_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                               kRight = 0x27, kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70,
                               kF10 = 0x79;
}  // namespace vk

}  // namespace vx::wincon
