#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(CommandLine, TheSwitchesAreReadEachOnItsOwn) {
  const struct {
    std::vector<const char*> args;
    bool window, mute, data_home;
  } cases[] = {
      {{}, false, false, false},
      {{"--window"}, true, false, false},
      {{"--mute"}, false, true, false},
      {{"--data-home"}, false, false, true},
      {{"--data-home", "--window", "--mute"}, true, true, true},
      {{"--mute", "--mute"}, false, true, false},
      {{"--data-home", "--record", "a.vxr"}, false, false, true},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"virxanel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine got = parse_command_line(static_cast<int>(argv.size()), argv.data());
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(got.action, CommandLine::Action::kPlay) << shown;
    EXPECT_EQ(got.window, c.window) << shown;
    EXPECT_EQ(got.mute, c.mute) << shown;
    EXPECT_EQ(got.data_home, c.data_home) << shown;
  }
}

TEST(CommandLine, EveryArgumentIsReadAndAnyUnknownOneIsAMistake) {
  using Action = CommandLine::Action;
  const struct {
    std::vector<const char*> args;
    Action action;
    const char* record;
    const char* replay;
    const char* mistake;  // part of the message
  } cases[] = {
      {{}, Action::kPlay, "", "", ""},
      {{"--help"}, Action::kHelp, "", "", ""},
      {{"-h"}, Action::kHelp, "", "", ""},
      {{"--version"}, Action::kVersion, "", "", ""},
      {{"--window", "--help"}, Action::kHelp, "", "", ""},
      {{"--help", "extra"}, Action::kMistake, "", "", "unknown argument 'extra'"},
      {{"extra", "--help"}, Action::kMistake, "", "", "unknown argument 'extra'"},
      {{"--version", "--what"}, Action::kMistake, "", "", "unknown argument '--what'"},
      {{"--record", "a.vxr"}, Action::kPlay, "a.vxr", "", ""},
      {{"--replay", "b.vxr", "--window"}, Action::kPlay, "", "b.vxr", ""},
      {{"--record"}, Action::kMistake, "", "", "--record needs a file name"},
      {{"--replay", ""}, Action::kMistake, "", "", "--replay needs a file name"},
      {{"--record", "a", "--record", "b"}, Action::kMistake, "", "", "--record given twice"},
      {{"--record", "a", "--replay", "b"}, Action::kMistake, "", "", "cannot be used together"},
      {{"--data-home=/tmp"}, Action::kMistake, "", "", "unknown argument '--data-home=/tmp'"},
      {{"--mute", "--version"}, Action::kVersion, "", "", ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"/usr/games/virxanel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine got = parse_command_line(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(got.action, c.action) << shown;
    EXPECT_EQ(got.record_path, c.record) << shown;
    EXPECT_EQ(got.replay_path, c.replay) << shown;
    if (c.action == Action::kMistake) {
      EXPECT_NE(got.mistake.find(c.mistake), std::string::npos) << shown << ": " << got.mistake;
      EXPECT_EQ(got.mistake.rfind("virxanel: ", 0), 0u) << got.mistake;
    }
  }
}

}  // namespace
}  // namespace vx
