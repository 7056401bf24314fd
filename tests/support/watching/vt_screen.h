#pragma once
// A small terminal emulator: enough of xterm to follow what the game writes
// (cursor motion, erasing, colours, UTF-8 text), so that a benchmark can see
// the screen it draws and count which cells each burst of output changed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::testing {

struct VtCell {
  char32_t ch = U' ';
  std::uint32_t attr = 0;  // an id of the SGR state the cell was written in
  friend bool operator==(const VtCell&, const VtCell&) = default;
};

class VtScreen {
 public:
  VtScreen(int rows, int cols);

  // Feed bytes in any pieces; sequences split across calls are kept.
  void feed(std::string_view bytes);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Rows and columns count from 1.
  const VtCell& cell(int row, int col) const { return cells_[index(row, col)]; }
  std::string row_utf8(int row) const;
  bool shows(std::string_view utf8_text) const;
  std::string dump() const;
  const std::vector<VtCell>& cells() const { return cells_; }
  int cursor_row() const { return row_ + 1; }
  int cursor_col() const { return col_ + 1; }
  std::uint32_t current_attr() const { return attr_id_; }
  // Bytes of the SGR sequence that last selected this attribute.
  std::size_t sgr_bytes(std::uint32_t attr) const;
  // Sequences that the emulator did not know (a sign that figures may be off).
  std::size_t unknown_sequences() const { return unknown_; }
  // The window's title, as OSC 0 or 2 set it and xterm's title stack
  // (CSI 22 t, CSI 23 t) kept and gave it back; `title` is the terminal's
  // own before the program sets one.
  const std::string& title() const { return title_; }
  void set_title(std::string title) { title_ = std::move(title); }

 private:
  struct Attr {
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, underline = false, dim = false;
    friend bool operator==(const Attr&, const Attr&) = default;
  };
  int index(int row, int col) const { return (row - 1) * cols_ + (col - 1); }
  void put(char32_t ch);
  void csi(char final_byte);
  void sgr();
  void end_osc();
  void erase(int row, int from_col, int to_col);  // 0-based, inclusive
  void scroll_up(int top, int bottom, int n);
  void scroll_down(int top, int bottom, int n);
  int param(std::size_t i, int fallback) const;
  std::uint32_t attr_id(const Attr& a, std::size_t bytes);

  enum class State { kGround, kEscape, kEscapeSkipOne, kCsi, kOsc, kOscEscape, kUtf8 };

  int rows_, cols_;
  std::vector<VtCell> cells_;
  int row_ = 0, col_ = 0;  // 0-based
  bool wrap_pending_ = false;
  int top_ = 0, bottom_;   // scroll region, 0-based inclusive
  int saved_row_ = 0, saved_col_ = 0;
  char32_t last_char_ = U' ';
  Attr attr_;
  std::uint32_t attr_id_ = 0;
  std::vector<Attr> attrs_{Attr{}};
  std::vector<std::size_t> attr_bytes_{4};
  State state_ = State::kGround;
  std::string seq_;  // the CSI parameters collected so far
  char32_t utf8_value_ = 0;
  int utf8_left_ = 0;
  std::vector<int> params_;
  bool private_ = false;
  std::size_t unknown_ = 0;
  std::string osc_;  // the OSC string collected so far
  bool titling_ = false;  // the string is an OSC (not a DCS, APC or PM)
  std::string title_;
  std::vector<std::string> titles_;  // the title stack
};

// The fewest bytes that would turn `before` into `after` on a terminal like
// the one the game writes to: for each run of changed cells a cursor move
// (unless the cursor is already there), an SGR sequence wherever the colours
// differ from the previous written cell (as long as the one the game's
// terminal used for them), and the UTF-8 bytes of each changed cell.
std::size_t changed_cell_bytes(const VtScreen& after, const std::vector<VtCell>& before, int cursor_row,
                               int cursor_col, std::uint32_t attr);
// How many cells differ.
std::size_t changed_cells(const std::vector<VtCell>& a, const std::vector<VtCell>& b);

}  // namespace vx::testing
