#include "machines/terminal/terminal_display.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>

#include <cerrno>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; this one would hide
// Screen::cursor_visible(). The capabilities are read by name here.
#undef cursor_visible

#include "console/keymap.h"
#include "console/status_title.h"

namespace vx::term {

namespace {

// A terminfo string without its padding ("$<5>"): the terminals of today
// need none and we write the bytes ourselves.
std::string without_padding(const char* value) {
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// A terminfo string capability without its padding, "" when the terminal
// lacks it.
std::string capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return without_padding(value);
}

bool has_flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// A parameterised capability with `a` (and `b`) filled in, "" when the
// terminal lacks it.
std::string with_params(const char* cap, int a, int b = 0) {
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return {};
  const char* value = tparm(const_cast<char*>(cap), a, b, 0, 0, 0, 0, 0, 0, 0);
  return value == nullptr ? std::string() : without_padding(value);
}

// Where `letter` stands in `pairs` as the first of a pair, npos if nowhere.
std::size_t even_position(const std::string& pairs, char letter) {
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == letter) return i;
  }
  return std::string::npos;
}

char* raw_capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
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
  for (int f = 1; f <= 10; ++f) {
    if (code == static_cast<wint_t>(KEY_F(f)))
      return static_cast<SpecialKey>(static_cast<int>(SpecialKey::kF1) + f - 1);
  }
  return std::nullopt;
}

// Whether the terminal shows `ch` in one cell in this locale.
bool shows_in_one_cell(char32_t ch) {
  const auto wc = static_cast<wchar_t>(ch);
  if (::wcwidth(wc) != 1) return false;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1);
}

}  // namespace

bool TerminalDisplay::check_terminal(std::string& error) {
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
  if (::tcgetattr(STDOUT_FILENO, &saved_modes_) != 0) {
    error = "VIRXANEL cannot read the terminal's modes";
    return false;
  }

  return true;
}

void TerminalDisplay::load_paint_strings() {
  // Curses draws nothing itself, so its colour pairs are never used; the
  // colours are only started (which may send the terminal's colour reset)
  // when the palette's are wanted.
  const ColorSource source = color_source(std::getenv("NO_COLOR"), std::getenv("COLORTERM"));
  depth_ = ColorDepth::kNone;
  if (source == ColorSource::kDirect) {
    depth_ = ColorDepth::k16;
  } else if (source == ColorSource::kPalette && has_colors()) {
    start_color();
    depth_ = color_depth(true, COLORS, COLOR_PAIRS);
  }
  const int n = palette_size(depth_);

  strings_ = PaintStrings{};
  strings_.sgr0 = capability("sgr0");
  strings_.bold = capability("bold");
  strings_.blink = capability("blink");
  strings_.reverse = capability("rev");
  strings_.palette = n;
  if (source == ColorSource::kDirect) {
    use_direct_colors(strings_);
  } else {
    // Terminals without setaf/setab number their colours like text mode,
    // the inverse of the curses numbering.
    char* setaf = raw_capability("setaf");
    char* setab = raw_capability("setab");
    char* setf = raw_capability("setf");
    char* setb = raw_capability("setb");
    for (int c = 0; c < n; ++c) {
      const auto i = static_cast<std::size_t>(c);
      const int text_mode = kCursesColor[i];
      strings_.fg[i] = setaf != nullptr ? with_params(setaf, c) : with_params(setf, text_mode);
      strings_.bg[i] = setab != nullptr ? with_params(setab, c) : with_params(setb, text_mode);
    }
  }
  {
    char* cup = raw_capability("cup");
    strings_.move = [cup](int line, int col) { return with_params(cup, line, col); };
  }
  hide_cursor_ = capability("civis");
  show_cursor_ = capability("cnorm");
  if (show_cursor_.empty()) show_cursor_ = capability("cvvis");
  begin_bytes_ = capability("smcup") + hide_cursor_;
  clear_bytes_ = capability("clear");
  // With automatic margins but no deferred wrap, writing the last cell of
  // the last line would scroll the screen: that one cell stays blank.
  skip_last_cell_ = has_flag("am") && !has_flag("xenl");

}

void TerminalDisplay::build_glyph_table() {
  const std::string smacs = capability("smacs");
  const std::string rmacs = capability("rmacs");
  const std::string acsc = capability("acsc");
  for (int code = 0; code < 256; ++code) {
    Glyph g = glyph_for(static_cast<std::uint8_t>(code), utf8_);
    if (!g.acs && g.ch >= 0x80 && !shows_in_one_cell(g.ch)) g = Glyph{false, U'?'};
    std::string& bytes = glyph_bytes_[static_cast<std::size_t>(code)];
    bytes.clear();
    if (g.acs) {
      // The terminal's own character for that line-drawing letter, as its
      // acsc lists it; where it lists none, the plain character that curses
      // puts in its place.
      const auto letter = static_cast<char>(g.ch);
      const std::size_t at = even_position(acsc, letter);
      if (at != std::string::npos && at + 1 < acsc.size() && !smacs.empty()) {
        bytes = smacs + acsc[at + 1] + rmacs;
      } else {
        auto ch = static_cast<char>(acs_map[static_cast<unsigned char>(letter)] & A_CHARTEXT);
        bytes = ch == '\0' ? '?' : ch;
      }
    } else if (g.ch < 0x80) {
      bytes = static_cast<char>(g.ch);
    } else if (utf8_) {
      append_utf8(bytes, g.ch);
    } else {
      char mb[MB_LEN_MAX];
      std::mbstate_t state{};
      const std::size_t len = std::wcrtomb(mb, static_cast<wchar_t>(g.ch), &state);
      const bool encoded = len != static_cast<std::size_t>(-1) && len > 0 && len <= sizeof mb;
      bytes.assign(encoded ? mb : "?", encoded ? len : 1);
    }
  }

}

bool TerminalDisplay::open(std::string& error) {
  if (screen_ != nullptr) return true;
  if (!check_terminal(error)) return false;
  const char* term = std::getenv("TERM");

  std::setlocale(LC_ALL, "");
  // Characters follow the player's locale; numbers stay plain C ones.
  std::setlocale(LC_NUMERIC, "C");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // The size comes from the terminal itself, also after a resize, not from
  // LINES and COLUMNS that a shell may have exported long ago.
  use_tioctl(TRUE);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    error = std::string("VIRXANEL cannot use the terminal type \"") + term +
            "\" (TERM): it is unknown here or cannot place the cursor";
    return false;
  }
  set_term(screen_);
  if (capability("cup").empty()) {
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
  set_escdelay(25);

  input_ = newpad(1, 1);
  keypad(input_, TRUE);
  nodelay(input_, TRUE);
  meta(input_, TRUE);

  load_paint_strings();
  build_glyph_table();
  reset_bytes_ = capability("rmcup") + capability("cnorm") + capability("sgr0") +
                 capability("rmkx");
  if (reset_bytes_.empty()) reset_bytes_ = "\033[?1049l\033[?25h\033[0m";
  const char* tmux = std::getenv("TMUX");
  StatusLineCapabilities status_line;
  status_line.present = has_flag("hs");
  status_line.to = with_params(raw_capability("tsl"), 0);
  status_line.from = capability("fsl");
  status_line.off = capability("dsl");
  title_ = title_strings(term, tmux != nullptr && *tmux != '\0', status_line);
  titled_ = title_on_view_ = false;
  resized();
  return true;
}

void TerminalDisplay::close() {
  if (screen_ == nullptr) return;
  set_term(screen_);
  show_status("");
  // Curses does not know the colours and attributes we left on.
  send(strings_.sgr0);
  if (input_ != nullptr) delwin(input_);
  input_ = nullptr;
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalDisplay::suspend() {
  if (screen_ == nullptr) return;
  // The shell gets the terminal's own title back while the game is stopped.
  if (title_on_view_) send(title_.restore);
  title_on_view_ = false;
  send(strings_.sgr0);
  endwin();
}

void TerminalDisplay::resume() {
  if (screen_ == nullptr) return;
  // The terminal modes and the keypad's application mode, which the shell
  // may have changed meanwhile, are set again; the screen is cleared and
  // drawn whole at the next present, the size taken anew.
  reset_prog_mode();
  keypad(input_, TRUE);
  // Ours again, the terminal's own kept once more (a resize resumes too,
  // with ours still on view).
  if (titled_ && !title_on_view_) send(title_.show(title_text_, true));
  title_on_view_ = titled_;
  resized();
}

void TerminalDisplay::show_status(std::string_view line) {
  if (screen_ == nullptr || !title_.usable()) return;
  if (line.empty()) {
    if (title_on_view_) send(title_.restore);
    titled_ = title_on_view_ = false;
    return;
  }
  title_text_ = status_title(line);
  send(title_.show(title_text_, !title_on_view_));
  titled_ = title_on_view_ = true;
}

void TerminalDisplay::resized() {
  if (screen_ == nullptr) return;
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  lines_ = LINES;
  cols_ = COLS;
  layout_ = layout_for(lines_, cols_);
  shown_.invalidate();
  painter_.forget(cols_);
  message_pending_ = !layout_.fits;
}

void TerminalDisplay::begin_whole(std::string& out) {
  out += begin_bytes_;
  out += strings_.sgr0;
  out += clear_bytes_;
  painter_.forget(cols_);
  cursor_shown_ = false;
}

void TerminalDisplay::present(const Screen& screen) {
  if (screen_ == nullptr) return;
  if (!layout_.fits) return show_size_message();
  out_.clear();
  if (!shown_.valid()) begin_whole(out_);
  const int last_line = lines_ - 1;
  const int last_col = cols_ - 1;
  shown_.update(screen, layout_.rows, [&](int row, int col, const Cell& seen) {
    const int line = layout_.top + row - 1;
    const int column = layout_.left + col - 1;
    if (skip_last_cell_ && line == last_line && column == last_col) return;
    painter_.paint(out_, strings_, line, column, style_for(seen, depth_), glyph_bytes_[seen.ch]);
  });
  // The cursor last, where the typing goes on; the cells drawn above may
  // have moved it.
  const std::optional<Place> cursor =
      screen.cursor_visible()
          ? place_on_terminal(layout_, screen.cursor_row(), screen.cursor_col())
          : std::nullopt;
  if (cursor) {
    painter_.move_to(out_, strings_, cursor->line, cursor->col);
    if (!cursor_shown_) out_ += show_cursor_;
  } else if (cursor_shown_) {
    out_ += hide_cursor_;
  }
  cursor_shown_ = cursor.has_value();
  if (!out_.empty()) send(out_);
}

void TerminalDisplay::show_size_message() {
  if (screen_ == nullptr || !message_pending_) return;
  draw_size_message();
  message_pending_ = false;
}

void TerminalDisplay::draw_size_message() {
  out_.clear();
  begin_whole(out_);
  for (const PlacedLine& line : place_size_message(lines_, cols_)) {
    if (strings_.move) out_ += strings_.move(line.line, line.col);
    out_ += line.text;
  }
  send(out_);
  painter_.forget(cols_);
  shown_.invalidate();
}

void TerminalDisplay::send(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the terminal non-blocking: wait until it takes more.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      if (::poll(&out, 1, 1000) >= 0) continue;
      if (errno == EINTR) continue;
    }
    // The terminal is gone: there is no one left to show anything to.
    return;
  }
}

void TerminalDisplay::read_keys(KeyQueue& keys, bool keep) {
  if (input_ == nullptr) return;
  // Far more than anyone types between two looks at the keyboard.
  constexpr int kMostPerCall = 4096;
  wint_t ch = 0;
  int kind = 0;
  for (int n = 0; n < kMostPerCall && (kind = wget_wch(input_, &ch)) != ERR; ++n) {
    std::string key;
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        resized();
        continue;
      }
      if (const auto special = special_key(ch)) key = key_for_special(*special);
    } else {
      key = key_for_char(static_cast<char32_t>(ch));
    }
    if (keep && !key.empty()) keys.push_back(std::move(key));
  }
}

}  // namespace vx::term
