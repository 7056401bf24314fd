// How each kind of terminal is given a title and its own title back: xterm's
// escapes and title stack where the terminal is known to take them, the
// terminfo entry's status line elsewhere, nothing where it has neither.

#include "machines/terminal/terminal_title.h"

#include <gtest/gtest.h>

namespace vx::term {
namespace {

TEST(TerminalTitle, EachTerminalIsTitledAsItTakesATitle) {
  const StatusLineCapabilities none;
  // tmux-256color's own entry, and rxvt-unicode's.
  const StatusLineCapabilities tmux_entry{true, "\033]0;", "\a", "\033]0;\a"};
  const StatusLineCapabilities rxvt_entry{true, "\033]2;", "\a", "\033]2;\a"};
  const StatusLineCapabilities no_off{true, "\033_", "\033\\", ""};
  const StatusLineCapabilities half{true, "\033]0;", "", ""};  // no way back from the status line
  const StatusLineCapabilities flag_off{false, "\033]0;", "\a", "\033]0;\a"};
  const TitleStrings xterm{"\033[22;2t", "\033]2;", "\a", "\033[23;2t"};
  const struct {
    const char* term;
    bool in_tmux;
    StatusLineCapabilities caps;
    TitleStrings want;
  } cases[] = {
      {"xterm-256color", false, none, xterm},
      {"xterm", false, none, xterm},
      {"xterm-kitty", false, none, xterm},
      // tmux keeps a stack of titles: xterm's way gives the old one back,
      // where its own entry's status line could only empty it.
      {"tmux-256color", true, tmux_entry, xterm},
      {"screen-256color", true, none, xterm},
      // GNU screen outside tmux keeps the escape for its own status line.
      {"screen-256color", false, none, {}},
      {"rxvt-unicode-256color", false, rxvt_entry, {"", "\033]2;", "\a", "\033]2;\a"}},
      {"h19", false, no_off, {"", "\033_", "\033\\", "\033_\033\\"}},
      {"odd", false, half, {}},
      {"odd", false, flag_off, {}},
      {"linux", false, none, {}},
      {"vt100", true, none, {}},
  };
  for (const auto& c : cases) {
    const TitleStrings got = title_strings(c.term, c.in_tmux, c.caps);
    const std::string what = std::string(c.term) + (c.in_tmux ? " in tmux" : "");
    EXPECT_EQ(got.save, c.want.save) << what;
    EXPECT_EQ(got.begin, c.want.begin) << what;
    EXPECT_EQ(got.end, c.want.end) << what;
    EXPECT_EQ(got.restore, c.want.restore) << what;
    EXPECT_EQ(got.usable(), !c.want.begin.empty()) << what;
  }
}

TEST(TerminalTitle, OnlyTheFirstTitleSavesTheTerminalsOwn) {
  const TitleStrings xterm = title_strings("xterm", false, {});
  EXPECT_EQ(xterm.show("VIRXANEL: done", true), "\033[22;2t\033]2;VIRXANEL: done\a");
  EXPECT_EQ(xterm.show("VIRXANEL: again", false), "\033]2;VIRXANEL: again\a");
}

}  // namespace
}  // namespace vx::term
