#pragma once
// The terminal's title, where the status line goes (Machine::show_status),
// beside the game's screen and never on it: how this terminal is given a
// title, and how it gets its own back. Pure, tested without a terminal.
//
// Terminals of xterm's family (xterm itself, and the many that call
// themselves xterm: GNOME Terminal, Konsole, kitty) and tmux take xterm's
// title escape, and keep a stack of titles: the terminal's own is pushed
// before ours and popped after it, so that it comes back exactly. Any other
// terminal takes a title only as its terminfo entry says, through its
// status line (hs, tsl ... fsl); terminfo cannot read a title back, so
// there it is taken away at the end (dsl) rather than restored. A terminal
// with neither shows no title.

#include <string>
#include <string_view>

namespace vx::term {

// What the terminfo entry says of the status line.
struct StatusLineCapabilities {
  bool present = false;  // hs: it has a status line
  std::string to;        // tsl, its column parameter filled in (0)
  std::string from;      // fsl
  std::string off;       // dsl
};

struct TitleStrings {
  std::string save;     // before the first title: keeps the terminal's own
  std::string begin;    // before a title's text
  std::string end;      // after it
  std::string restore;  // gives the terminal its own title back
  bool usable() const { return !begin.empty(); }
  // The bytes that show `text` as the title (the first also save).
  std::string show(std::string_view text, bool first) const {
    return (first ? save : std::string()) + begin + std::string(text) + end;
  }
};

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The title strings of the terminal named `term` (TERM), `in_tmux` when the
// program runs inside tmux (TMUX is set), with the status line its terminfo
// entry describes.
inline TitleStrings title_strings(std::string_view term, bool in_tmux, const StatusLineCapabilities& caps) {
  // Under tmux TERM names what tmux emulates (tmux-256color, or screen* in
  // older set-ups), and tmux takes xterm's escapes whatever it is called.
  const bool xterm_like = starts_with(term, "xterm") || starts_with(term, "tmux") ||
                          (in_tmux && starts_with(term, "screen"));
  // Push the window's title, set it, pop it.
  if (xterm_like) return {"\033[22;2t", "\033]2;", "\a", "\033[23;2t"};
  if (caps.present && !caps.to.empty() && !caps.from.empty())
    return {"", caps.to, caps.from, caps.off.empty() ? caps.to + caps.from : caps.off};
  return {};
}

}  // namespace vx::term
