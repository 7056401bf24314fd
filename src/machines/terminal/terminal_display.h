#pragma once
// The terminal through ncursesw: entering and leaving it, presenting the
// screen model (only the cells that changed), the size check and reading the
// keyboard. Curses reads the terminfo entry, sets the modes and reads keys;
// the screen is written here directly, one write per present, because curses'
// own screen update sends far more than the changed cells need.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <termios.h>

#include "console/machine.h"
#include "console/screen.h"
#include "machines/terminal/cell_painter.h"
#include "machines/terminal/cell_style.h"
#include "machines/terminal/layout.h"
#include "machines/terminal/shown_cells.h"
#include "machines/terminal/terminal_title.h"

struct screen;
struct _win_st;

namespace vx::term {

class TerminalDisplay {
 public:
  TerminalDisplay() = default;

  // Takes over the terminal on standard input and output. False with a
  // one-line reason when there is none or it cannot be used.
  bool open(std::string& error);
  // Gives the terminal back exactly as it was, as its end does.
  void close();
  ~TerminalDisplay() { close(); }
  bool is_open() const { return screen_ != nullptr; }

  // The terminal's modes before open() and the bytes that reset its screen
  // (and give back its title while ours is on view), for the crash handler.
  const termios& saved_modes() const { return saved_modes_; }
  std::string reset_bytes() const { return title_on_view_ ? reset_bytes_ + title_.restore : reset_bytes_; }

  // Leave the terminal for a while (Ctrl-Z) and come back to it.
  void suspend();
  void resume();

  // Take the terminal's size again; everything is drawn anew.
  void resized();

  bool fits() const { return layout_.fits; }
  // Something must be drawn even if the screen model did not change.
  bool needs_redraw() const { return !shown_.valid() || message_pending_; }

  // Sends what changed on `screen` (or the size message) to the terminal,
  // and shows the cursor at the screen's cursor position while the screen
  // says so, hidden otherwise.
  void present(const Screen& screen);
  // While the terminal is too small: the message that says what it needs,
  // when it is not on view yet.
  void show_size_message();

  // Shows `line` in the terminal's title after the game's name, where the
  // terminal has one (terminal_title.h); "" gives the terminal its own
  // title back, as close() and suspend() do.
  void show_status(std::string_view line);

  // Reads the keys that have arrived into `keys`, as key strings, and drops
  // those it has no room for; with `keep` false all are read and dropped.
  // One call reads a bounded number of them, so that a flood of input (a
  // long paste) cannot hold the game up: the rest wait for the next call.
  void read_keys(KeyQueue& keys, bool keep);

  // It holds the terminal: never copied.
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

 private:
  // The steps of open(): that standard input and output are a terminal of
  // a known type (saving its modes); the strings that paint cells in the
  // chosen colours; and what each CP437 code is sent as, in this locale and
  // on this terminal.
  bool check_terminal(std::string& error);
  void load_paint_strings();
  void build_glyph_table();
  // The bytes that put the terminal in a known state for a whole redraw:
  // the alternate screen, no cursor, cleared in the default colours.
  void begin_whole(std::string& out);
  void draw_size_message();
  // Sends `bytes` to standard output, all of them unless the terminal is gone.
  static void send(const std::string& bytes);

  ::screen* screen_ = nullptr;
  _win_st* input_ = nullptr;  // a pad, never drawn on: reading never refreshes
  termios saved_modes_{};
  std::string reset_bytes_;
  bool utf8_ = false;
  ColorDepth depth_ = ColorDepth::kNone;
  std::array<std::string, 256> glyph_bytes_{};  // what shows each CP437 code
  PaintStrings strings_;
  CellPainter painter_;
  std::string begin_bytes_;  // smcup, civis
  std::string show_cursor_;  // cnorm (or cvvis)
  std::string hide_cursor_;  // civis
  bool cursor_shown_ = false;  // what the terminal shows, not the screen model
  std::string clear_bytes_;
  bool skip_last_cell_ = false;  // writing the bottom-right cell would scroll
  std::string out_;
  Layout layout_{};
  int lines_ = 0;
  int cols_ = 0;
  ShownCells shown_;
  bool message_pending_ = false;
  TitleStrings title_;
  std::string title_text_;      // our title, while titled_
  bool titled_ = false;         // a status line is told
  bool title_on_view_ = false;  // ours is on view, the terminal's own saved
};

}  // namespace vx::term
