#pragma once
// What the game on view waits for, as far as the page's touch controls go:
// a typed line (a name, or one of the options), the one-key answer to the
// play-again question, or nothing of the kind (play, a pause, any key).
// Told from the view alone: the screen's cursor is shown exactly while a
// line is read, and the play-again panel stands in its own cells. Pure, so
// it is tested without a browser.

#include <string_view>

#include "console/view.h"

namespace vx::web {

enum class Asking : int {
  kNothing = 0,
  kLine = 1,   // the options: digits and Y/N on the page's own keys
  kName = 2,   // a name: the device's keyboard
  kYesNo = 3,  // "PLAY AGAIN (Y/N)"
};

inline constexpr int kNameRow = 18;
inline constexpr std::string_view kNamePrompt = "ENTER NAME (8 LETTERS)";
inline constexpr int kPlayAgainRow = 14;
inline constexpr int kPlayAgainColumn = 30;
inline constexpr std::string_view kPlayAgain = "  PLAY AGAIN (Y/N)  ";

inline Asking asking_of(const View& view) {
  if (view.cursor.visible) {
    const std::string name_row = view.screen.row_text(kNameRow);
    return std::string_view(name_row).substr(0, kNamePrompt.size()) == kNamePrompt ? Asking::kName
                                                                                    : Asking::kLine;
  }
  const std::string panel_row = view.screen.row_text(kPlayAgainRow);
  if (std::string_view(panel_row).substr(kPlayAgainColumn - 1, kPlayAgain.size()) == kPlayAgain) return Asking::kYesNo;
  return Asking::kNothing;
}

}  // namespace vx::web
