/*
 * Shows the screen model through curses and reads the keyboard. A successful open ends with tables
 * of colour pairs and glyphs that drawing looks up. After that, present compares the model with
 * frame_ and passes on only the changed cells. A new size goes through resized, which takes a new
 * layout and invalidates frame_, so the next present draws everything. Keys are read from a
 * separate pad, and a resize event found among them leads to resized as well.
 */
#include "console/terminal_display.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "console/terminal_keymap.h"

namespace vx::term {

namespace {

// A terminfo string capability without its padding ("$<5>"), "" when the
// terminal lacks it.
std::string capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        // p lands on '>' and the loop's ++p steps past it. A "$<" that is never closed is copied
        // as it stands.
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::optional<SpecialKey> special_key(wint_t code) {
  switch (code) {
    case KEY_UP: return SpecialKey::kUp;
    case KEY_DOWN: return SpecialKey::kDown;
    case KEY_LEFT: return SpecialKey::kLeft;
    case KEY_RIGHT: return SpecialKey::kRight;
    case KEY_HOME: case KEY_A1: return SpecialKey::kHome;
    case KEY_END: case KEY_C1: return SpecialKey::kEnd;
    case KEY_PPAGE: case KEY_A3: return SpecialKey::kPageUp;
    case KEY_NPAGE: case KEY_C3: return SpecialKey::kPageDown;
    case KEY_IC: return SpecialKey::kInsert;
    case KEY_DC: return SpecialKey::kDelete;
    case KEY_ENTER: return SpecialKey::kEnter;
    case KEY_BACKSPACE: return SpecialKey::kBackspace;
    default: break;
  }
  // Relies on kF1..kF10 being consecutive: KEY_F(3) gives kF1 + 2, which is kF3.
  for (int f = 1; f <= 10; ++f) {
    if (code == static_cast<wint_t>(KEY_F(f)))
      return static_cast<SpecialKey>(static_cast<int>(SpecialKey::kF1) + f - 1);
  }
  return std::nullopt;
}

// Whether the terminal shows `ch` in one cell in this locale.
bool shows_in_one_cell(char32_t ch) {
  const auto wc = static_cast<wchar_t>(ch);
  // Rejects wide characters (2), combining ones (0) and unprintable ones (-1). The answer depends
  // on the locale, so open sets that first.
  if (::wcwidth(wc) != 1) return false;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1);
}

}  // namespace

bool TerminalDisplay::open(std::string& error) {
  if (screen_ != nullptr) return true;
  if (::isatty(STDIN_FILENO) == 0) {
    error = "VIRXANEL needs a terminal: its standard input is not one";
    return false;
  }
  if (::isatty(STDOUT_FILENO) == 0) {
    error = "VIRXANEL needs a terminal: its standard output is not one";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "VIRXANEL needs to know the terminal type, but TERM is not set";
    return false;
  }
  // Read before newterm, which changes the modes.
  if (::tcgetattr(STDOUT_FILENO, &saved_modes_) != 0) {
    error = "VIRXANEL cannot read the terminal's modes";
    return false;
  }

  // Must come before newterm and the glyph table: curses, nl_langinfo and wcwidth all follow the
  // current locale.
  std::setlocale(LC_ALL, "");
  // Characters follow the player's locale; numbers stay plain C ones.
  std::setlocale(LC_NUMERIC, "C");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // The size comes from the terminal itself, also after a resize, not from
  // LINES and COLUMNS that a shell may have exported long ago.
  use_tioctl(TRUE);
  // Unlike initscr, newterm returns null on failure instead of ending the program, so the reason
  // can be reported.
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    error = std::string("VIRXANEL cannot use the terminal type \"") + term +
            "\" (TERM): it is unknown here or cannot place the cursor";
    return false;
  }
  set_term(screen_);
  if (capability("cup").empty()) {
    // Curses is already running here, so it is left before the failure is reported.
    close();
    error = std::string("VIRXANEL cannot use the terminal type \"") + term +
            "\" (TERM): it cannot place the cursor";
    return false;
  }

  cbreak();  // Ctrl-C and Ctrl-Z stay signals
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  curs_set(0);
  // Milliseconds curses waits after an Escape byte for the rest of a key sequence, so a lone
  // Escape arrives quickly.
  set_escdelay(25);

  // Reading from an ordinary window refreshes it first; a pad is exempt, so polling for keys draws
  // nothing.
  input_ = newpad(1, 1);
  keypad(input_, TRUE);
  // Without this, the loop in read_keys would block instead of ending with ERR.
  nodelay(input_, TRUE);
  meta(input_, TRUE);

  if (has_colors()) {
    start_color();
    depth_ = color_depth(true, COLORS, COLOR_PAIRS);
  } else {
    depth_ = ColorDepth::kNone;
  }
  const int n = palette_size(depth_);
  for (int bg = 0; bg < n; ++bg) {
    for (int fg = 0; fg < n; ++fg) {
      // Pairs of equal colours are skipped: n = 8 sets up 56 pairs, n = 0 none.
      if (fg != bg) init_pair(pair_number(fg, bg, n), kCursesColor[fg], kCursesColor[bg]);
    }
  }

  for (int code = 0; code < 256; ++code) {
    Glyph g = glyph_for(static_cast<std::uint8_t>(code), utf8_);
    // A character of another width would shift the rest of its row, so "?" stands in. ASCII and
    // line-drawing (acs) glyphs skip the test.
    if (!g.acs && g.ch >= 0x80 && !shows_in_one_cell(g.ch)) g = Glyph{false, U'?'};
    glyphs_[static_cast<std::size_t>(code)] = g;
  }

  reset_bytes_ = capability("rmcup") + capability("cnorm") + capability("sgr0") +
                 capability("rmkx");
  // Used only when all four capabilities are empty: leave the alternate screen, show the cursor,
  // reset the attributes.
  if (reset_bytes_.empty()) reset_bytes_ = "\033[?1049l\033[?25h\033[0m";
  resized();
  return true;
}

void TerminalDisplay::close() {
  if (screen_ == nullptr) return;
  // endwin acts on the current screen, so this one is selected first. The pad is deleted before
  // the screen it belongs to.
  set_term(screen_);
  if (input_ != nullptr) delwin(input_);
  input_ = nullptr;
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalDisplay::suspend() {
  // screen_ stays set, so resume can carry on with the same curses screen.
  if (screen_ != nullptr) endwin();
}

void TerminalDisplay::resume() {
  if (screen_ == nullptr) return;
  // The terminal modes and the keypad's application mode, which the shell
  // may have changed meanwhile, are set again; the screen is cleared and
  // drawn whole at the next present, the size taken anew.
  reset_prog_mode();
  keypad(input_, TRUE);
  resized();
}

void TerminalDisplay::resized() {
  if (screen_ == nullptr) return;
  winsize ws{};
  // A failed call or a zero size keeps the size curses already has.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  lines_ = LINES;
  cols_ = COLS;
  layout_ = layout_for(lines_, cols_);
  // wclear, unlike werase, also makes the next refresh repaint the whole terminal.
  wclear(stdscr);
  frame_.invalidate();
  message_pending_ = !layout_.fits;
}

void TerminalDisplay::present(const Screen& screen) {
  if (screen_ == nullptr) return;
  if (!layout_.fits) {
    // The message is drawn once per resized call, not at every present.
    if (message_pending_) draw_size_message();
    message_pending_ = false;
    return;
  }
  const bool whole = !frame_.valid();
  // Also removes what lies outside the model's cells, such as an earlier size message.
  if (whole) werase(stdscr);
  const int drawn = frame_.update(screen, layout_.rows, [this](int row, int col, const Cell& look) {
    draw_cell(row, col, look);
  });
  if (drawn > 0 || whole) {
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void TerminalDisplay::draw_cell(int row, int col, const Cell& look) {
  const Style style = style_for(look, depth_);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.reverse) attrs |= A_REVERSE;
  const int y = layout_.top + row - 1;
  const int x = layout_.left + col - 1;
  const Glyph& glyph = glyphs_[look.ch];
  // The bottom-right cell of the terminal reports ERR but is drawn (there
  // is no scrolling): the result is of no use here.
  if (glyph.acs) {
    const chtype ch = NCURSES_ACS(static_cast<char>(glyph.ch)) | attrs |
                      static_cast<chtype>(COLOR_PAIR(style.pair));
    (void)mvwaddch(stdscr, y, x, ch);
  } else {
    const wchar_t text[2] = {static_cast<wchar_t>(glyph.ch), L'\0'};
    cchar_t cc;
    // The colour pair is a separate argument here, not a bit field in attrs as in the branch
    // above.
    setcchar(&cc, text, attrs, style.pair, nullptr);
    (void)mvwadd_wch(stdscr, y, x, &cc);
  }
}

void TerminalDisplay::draw_size_message() {
  werase(stdscr);
  clearok(stdscr, TRUE);
  for (const PlacedLine& line : place_size_message(lines_, cols_)) {
    (void)mvwaddnstr(stdscr, line.line, line.col, line.text.c_str(),
                     static_cast<int>(line.text.size()));
  }
  wnoutrefresh(stdscr);
  doupdate();
  // The message has overwritten the cells that frame_ remembers.
  frame_.invalidate();
}

void TerminalDisplay::read_keys(std::deque<std::string>& keys, bool keep) {
  if (input_ == nullptr) return;
  wint_t ch = 0;
  int kind = 0;
  while ((kind = wget_wch(input_, &ch)) != ERR) {
    std::string key;
    // Function keys and characters share one number range; only the return value tells them apart.
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        resized();
        continue;
      }
      if (const auto special = special_key(ch)) key = key_for_special(*special);
    } else {
      key = key_for_char(static_cast<char32_t>(ch));
    }
    // With keep false the waiting keys are still read, but dropped; resizes are handled either
    // way.
    if (keep && !key.empty()) keys.push_back(std::move(key));
  }
}

}  // namespace vx::term
