/*
 * Builds a line from single keys, noting where each character was echoed so that deletion can
 * blank it even after the screen has scrolled.
 */
#include "console/line_editor.h"

#include "console/keys.h"

namespace vx {

void LineEditor::erase_last() {
  if (text_.empty()) return;
  const Echo echo = where_.back();
  // Echoed on row 25 at count 3, with the count now 5: the character is on row 23.
  const auto scrolled = static_cast<std::int64_t>(screen_.scrolls() - echo.scrolls);
  const std::int64_t row = echo.row - scrolled;
  if (row >= 1) {
    screen_.put(static_cast<int>(row), echo.col, ' ');
    screen_.locate(static_cast<int>(row), echo.col);
  } else {
    screen_.locate(1, 1);  // the character has scrolled off the top
  }
  text_.pop_back();
  where_.pop_back();
}

bool LineEditor::feed(std::string_view key) {
  if (key.empty()) return false;
  if (key.size() == 2 && key[0] == '\0') {
    if (key[1] == keys::kLeftScan) erase_last();
    return false;  // other extended keys do nothing
  }
  const char c = key[0];
  if (c == keys::kEnterCode) {
    screen_.print_text("", true);
    return true;
  }
  if (c == keys::kBackspaceCode) {
    erase_last();
    return false;
  }
  if (c == keys::kEscapeCode) {
    while (!text_.empty()) erase_last();
    return false;
  }
  // Unsigned, since codes 128 to 255 are negative in a signed char and would be dropped here.
  if (static_cast<unsigned char>(c) < 32) return false;  // other control keys are not typed
  if (text_.size() >= kMaxLength) return false;
  const auto [row, col] = screen_.next_write_position();
  screen_.print_text(std::string_view(&c, 1), false);
  // The count is read after the print, so a scroll the print itself caused is not subtracted
  // later.
  where_.push_back({row, col, screen_.scrolls()});
  text_ += c;
  return false;
}

}  // namespace vx
