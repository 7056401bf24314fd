/*
 * Checks how the command line is turned into a run to play, a request for help or the version, or
 * a mistake with its message, and when the game opens a window. Each test walks a table whose rows
 * hold the words typed and the outcome wanted, puts a program name in front and hands the array to
 * parse_command_line. The tests share no state, and their checks are EXPECTs, so a failing row is
 * reported with its words and the rows after it still run. In the later tables a row that wants a
 * mistake has its message checked and its remaining columns skipped.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

// The command line of the words `argv` and then `args`.
CommandLine parsed(std::vector<const char*> argv, const std::vector<const char*>& args) {
  // `argv` is taken by value, so the words can be appended to this copy without touching the
  // caller's list. The pointers refer to string literals, which outlive the vector.
  argv.insert(argv.end(), args.begin(), args.end());
  // The count is the only end mark here: unlike the array given to main, no null pointer follows
  // the last word, so a parser that looked for one would read past the vector.
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// Whether `got` is a run to play, checked against `mistake`: "" wants one,
// anything else a mistake told on one line whose message holds it.
bool expect_outcome(const CommandLine& got, const char* mistake, const std::string& shown) {
  // The result follows what the row wants, not what the parser gave. A row that wants a run
  // returns true even when the parser reported a mistake, so its fields are still compared and the
  // failure shows the whole difference.
  if (*mistake != '\0') {
    EXPECT_EQ(got.action, CommandLine::Action::kMistake) << shown;
    EXPECT_NE(got.mistake.find(mistake), std::string::npos) << shown << ": " << got.mistake;
    // The message is looked up as a part, so extra text around it passes; a line break anywhere in
    // it does not.
    EXPECT_EQ(got.mistake.find('\n'), std::string::npos) << got.mistake;
    // The caller skips the row's other columns on false; in a row for a mistake they are only
    // fillers.
    return false;
  }
  EXPECT_EQ(got.action, CommandLine::Action::kPlay) << shown << ": " << got.mistake;
  return true;
}

// Being asked for a window decides by itself. Otherwise two things must hold together: no
// terminal, and a display name that is set and not empty. The first row has both displays but also
// a terminal, and wants no window.
TEST(CommandLine, WindowWhenAskedOrStartedFromADesktopWithoutATerminal) {
  const struct {
    bool asked, terminal;
    // A null pointer stands for a variable that is not set, "" for one set to nothing. Both must
    // count as no display.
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
  // In the failure text an unset display prints as "-" and an empty one as nothing, which keeps
  // the last two rows apart.
  for (const auto& c : cases)
    EXPECT_EQ(plays_in_window(c.asked, c.terminal, c.display, c.wayland), c.window)
        << c.asked << c.terminal << (c.display ? c.display : "-") << (c.wayland ? c.wayland : "-");
}

// Each row compares all three switches, so one that also turned on another would fail. A switch
// may be repeated, as the row with --mute twice shows, while --record given twice is a mistake in
// the next test.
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
    // The first word is the program's own name. With no arguments the count is therefore 1, and
    // the result must be a plain run.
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

// The whole line has to be read before --help or --version is answered: "extra" is a mistake both
// before and after --help. A parser that returned at the first --help would fail the row "--help
// extra".
TEST(CommandLine, EveryArgumentIsReadAndAnyUnknownOneIsAMistake) {
  using Action = CommandLine::Action;
  const struct {
    std::vector<const char*> args;
    Action action;
    // An empty path means that no such file was asked for, which is why an empty file name is
    // refused as a missing one.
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
    // A full path stands here instead of the bare name, so that the prefix check below can tell a
    // fixed "virxanel: " from a copy of this word.
    std::vector<const char*> argv = {"/usr/games/virxanel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine got = parse_command_line(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(got.action, c.action) << shown;
    // The paths are compared for mistakes too. In "--record a --replay b" the first path has been
    // read before the clash shows, yet both must come back empty.
    EXPECT_EQ(got.record_path, c.record) << shown;
    EXPECT_EQ(got.replay_path, c.replay) << shown;
    if (c.action == Action::kMistake) {
      EXPECT_NE(got.mistake.find(c.mistake), std::string::npos) << shown << ": " << got.mistake;
      // Searching backwards from position 0 can match only at the very start, so this is a test of
      // the prefix.
      EXPECT_EQ(got.mistake.rfind("virxanel: ", 0), 0u) << got.mistake;
    }
  }
}

// Switches that depend on one another may come in any order: "--speed 2" before "--replay a.vxr"
// is accepted, so whether a recording is there can be judged only once the line has been read. The
// refused values lie close to the accepted ones: speed 3 between 2 and 4, "2x" with a good start,
// scales 0 and 5 on either side of 1 to 4.
TEST(CommandLine, AReplayIsWatchedFasterOrMadeIntoAPicture) {
  using Action = CommandLine::Action;
  const struct {
    std::vector<const char*> args;
    Action action;
    // 1 is the value wanted when --speed is not given, and likewise for the scale.
    int speed;
    // The ending is matched without regard to case, as "End.PNG" shows, but the path itself keeps
    // its spelling.
    const char* export_path;
    int scale;
    const char* mistake;  // part of the message
  } cases[] = {
      {{"--replay", "a.vxr"}, Action::kPlay, 1, "", 1, ""},
      {{"--replay", "a.vxr", "--speed", "8"}, Action::kPlay, 8, "", 1, ""},
      {{"--speed", "2", "--window", "--replay", "a.vxr"}, Action::kPlay, 2, "", 1, ""},
      {{"--replay", "a.vxr", "--export", "game.gif"}, Action::kPlay, 1, "game.gif", 1, ""},
      {{"--replay", "a.vxr", "--export", "End.PNG", "--scale", "4"}, Action::kPlay, 1, "End.PNG", 4, ""},
      {{"--scale", "2", "--export", "g.gif", "--replay", "a.vxr"}, Action::kPlay, 1, "g.gif", 2, ""},
      {{"--replay", "a.vxr", "--speed", "3"}, Action::kMistake, 1, "", 1, "--speed takes 1, 2, 4 or 8"},
      {{"--replay", "a.vxr", "--speed", "16"}, Action::kMistake, 1, "", 1, "--speed takes 1, 2, 4 or 8"},
      {{"--replay", "a.vxr", "--speed", "2x"}, Action::kMistake, 1, "", 1, "--speed takes 1, 2, 4 or 8"},
      {{"--replay", "a.vxr", "--speed"}, Action::kMistake, 1, "", 1, "--speed needs a number"},
      {{"--replay", "a.vxr", "--speed", "2", "--speed", "4"}, Action::kMistake, 1, "", 1, "--speed given twice"},
      {{"--speed", "2"}, Action::kMistake, 1, "", 1, "--speed needs a recording"},
      {{"--record", "a.vxr", "--speed", "2"}, Action::kMistake, 1, "", 1, "--speed needs a recording"},
      {{"--export", "g.gif"}, Action::kMistake, 1, "", 1, "--export needs a recording"},
      {{"--replay", "a.vxr", "--export", "g.jpg"}, Action::kMistake, 1, "", 1, "a .gif or a .png"},
      {{"--replay", "a.vxr", "--export"}, Action::kMistake, 1, "", 1, "--export needs a file name"},
      {{"--replay", "a.vxr", "--export", "g.gif", "--window"}, Action::kMistake, 1, "", 1, "cannot be used with --window"},
      {{"--replay", "a.vxr", "--export", "g.gif", "--speed", "2"}, Action::kMistake, 1, "", 1,
       "cannot be used with --speed"},
      {{"--replay", "a.vxr", "--scale", "2"}, Action::kMistake, 1, "", 1, "--scale needs a picture"},
      {{"--replay", "a.vxr", "--export", "g.gif", "--scale", "0"}, Action::kMistake, 1, "", 1, "from 1 to 4"},
      {{"--replay", "a.vxr", "--export", "g.gif", "--scale", "5"}, Action::kMistake, 1, "", 1, "from 1 to 4"},
      {{"--replay", "a.vxr", "--export", "g.gif", "--scale", "-1"}, Action::kMistake, 1, "", 1, "from 1 to 4"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"virxanel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine got = parse_command_line(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(got.action, c.action) << shown << got.mistake;
    if (c.action == Action::kMistake) {
      EXPECT_NE(got.mistake.find(c.mistake), std::string::npos) << shown << ": " << got.mistake;
      // The speed, path and scale in a row for a mistake are fillers and are not compared.
      continue;
    }
    EXPECT_EQ(got.speed, c.speed) << shown;
    EXPECT_EQ(got.export_path, c.export_path) << shown;
    EXPECT_EQ(got.scale, c.scale) << shown;
  }
}

// A shape needs something to apply to, a window or an export; a replay alone is not enough. The
// shape is matched whole, so "4:3x" is refused, and an empty word gets the same message as a
// missing one.
TEST(CommandLine, TheWindowOrTheExportShowsThePictureInTheShapeAsked) {
  constexpr auto kSquare = PictureShape::kSquarePixels;
  constexpr auto k43 = PictureShape::kFourByThree;
  const struct {
    std::vector<const char*> args;
    // Square pixels are also the default, so only the rows wanting 4:3 prove that the switch was
    // taken over.
    PictureShape aspect;
    const char* mistake;  // part of the message; "" for none
  } cases[] = {
      {{"--window"}, kSquare, ""},
      {{"--window", "--aspect", "4:3"}, k43, ""},
      {{"--aspect", "1:1", "--window"}, kSquare, ""},
      {{"--replay", "a.vxr", "--window", "--aspect", "4:3", "--speed", "2"}, k43, ""},
      {{"--replay", "a.vxr", "--export", "g.gif", "--aspect", "4:3"}, k43, ""},
      {{"--aspect", "4:3", "--replay", "a.vxr", "--export", "end.png", "--scale", "2"}, k43, ""},
      {{"--aspect", "4:3"}, kSquare, "--aspect needs a picture to shape: --window or --export FILE"},
      {{"--replay", "a.vxr", "--aspect", "4:3"}, kSquare, "--aspect needs a picture to shape"},
      {{"--window", "--aspect", "16:9"}, kSquare, "--aspect takes 1:1 or 4:3"},
      {{"--window", "--aspect", "4:3x"}, kSquare, "--aspect takes 1:1 or 4:3"},
      {{"--window", "--aspect"}, kSquare, "--aspect needs a shape: 1:1 or 4:3"},
      {{"--window", "--aspect", ""}, kSquare, "--aspect needs a shape: 1:1 or 4:3"},
      {{"--window", "--aspect", "4:3", "--aspect", "1:1"}, kSquare, "--aspect given twice"},
  };
  for (const auto& c : cases) {
    const CommandLine got = parsed({"virxanel"}, c.args);
    if (!expect_outcome(got, c.mistake, ::testing::PrintToString(c.args))) continue;
    EXPECT_EQ(got.aspect, c.aspect) << ::testing::PrintToString(c.args);
  }
}

// Times are plain decimals with digits on both sides of the point and at most nine after it. The
// limit is 10800 seconds itself: one nanosecond more is refused. The 20-digit number does not fit
// 64 bits and must be refused, not wrapped round into the range.
TEST(CommandLine, AnExportCanStartAndEndWhereItIsAsked) {
  // Nanoseconds in a second. Times are compared as whole numbers, so "2.5" must give exactly
  // 2500000000 and "16.000000001" exactly 16000000001, with no rounding. 10800 seconds is far
  // beyond 32 bits.
  constexpr std::int64_t kS = 1'000'000'000;
  // No time given, which differs from a time of 0: "--from 0" must set the value.
  constexpr std::optional<std::int64_t> kNone;
  const struct {
    std::vector<const char*> args;  // after --replay a.vxr
    // "play" is no number of seconds, so it sets this flag and leaves from_ns empty. With "--from
    // play --to 40" there are no two numbers to compare, while "--from 5 --to 5" is refused
    // because the end must be later than the start.
    bool from_play;
    std::optional<std::int64_t> from_ns, to_ns;
    const char* mistake;  // part of the message; "" for none
  } cases[] = {
      {{"--export", "g.gif"}, false, kNone, kNone, ""},
      {{"--export", "g.gif", "--from", "play"}, true, kNone, kNone, ""},
      {{"--export", "g.gif", "--from", "play", "--to", "40"}, true, kNone, 40 * kS, ""},
      {{"--to", "2.5", "--from", "0.25", "--export", "g.gif"}, false, kS / 4, 5 * kS / 2, ""},
      {{"--export", "g.gif", "--from", "0"}, false, 0, kNone, ""},
      {{"--export", "g.gif", "--from", "16.000000001"}, false, 16 * kS + 1, kNone, ""},
      {{"--export", "g.gif", "--to", "10800"}, false, kNone, 10800 * kS, ""},
      {{"--export", "end.png", "--to", "12"}, false, kNone, 12 * kS, ""},
      {{"--export", "g.gif", "--from", "10800.000000001"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--to", "10801"}, false, kNone, kNone, "--to takes a number of seconds from 0 to 10800"},
      {{"--export", "g.gif", "--from", "Play"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--from", "-1"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--from", "+1"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--from", ".5"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--from", "5."}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--from", "1e3"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--from", "0.1234567891"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--from", "99999999999999999999"}, false, kNone, kNone, "--from takes play or a number"},
      {{"--export", "g.gif", "--to", "play"}, false, kNone, kNone, "--to takes a number of seconds"},
      {{"--export", "g.gif", "--to", "1s"}, false, kNone, kNone, "--to takes a number of seconds"},
      {{"--export", "g.gif", "--from"}, false, kNone, kNone, "--from needs play or a number of seconds"},
      {{"--export", "g.gif", "--to", ""}, false, kNone, kNone, "--to needs a number of seconds"},
      {{"--export", "g.gif", "--from", "1", "--from", "2"}, false, kNone, kNone, "--from given twice"},
      {{"--export", "g.gif", "--to", "1", "--to", "2"}, false, kNone, kNone, "--to given twice"},
      {{"--export", "g.gif", "--from", "5", "--to", "5"}, false, kNone, kNone, "--to must come after --from"},
      {{"--export", "g.gif", "--from", "5", "--to", "4.5"}, false, kNone, kNone, "--to must come after --from"},
      {{"--from", "play"}, false, kNone, kNone, "--from needs a picture to make: --export FILE"},
      {{"--to", "3"}, false, kNone, kNone, "--to needs a picture to make: --export FILE"},
      {{"--export", "end.png", "--from", "play"}, false, kNone, kNone, "--from needs an animation"},
  };
  for (const auto& c : cases) {
    // The replay is put in front of every row, so a complaint about a missing picture cannot come
    // from a missing recording.
    const CommandLine got = parsed({"virxanel", "--replay", "a.vxr"}, c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    if (!expect_outcome(got, c.mistake, shown)) continue;
    EXPECT_EQ(got.from_play, c.from_play) << shown;
    EXPECT_EQ(got.from_ns, c.from_ns) << shown;
    EXPECT_EQ(got.to_ns, c.to_ns) << shown;
  }
}

}  // namespace
}  // namespace vx
