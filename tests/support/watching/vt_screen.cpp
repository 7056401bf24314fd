/*
 * Follows what a stream of terminal output has drawn, as an xterm-like terminal would. feed is a
 * state machine over single bytes that keeps its state between calls, so a chunk may end in the
 * middle of a character or sequence. Characters go to put, finished control sequences to csi (and
 * colours on to sgr), titles to end_osc; all work on one zero-based cursor, scroll region and
 * pending wrap, while lookups from outside count from 1. Cells hold an index into a table of
 * attributes, so cells can be compared only within one screen's history. The free functions at the
 * end measure the difference between two states.
 */
#include "vt_screen.h"

#include <algorithm>

#include "console/cp437.h"

namespace vx::testing {

namespace {

using vx::append_utf8;

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Holds for numbers up to 999, enough for rows and columns.
std::size_t digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

}  // namespace

VtScreen::VtScreen(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)), bottom_(rows - 1) {}

std::size_t VtScreen::sgr_bytes(std::uint32_t attr) const { return attr_bytes_[attr]; }

// Gives equal attributes the same id and remembers the shortest sequence that set each: red
// reached by ESC [ 0 ; 31 m (7 bytes) and later by ESC [ 31 m (5 bytes) is kept at 5. The table
// grows only at its end, so the ids in the cells stay valid.
std::uint32_t VtScreen::attr_id(const Attr& a, std::size_t bytes) {
  for (std::size_t i = 0; i < attrs_.size(); ++i) {
    if (attrs_[i] == a) {
      attr_bytes_[i] = std::min(attr_bytes_[i], bytes);
      return static_cast<std::uint32_t>(i);
    }
  }
  attrs_.push_back(a);
  attr_bytes_.push_back(bytes);
  return static_cast<std::uint32_t>(attrs_.size() - 1);
}

int VtScreen::param(std::size_t i, int fallback) const {
  // A parameter left empty is stored as -1. ESC [ ; 5 H gives -1 and 5, so the row falls back to
  // 1; a written 0 is returned as 0.
  if (i >= params_.size() || params_[i] < 0) return fallback;
  return params_[i];
}

// Blanks take the current attribute, background included, as xterm erases. Columns are clamped but
// the row is not, so callers must pass a row on the screen.
void VtScreen::erase(int row, int from_col, int to_col) {
  for (int c = std::max(0, from_col); c <= std::min(cols_ - 1, to_col); ++c)
    cells_[static_cast<std::size_t>(row * cols_ + c)] = VtCell{U' ', attr_id_};
}

void VtScreen::scroll_up(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    // Goes from the top down, so that each row is copied before it is overwritten; scroll_down
    // needs the opposite order.
    for (int r = top; r < bottom; ++r)
      std::copy_n(cells_.begin() + (r + 1) * cols_, cols_, cells_.begin() + r * cols_);
    erase(bottom, 0, cols_ - 1);
  }
}

void VtScreen::scroll_down(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = bottom; r > top; --r)
      std::copy_n(cells_.begin() + (r - 1) * cols_, cols_, cells_.begin() + r * cols_);
    erase(top, 0, cols_ - 1);
  }
}

void VtScreen::put(char32_t ch) {
  // The wrap is put off until another character comes. On 80 columns the 80th character leaves the
  // cursor on its cell and the 81st starts the next row; without this, filling the bottom right
  // cell would scroll the screen.
  if (wrap_pending_) {
    wrap_pending_ = false;
    col_ = 0;
    if (row_ == bottom_) scroll_up(top_, bottom_, 1);
    else if (row_ < rows_ - 1) ++row_;
  }
  cells_[static_cast<std::size_t>(row_ * cols_ + col_)] = VtCell{ch, attr_id_};
  last_char_ = ch;
  if (col_ == cols_ - 1) wrap_pending_ = true;
  else ++col_;
}

void VtScreen::sgr() {
  Attr a = attr_;
  if (params_.empty()) params_.push_back(0);
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const int p = params_[i] < 0 ? 0 : params_[i];
    if (p == 0) a = Attr{};
    else if (p == 1) a.bold = true;
    else if (p == 2) a.dim = true;
    else if (p == 4) a.underline = true;
    else if (p == 5) a.blink = true;
    else if (p == 7) a.reverse = true;
    else if (p == 22) a.bold = a.dim = false;
    else if (p == 24) a.underline = false;
    else if (p == 25) a.blink = false;
    else if (p == 27) a.reverse = false;
    else if (p >= 30 && p <= 37) a.fg = p - 30;
    else if (p == 39) a.fg = -1;
    else if (p >= 40 && p <= 47) a.bg = p - 40;
    else if (p == 49) a.bg = -1;
    else if (p >= 90 && p <= 97) a.fg = p - 90 + 8;
    else if (p >= 100 && p <= 107) a.bg = p - 100 + 8;
    else if ((p == 38 || p == 48) && i + 2 < params_.size() && params_[i + 1] == 5) {
      (p == 38 ? a.fg : a.bg) = params_[i + 2];
      // Steps over the 5 and the palette index, which would otherwise be read as attributes of
      // their own.
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < params_.size() && params_[i + 1] == 2) {
      (p == 38 ? a.fg : a.bg) = 256 + (params_[i + 2] << 16 | params_[i + 3] << 8 | params_[i + 4]);
      // Direct colours start at 256, clear of the palette's 0 to 255: 38;2;255;0;0 becomes 256 +
      // 16711680 = 16711936.
      i += 4;
    }
  }
  attr_ = a;
  // The 3 counts ESC, [ and the final m around the collected parameters.
  attr_id_ = attr_id(a, 3 + seq_.size());
}

void VtScreen::csi(char f) {
  // params_ is filled from seq_
  params_.clear();
  private_ = !seq_.empty() && (seq_[0] == '?' || seq_[0] == '>' || seq_[0] == '=');
  int value = -1;
  for (char c : seq_) {
    if (c >= '0' && c <= '9') value = (value < 0 ? 0 : value) * 10 + (c - '0');
    else if (c == ';' || c == ':') {
      params_.push_back(value);
      value = -1;
    }
  }
  // The last parameter has no separator after it, so it is added here: "5;10" gives 5 and 10.
  params_.push_back(value);
  // No parameters at all leaves a single -1. It is dropped for the sake of the fallbacks, but kept
  // for m, where ESC [ m means a reset.
  if (params_.size() == 1 && params_[0] < 0 && f != 'm') params_.clear();
  // Private sequences, such as ESC [ ? 25 l to hide the cursor, change no cell here; those with an
  // unexpected final byte are counted.
  if (private_) {
    if (f != 'h' && f != 'l' && f != 'c' && f != 'n' && f != 'm' && f != 'p' && f != 'q') ++unknown_;
    return;
  }
  // A count that is missing or 0 means 1.
  const int n = std::max(1, param(0, 1));
  // A colour change between the last column's character and the next must not cancel the wrap, or
  // that next character would overwrite the last column.
  if (f != 'm') wrap_pending_ = false;
  switch (f) {
    case 'H':
    case 'f':
      // Positions count from 1 and are clamped: row 99 on a screen of 25 becomes index 24.
      row_ = std::clamp(param(0, 1), 1, rows_) - 1;
      col_ = std::clamp(param(1, 1), 1, cols_) - 1;
      break;
    // Stops at the scroll region's edge, unless the cursor is already beyond it; then at the
    // screen's edge. The same holds for B.
    case 'A': row_ = std::max(row_ < top_ ? 0 : top_, row_ - n); break;
    case 'B': row_ = std::min(row_ > bottom_ ? rows_ - 1 : bottom_, row_ + n); break;
    case 'C': col_ = std::min(cols_ - 1, col_ + n); break;
    case 'D': col_ = std::max(0, col_ - n); break;
    case 'E': row_ = std::min(rows_ - 1, row_ + n); col_ = 0; break;
    case 'F': row_ = std::max(0, row_ - n); col_ = 0; break;
    case 'G':
    case '`': col_ = std::clamp(param(0, 1), 1, cols_) - 1; break;
    case 'd': row_ = std::clamp(param(0, 1), 1, rows_) - 1; break;
    case 'J': {
      const int mode = param(0, 0);
      if (mode == 0) {
        erase(row_, col_, cols_ - 1);
        for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, cols_ - 1);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) erase(r, 0, cols_ - 1);
        erase(row_, 0, col_);
      } else {
        for (int r = 0; r < rows_; ++r) erase(r, 0, cols_ - 1);
      }
      break;
    }
    case 'K': {
      const int mode = param(0, 0);
      if (mode == 0) erase(row_, col_, cols_ - 1);
      else if (mode == 1) erase(row_, 0, col_);
      else erase(row_, 0, cols_ - 1);
      break;
    }
    case 'X': erase(row_, col_, col_ + n - 1); break;
    case 'b':
      // Repeats through put, so the copies wrap and scroll like characters sent one by one.
      for (int i = 0; i < n; ++i) put(last_char_);
      break;
    case '@': {
      auto line = cells_.begin() + row_ * cols_;
      // Source and target overlap, so the copy runs from the right. With 80 columns, the cursor at
      // index 10 and n = 3, cells 10 to 76 move to 13 to 79 and 10 to 12 become blank. The max
      // covers an n larger than the rest of the row.
      std::copy_backward(line + col_, line + std::max(col_, cols_ - n), line + cols_);
      erase(row_, col_, std::min(cols_ - 1, col_ + n - 1));
      break;
    }
    case 'P': {
      auto line = cells_.begin() + row_ * cols_;
      // Here the cells move left, so a forward copy is right; the n cells freed at the row's end
      // are blanked.
      std::copy(line + std::min(cols_, col_ + n), line + cols_, line + col_);
      erase(row_, std::max(col_, cols_ - n), cols_ - 1);
      break;
    }
    case 'L':
      // Inserting lines scrolls the part of the region from the cursor down; outside the region it
      // does nothing.
      if (row_ >= top_ && row_ <= bottom_) scroll_down(row_, bottom_, n);
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) scroll_up(row_, bottom_, n);
      break;
    case 'S': scroll_up(top_, bottom_, n); break;
    case 'T': scroll_down(top_, bottom_, n); break;
    case 'r':
      top_ = std::clamp(param(0, 1), 1, rows_) - 1;
      bottom_ = std::clamp(param(1, rows_), 1, rows_) - 1;
      // A region needs at least two rows; anything less selects the whole screen.
      if (top_ >= bottom_) {
        top_ = 0;
        bottom_ = rows_ - 1;
      }
      row_ = col_ = 0;
      break;
    case 'm': sgr(); break;
    case 'h':
    case 'l':
    case 'n':
    case 'c': break;
    case 't':
      // xterm's title stack: 22 pushes the title, 23 pops it (0 or 2: the
      // window's title).
      if (param(1, 0) != 0 && param(1, 0) != 2) break;
      if (param(0, 0) == 22) {
        titles_.push_back(title_);
      } else if (param(0, 0) == 23 && !titles_.empty()) {
        title_ = titles_.back();
        titles_.pop_back();
      }
      break;
    default: ++unknown_; break;
  }
}

void VtScreen::feed(std::string_view bytes) {
  for (char raw : bytes) {
    const auto b = static_cast<unsigned char>(raw);
    switch (state_) {
      case State::kUtf8:
        if ((b & 0xC0) == 0x80) {
          // Each continuation byte adds six bits: E2 95 90 goes from 0x02 to 0x95 to 0x2550.
          utf8_value_ = (utf8_value_ << 6) | (b & 0x3F);
          if (--utf8_left_ == 0) {
            put(utf8_value_);
            state_ = State::kGround;
          }
          continue;
        }
        // The character was cut short. It shows as one replacement character, and the byte that
        // broke it is then handled afresh, so that an ESC or a letter there is not lost.
        put(U'\uFFFD');
        state_ = State::kGround;
        [[fallthrough]];
      case State::kGround:
        if (b == 0x1B) {
          state_ = State::kEscape;
        } else if (b == '\r') {
          col_ = 0;
          wrap_pending_ = false;
        } else if (b == '\n' || b == 0x0B || b == 0x0C) {
          // A line feed keeps the column; only a carriage return goes back to the first.
          wrap_pending_ = false;
          if (row_ == bottom_) scroll_up(top_, bottom_, 1);
          else if (row_ < rows_ - 1) ++row_;
        } else if (b == '\b') {
          wrap_pending_ = false;
          if (col_ > 0) --col_;
        } else if (b == '\t') {
          // Tab stops lie at every eighth column: index 5 goes to 8, and 8 to 16.
          col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8);
        } else if (b < 0x20 || b == 0x7F) {
          // BEL, SO, SI and the like draw nothing
        } else if (b < 0x80) {
          put(b);
        } else if ((b & 0xE0) == 0xC0) {
          utf8_value_ = b & 0x1F;
          utf8_left_ = 1;
          state_ = State::kUtf8;
        } else if ((b & 0xF0) == 0xE0) {
          utf8_value_ = b & 0x0F;
          utf8_left_ = 2;
          state_ = State::kUtf8;
        } else if ((b & 0xF8) == 0xF0) {
          utf8_value_ = b & 0x07;
          utf8_left_ = 3;
          state_ = State::kUtf8;
        } else {
          put(U'\uFFFD');
        }
        break;
      case State::kEscape:
        // Most escapes end with this byte; those that go on set another state below.
        state_ = State::kGround;
        if (b == '[') {
          state_ = State::kCsi;
          seq_.clear();
        } else if (b == ']' || b == 'P' || b == '_' || b == '^') {
          state_ = State::kOsc;
          osc_.clear();
          // The other string kinds are swallowed in the same way, but only an OSC may set the
          // title.
          titling_ = b == ']';
        } else if (b == '(' || b == ')' || b == '*' || b == '+' || b == '#' || b == ' ' || b == '%') {
          // One more byte belongs to these, as in ESC ( B; if it were not skipped, the B would be
          // drawn.
          state_ = State::kEscapeSkipOne;
        } else if (b == '7') {
          saved_row_ = row_;
          saved_col_ = col_;
        } else if (b == '8') {
          row_ = saved_row_;
          col_ = saved_col_;
          wrap_pending_ = false;
        } else if (b == 'M') {
          if (row_ == top_) scroll_down(top_, bottom_, 1);
          else if (row_ > 0) --row_;
        } else if (b == 'D') {
          if (row_ == bottom_) scroll_up(top_, bottom_, 1);
          else if (row_ < rows_ - 1) ++row_;
        } else if (b == 'E') {
          col_ = 0;
          if (row_ == bottom_) scroll_up(top_, bottom_, 1);
          else if (row_ < rows_ - 1) ++row_;
        } else if (b == 'c') {
          *this = VtScreen(rows_, cols_);
        } else if (b != '=' && b != '>') {
          ++unknown_;
        }
        break;
      case State::kEscapeSkipOne: state_ = State::kGround; break;
      case State::kCsi:
        // A byte in this range ends the sequence; those before it are collected for csi to parse.
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::kGround;
          csi(static_cast<char>(b));
        } else {
          seq_ += static_cast<char>(b);
        }
        break;
      case State::kOsc:
        if (b == 0x07) {
          state_ = State::kGround;
          end_osc();
        } else if (b == 0x1B) {
          state_ = State::kOscEscape;
        } else if (osc_.size() < 4096) {
          // The length is capped so that a string without an end cannot grow for ever; bytes past
          // the cap are dropped.
          osc_ += static_cast<char>(b);
        }
        break;
      case State::kOscEscape:
        // ESC ends the string only together with a backslash; otherwise the string goes on.
        state_ = b == '\\' ? State::kGround : State::kOsc;
        if (state_ == State::kGround) end_osc();
        break;
    }
  }
}

void VtScreen::end_osc() {
  // OSC 0 and OSC 2 set the window's title.
  if (titling_ && (osc_.rfind("0;", 0) == 0 || osc_.rfind("2;", 0) == 0)) title_ = osc_.substr(2);
  osc_.clear();
}

std::string VtScreen::row_utf8(int row) const {
  std::string out;
  for (int c = 1; c <= cols_; ++c) append_utf8(out, cell(row, c).ch);
  return out;
}

bool VtScreen::shows(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (row_utf8(r).find(text) != std::string::npos) return true;
  return false;
}

std::string VtScreen::dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += row_utf8(r) + "\n";
  return out;
}

std::size_t changed_cells(const std::vector<VtCell>& a, const std::vector<VtCell>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] == b[i] ? 0 : 1;
  return n;
}

// Reckons the bytes of a plain redraw of only the changed cells, in reading order. One red A at
// row 5, column 10, with the cursor elsewhere, costs 7 for the move, 5 for ESC [ 31 m and 1 for
// the letter: 13. The earlier cells must come from a screen of the same size.
std::size_t changed_cell_bytes(const VtScreen& after, const std::vector<VtCell>& before, int cursor_row,
                               int cursor_col, std::uint32_t attr) {
  std::size_t bytes = 0;
  int at_row = cursor_row, at_col = cursor_col;
  for (int r = 1; r <= after.rows(); ++r) {
    for (int c = 1; c <= after.cols(); ++c) {
      const VtCell& now = after.cell(r, c);
      if (now == before[static_cast<std::size_t>((r - 1) * after.cols() + (c - 1))]) continue;
      if (r != at_row || c != at_col) bytes += 4 + digits(r) + digits(c);  // ESC [ r ; c H
      if (now.attr != attr) {
        bytes += after.sgr_bytes(now.attr);
        attr = now.attr;
      }
      bytes += utf8_length(now.ch);
      at_row = r;
      // Writing moves the cursor one to the right, so a changed neighbour needs no move. Past the
      // last column this matches no cell, so the next row pays for one.
      at_col = c + 1;
    }
  }
  return bytes;
}

}  // namespace vx::testing
