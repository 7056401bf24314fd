// read_line's rules fed any keys: the line editor on the screen model (echo,
// deletion, the 255-character limit, line ends and scrolling), then the
// numeric and string field rules on the typed line and on the raw bytes.
//
// Input: two bytes for the starting row and column, then keys: a NUL and the
// next byte make an extended key, any other byte is a key of its own.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/fields.h"
#include "console/line_editor.h"
#include "console/rounding.h"
#include "console/screen.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A field that starts with "&" holds a number only with the prefix &H or &O,
// and that number is a whole one, never negative.
void check_radix(std::string_view field, double n) {
  const std::size_t at = field.find_first_not_of(" \t");
  if (at == std::string_view::npos || field[at] != '&') return;
  const char kind = at + 1 < field.size() ? field[at + 1] : '\0';
  if (kind == 'H' || kind == 'h' || kind == 'O' || kind == 'o') {
    check(n >= 0 && n == std::floor(n));
  } else {
    check(n == 0);
  }
}

void check_fields(std::string_view line) {
  const double n = vx::numeric_field(line);
  check(!std::isnan(n));
  check_radix(line.substr(0, line.find(',')), n);
  (void)vx::to_int16(n);
  (void)vx::to_int32(n);
  (void)vx::round_half_even(n);
  const std::string s = vx::string_field(line);
  check(s.size() <= line.size());
  check(line.find(s) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_fields(bytes);
  check(!std::isnan(vx::numeric_value(bytes)));
  if (size < 2) return 0;

  vx::Screen screen;
  screen.locate(1 + data[0] % vx::Screen::kRows, 1 + data[1] % vx::Screen::kCols);
  vx::LineEditor editor(screen);
  bool ended = false;
  for (std::size_t i = 2; i < size && !ended; ++i) {
    std::string key(1, static_cast<char>(data[i]));
    if (data[i] == 0 && i + 1 < size) key += static_cast<char>(data[++i]);
    const std::size_t before = editor.text().size();
    ended = editor.feed(key);
    const std::size_t after = editor.text().size();
    check(after <= vx::LineEditor::kMaxLength);
    // One key adds at most one character.
    check(after <= before + 1);
    check(screen.cursor_row() >= 1 && screen.cursor_row() <= vx::Screen::kRows);
    check(screen.cursor_col() >= 1 && screen.cursor_col() <= vx::Screen::kCols);
  }
  check_fields(editor.text());
  return 0;
}
