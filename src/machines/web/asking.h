#pragma once
// What the game on view waits for, as far as the page's touch controls go:
// a typed line (a name, or one of the options), the one-key answer to the
// play-again question, any key on the instructions page (whose key is the
// first one typed into the skill level), or nothing of the kind (play, a
// pause).
// Told from the view alone: the screen's cursor is shown exactly while a
// line is read, and the play-again panel stands in its own cells. Pure, so
// it is tested without a browser.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/view.h"

namespace vx::web {

enum class Asking : int {
  kNothing = 0,
  kLine = 1,   // the options: digits and Y/N on the page's own keys
  kName = 2,   // a name: the device's keyboard
  kYesNo = 3,  // "PLAY AGAIN (Y/N)"
  kAnyKey = 4, // the instructions page: a digit there starts the skill level
};

inline constexpr int kNameRow = 18;
inline constexpr std::string_view kNamePrompt = "ENTER NAME (8 LETTERS)";
inline constexpr int kPlayAgainRow = 14;
inline constexpr int kPlayAgainColumn = 30;
inline constexpr std::string_view kPlayAgain = "  PLAY AGAIN (Y/N)  ";
inline constexpr int kAnyKeyRow = 20;
inline constexpr int kAnyKeyColumn = 14;
inline constexpr std::string_view kAnyKey = "               Press any Key to Continue";

// Whether `row` of the screen holds `text` from `column` on.
inline bool shows_at(const Screen& screen, int row, int column, std::string_view text) {
  const std::string cells = screen.row_text(row);
  return std::string_view(cells).substr(static_cast<std::size_t>(column - 1), text.size()) == text;
}

inline Asking asking_of(const View& view) {
  if (view.cursor.visible) return shows_at(view.screen, kNameRow, 1, kNamePrompt) ? Asking::kName : Asking::kLine;
  if (shows_at(view.screen, kPlayAgainRow, kPlayAgainColumn, kPlayAgain)) return Asking::kYesNo;
  if (shows_at(view.screen, kAnyKeyRow, kAnyKeyColumn, kAnyKey)) return Asking::kAnyKey;
  return Asking::kNothing;
}

}  // namespace vx::web
