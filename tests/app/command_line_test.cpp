#include "app/command_line.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(CommandLine, WindowWhenAskedOrStartedFromADesktopWithoutATerminal) {
  const struct {
    bool asked, terminal;
    const char* display;
    const char* wayland;
    bool window;
  } cases[] = {
      {false, true, ":0", "wayland-0", false},  // a terminal on a desktop plays in it
      {true, true, nullptr, nullptr, true},     // --window, even where it then fails
      {true, false, nullptr, nullptr, true},
      {false, false, ":0", nullptr, true},      // a launcher on X
      {false, false, nullptr, "wayland-0", true},
      {false, false, "", "", false},            // set but empty is no display
      {false, false, nullptr, nullptr, false},  // nowhere to play: the terminal's error
  };
  for (const auto& c : cases)
    EXPECT_EQ(plays_in_window(c.asked, c.terminal, c.display, c.wayland), c.window)
        << c.asked << c.terminal << (c.display ? c.display : "-") << (c.wayland ? c.wayland : "-");
}

TEST(CommandLine, WindowOptionIsRead) {
  const char* with[] = {"virxanel", "--window"};
  const char* without[] = {"virxanel"};
  EXPECT_TRUE(parse_command_line(2, with).window);
  EXPECT_EQ(parse_command_line(2, with).action, CommandLine::Action::kPlay);
  EXPECT_FALSE(parse_command_line(1, without).window);
}

}  // namespace
}  // namespace vx
